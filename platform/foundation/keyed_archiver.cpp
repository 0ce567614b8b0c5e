/*
 * Builds keyed archives. Encode calls turn values into entries of a growing objects table and
 * store UID references to them in the dictionary of the innermost object being encoded, or in
 * $top. Equal scalars, equal reals and objects already written share one entry. Impl::object runs
 * an object's encodeWithCoder, which calls back into the encode methods, so encoding recurses
 * through ref, collection and object while depth and the open stack track the nesting. The first
 * failure is kept in error_ and makes every later call do nothing; finishEncoding serializes the
 * root dictionary once.
 */
#include "platform/foundation/keyed_archiver.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/foundation/keyed_archive_internal.h"
#include "platform/foundation/property_list_internal.h"

namespace ns {

namespace archive_detail {

// Only kCoderInvalidValueError gets the "written" description; any other code, such as the
// unarchiver's kCoderReadCorruptError, gets the "read" one. The reason goes under
// NSDebugDescription.
ErrorPtr coderError(int64_t code, const std::string& reason) {
  const char* description = code == kCoderInvalidValueError
                                ? "The data couldn't be written because it isn't in the correct format."
                                : "The data couldn't be read because it isn't in the correct format.";
  return Error::make(kCocoaErrorDomain, code,
                     {{kLocalizedDescriptionKey, description}, {"NSDebugDescription", reason}});
}

}  // namespace archive_detail

using namespace archive_detail;

namespace {

struct ArchiverNames {
  std::mutex mutex;
  std::unordered_map<const Class*, std::string> names;
};

ArchiverNames& globalNames() {
  static ArchiverNames* n = new ArchiverNames;  // never destroyed: archives may outlive statics
  return *n;
}

}  // namespace

// The archive being built. Encoding answers an object's reference, or nullopt after recording
// the failure in the archiver's error.
struct KeyedArchiver::Impl {
  // error refers to the archiver's error_ itself, so a failure recorded here is what error()
  // reports and what stops later encode calls.
  Impl(KeyedArchiver& self, ErrorPtr& error) : self(self), error(error) {}

  KeyedArchiver& self;
  ErrorPtr& error;
  // Index 0 holds "$null", so nil is always UID 0 and every other entry starts at index 1.
  Array objects{Value(kNullName)};
  Dictionary top;
  // Dictionaries of the objects being encoded, innermost last; encode calls go to the last one.
  std::vector<Dictionary> open;
  size_t depth = 0;  // nesting of the object whose encodeWithCoder is running
  std::unordered_map<const Object*, uint64_t> written;
  // Objects written so far, kept alive so that a temporary one freed during encoding cannot be
  // mistaken for a later object at the same address.
  std::vector<std::shared_ptr<Object>> retained;
  std::unordered_set<const Object*> encoding;
  // Equal scalars share one slot: encoding the string "a" under two keys adds one entry and writes
  // the same UID twice.
  std::unordered_map<Value, uint64_t> scalars;
  std::unordered_map<uint64_t, uint64_t> reals;  // by bit pattern, so -0.0 keeps its sign
  std::unordered_map<std::string, uint64_t> classes;
  std::unordered_map<const Class*, std::string> names;
  bool finished = false;
  std::optional<Data> data;

  Dictionary& container() { return open.empty() ? top : open.back(); }

  // Answers v's index in objects. depth is the nesting of v's container; collections and objects
  // refuse to go past kMaxObjectDepth, while scalars, dates and null never add a level.
  std::optional<uint64_t> ref(const Value& v, size_t depth) {
    using K = Value::Kind;
    switch (v.kind()) {
      case K::Nil: return 0;
      case K::Bool:
      case K::Int:
      case K::UInt:
      case K::String:
      case K::Data: {
        auto [it, fresh] = scalars.emplace(v, objects.size());
        if (fresh) objects.push_back(v);
        return it->second;
      }
      // Doubles are kept apart from scalars and keyed by their bits, so 0.0 and -0.0 land in
      // separate slots.
      case K::Double: {
        double d = *v.asDouble();
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        auto [it, fresh] = reals.emplace(bits, objects.size());
        if (fresh) objects.push_back(v);
        return it->second;
      }
      case K::Date: {
        Dictionary d{{"NS.time", v.asDate()->timeIntervalSinceReferenceDate()}};
        return store(std::move(d), "NSDate");
      }
      case K::Null: return store(Dictionary{}, "NSNull");
      case K::Array:
      case K::Dictionary: return collection(v, depth);
      case K::Object: return object(*v.asObject(), depth);
    }
    return std::nullopt;
  }

  // A class record is written once per name and reused by later objects of that class; the chain
  // given on the first call for a name is the one kept.
  uint64_t classRef(const std::string& name, const std::vector<std::string>& chain) {
    auto it = classes.find(name);
    if (it != classes.end()) return it->second;
    Array names;
    for (const auto& n : chain) names.push_back(Value(n));
    objects.push_back(Dictionary{{"$classname", name}, {"$classes", std::move(names)}});
    classes.emplace(name, objects.size() - 1);
    return objects.size() - 1;
  }

  std::optional<uint64_t> fail(int64_t code, const std::string& reason) {
    if (!error) error = coderError(code, reason);
    return std::nullopt;
  }

  // The slot is reserved before classRef runs, so the object's index precedes its class record's:
  // in an archive whose first value is a date, the date takes index 1, its class record index 2,
  // and $class is UID 2.
  std::optional<uint64_t> store(Dictionary d, const char* className) {
    uint64_t index = objects.size();
    objects.push_back(Value());
    d.set("$class", UID::make(classRef(className, {className, "NSObject"})));
    objects[index] = std::move(d);
    return index;
  }

  // The collection reserves its slot before its elements, so elements get later indices. Top-level
  // encodes start at depth 0, so 256 nested arrays pass and the 257th fails.
  std::optional<uint64_t> collection(const Value& v, size_t depth) {
    if (depth + 1 > kMaxObjectDepth) return fail(kCoderInvalidValueError, "objects nest deeper than the limit");
    uint64_t index = objects.size();
    objects.push_back(Value());
    Dictionary d;
    if (const Array* a = v.asArray()) {
      Array refs;
      for (const Value& e : *a) {
        // A failed element leaves the reserved slot empty; error is then set, and finishEncoding
        // never serializes once error is set.
        auto r = ref(e, depth + 1);
        if (!r) return std::nullopt;
        refs.push_back(UID::make(*r));
      }
      d.set("NS.objects", std::move(refs));
      d.set("$class", UID::make(classRef("NSArray", {"NSArray", "NSObject"})));
    } else {
      Array keys, values;
      for (const auto& [key, value] : *v.asDictionary()) {
        auto k = ref(key, depth + 1);
        if (!k) return std::nullopt;
        auto r = ref(value, depth + 1);
        if (!r) return std::nullopt;
        keys.push_back(UID::make(*k));
        values.push_back(UID::make(*r));
      }
      d.set("NS.keys", std::move(keys));
      d.set("NS.objects", std::move(values));
      d.set("$class", UID::make(classRef("NSDictionary", {"NSDictionary", "NSObject"})));
    }
    objects[index] = std::move(d);
    return index;
  }

  // Lookup order: this archiver's setClassName table, then the shared setClassNameForClass table,
  // then the class's own name.
  std::string nameOf(const Class& cls) {
    auto it = names.find(&cls);
    if (it != names.end()) return it->second;
    ArchiverNames& g = globalNames();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto git = g.names.find(&cls);
    return git != g.names.end() ? git->second : cls.name();
  }

  std::optional<uint64_t> object(const std::shared_ptr<Object>& obj, size_t depth) {
    const Class& cls = obj->objectClass();
    if (dynamic_cast<const UID*>(obj.get())) return fail(kCoderInvalidValueError, "a UID cannot be archived");
    if (!cls.supportsCoding()) return fail(kCoderInvalidValueError, "class " + cls.name() + " does not support coding");
    auto done = written.find(obj.get());
    if (done != written.end()) return done->second;
    if (encoding.count(obj.get())) {
      return fail(kCoderInvalidValueError, "an object of class " + cls.name() + " contains itself");
    }
    if (depth + 1 > kMaxObjectDepth) return fail(kCoderInvalidValueError, "objects nest deeper than the limit");
    // Reserve the slot, mark the object in progress and open its dictionary, so the encode calls
    // made by encodeWithCoder land in it and nested values are one level deeper.
    uint64_t index = objects.size();
    objects.push_back(Value());
    encoding.insert(obj.get());
    open.emplace_back();
    const size_t outer = this->depth;
    this->depth = depth + 1;
    obj->encodeWithCoder(self);
    this->depth = outer;
    Dictionary d = std::move(open.back());
    open.pop_back();
    encoding.erase(obj.get());
    // After a failure inside encodeWithCoder the object gets no $class and is not recorded in
    // written or retained.
    if (error) return std::nullopt;
    std::vector<std::string> chain;
    // The chain climbs through superclass() until it answers null, each level renamed through
    // nameOf; its front is the name the object is archived under.
    for (const Class* c = &cls; c; c = c->superclass()) chain.push_back(nameOf(*c));
    d.set("$class", UID::make(classRef(chain.front(), chain)));
    objects[index] = std::move(d);
    written.emplace(obj.get(), index);
    retained.push_back(obj);
    return index;
  }
};

KeyedArchiver::KeyedArchiver() : impl_(std::make_unique<Impl>(*this, error_)) {}
KeyedArchiver::~KeyedArchiver() = default;

std::optional<Data> KeyedArchiver::archivedDataWithRootObject(const Value& root, ErrorPtr* error) {
  KeyedArchiver archiver;
  archiver.encodeObject(root, kRootKey);
  std::optional<Data> data = archiver.encodedData();
  if (!data && error) *error = archiver.error();
  return data;
}

bool KeyedArchiver::supportsCoding(const Value& value) {
  if (!value.isObject()) return true;
  const auto& obj = *value.asObject();
  return !dynamic_cast<const UID*>(obj.get()) && obj->objectClass().supportsCoding();
}

// Keys go through escapeKey, so a caller's "$class" is stored as "$$class" and cannot replace the
// layout's own key.
void KeyedArchiver::put(std::string_view key, Value value) {
  if (error_ || impl_->finished) return;
  impl_->container().set(escapeKey(key), std::move(value));
}

void KeyedArchiver::encodeObject(const Value& value, std::string_view key) {
  if (error_ || impl_->finished) return;
  std::optional<uint64_t> r = impl_->ref(value, impl_->depth);
  if (r) put(key, UID::make(*r));
}

// These store the value itself in the current dictionary rather than in objects, so such values
// are never shared by reference.
void KeyedArchiver::encodeBool(bool value, std::string_view key) { put(key, Value(value)); }
void KeyedArchiver::encodeInt32(int32_t value, std::string_view key) { put(key, Value(value)); }
void KeyedArchiver::encodeInt64(int64_t value, std::string_view key) { put(key, Value(value)); }
void KeyedArchiver::encodeInteger(int64_t value, std::string_view key) { put(key, Value(value)); }
void KeyedArchiver::encodeFloat(float value, std::string_view key) { put(key, Value(value)); }
void KeyedArchiver::encodeDouble(double value, std::string_view key) { put(key, Value(value)); }
void KeyedArchiver::encodeBytes(const Data& bytes, std::string_view key) { put(key, Value(bytes)); }

void KeyedArchiver::encodeCGSize(Size size, std::string_view key) {
  using plist_detail::formatReal;
  put(key, Value("{" + formatReal(size.width) + ", " + formatReal(size.height) + "}"));
}

void KeyedArchiver::encodeUIEdgeInsets(EdgeInsets insets, std::string_view key) {
  using plist_detail::formatReal;
  put(key, Value("{" + formatReal(insets.top) + ", " + formatReal(insets.left) + ", " + formatReal(insets.bottom) +
                 ", " + formatReal(insets.right) + "}"));
}

// An empty name drops only this archiver's mapping; the shared table or the class's own name then
// applies again.
void KeyedArchiver::setClassName(const std::string& name, const Class& cls) {
  if (name.empty()) {
    impl_->names.erase(&cls);
  } else {
    impl_->names[&cls] = name;
  }
}

void KeyedArchiver::setClassNameForClass(const std::string& name, const Class& cls) {
  ArchiverNames& g = globalNames();
  std::lock_guard<std::mutex> lock(g.mutex);
  if (name.empty()) {
    g.names.erase(&cls);
  } else {
    g.names[&cls] = name;
  }
}

// finished is set first, so any later call, including the one made by encodedData, returns at once
// and leaves data as it was.
void KeyedArchiver::finishEncoding() {
  if (impl_->finished) return;
  impl_->finished = true;
  if (error_) return;
  Dictionary root;  // set one by one: an initializer list would copy the whole table
  root.set("$version", kArchiveVersion);
  root.set("$archiver", kArchiverName);
  root.set("$top", std::move(impl_->top));
  root.set("$objects", std::move(impl_->objects));
  ErrorPtr plistError;
  impl_->data = PropertyListSerialization::dataWithPropertyList(Value(std::move(root)), format_, &plistError);
  // A serialization failure becomes the archiver's error, with the property-list error's
  // description as reason, or an empty reason when none was given.
  if (!impl_->data) error_ = coderError(kCoderInvalidValueError, plistError ? plistError->description() : "");
}

std::optional<Data> KeyedArchiver::encodedData() {
  finishEncoding();
  return impl_->data;
}

}  // namespace ns
