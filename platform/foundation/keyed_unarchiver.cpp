/*
 * Reads keyed archives. The constructor parses the property list within the given limits, checks
 * the root layout and counts how many references point at each entry of $objects. decode resolves
 * a UID: scalars come back as stored, platform collection and value classes become ns::Value kinds
 * through shaped, and other classes become instances via object, whose initWithCoder calls back
 * into the decode methods against the innermost open dictionary. Entries go from fresh to busy to
 * done, which catches cycles and keeps shared objects as one instance, while every decoded byte is
 * charged to one budget. The first failure is kept and empties every later lookup.
 */
#include <algorithm>
#include <charconv>
#include <mutex>
#include <unordered_map>

#include "platform/foundation/keyed_archive_internal.h"
#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/property_list_internal.h"

namespace ns {

using namespace archive_detail;

namespace {

// Class choices shared by every unarchiver, keyed by archived name; consulted after an
// unarchiver's own setClass table and before the class registry.
struct UnarchiverClasses {
  std::mutex mutex;
  std::unordered_map<std::string, const Class*> classes;
};

UnarchiverClasses& globalClasses() {
  static UnarchiverClasses* c = new UnarchiverClasses;  // never destroyed, as the class registry
  return *c;
}

bool instantiable(const Class* cls) { return cls && cls->supportsCoding() && cls->canCreate(); }

enum class Shape { Object, Array, Dictionary, String, Data, Date, Null };

// The platform classes whose archived form maps onto an ns::Value kind.
Shape shapeOf(const std::string& name) {
  // Sets and ordered sets, mutable or not, become plain arrays; any name not listed here is
  // decoded as an instance of some class.
  static const std::unordered_map<std::string, Shape> shapes = {
      {"NSArray", Shape::Array},           {"NSMutableArray", Shape::Array},
      {"NSSet", Shape::Array},             {"NSMutableSet", Shape::Array},
      {"NSOrderedSet", Shape::Array},      {"NSMutableOrderedSet", Shape::Array},
      {"NSDictionary", Shape::Dictionary}, {"NSMutableDictionary", Shape::Dictionary},
      {"NSString", Shape::String},         {"NSMutableString", Shape::String},
      {"NSData", Shape::Data},             {"NSMutableData", Shape::Data},
      {"NSDate", Shape::Date},             {"NSNull", Shape::Null},
  };
  auto it = shapes.find(name);
  return it == shapes.end() ? Shape::Object : it->second;
}

// "{1, 2.5}" -> {1, 2.5}; false when the text is not a brace list of count numbers.
bool parseNumbers(const std::string& text, double* out, size_t count) {
  // Example, "{1, 2.5}" with count 2: the braces are stripped, 1 is read, the comma consumed, the
  // space skipped and 2.5 read, leaving nothing, so it succeeds. Only spaces are skipped; a
  // missing comma, a non-number or text after the last number fails.
  std::string_view s = text;
  if (s.size() < 2 || s.front() != '{' || s.back() != '}') return false;
  s = s.substr(1, s.size() - 2);
  for (size_t i = 0; i < count; ++i) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out[i]);
    if (ec != std::errc()) return false;
    s.remove_prefix(static_cast<size_t>(end - s.data()));
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (i + 1 < count) {
      if (s.empty() || s.front() != ',') return false;
      s.remove_prefix(1);
    }
  }
  return s.empty();
}

}  // namespace

// objects and top point into plist, and state, decoded and cost run parallel to objects. The
// budget, derived from the limits and the input's size, is charged for every value produced,
// including each reuse of a cached one.
struct KeyedUnarchiver::Impl {
  Impl(KeyedUnarchiver& self, const PropertyListLimits& limits, size_t inputSize)
      : self(self), limits(limits), budget(limits.decodedBudget(inputSize)) {}

  KeyedUnarchiver& self;
  PropertyListLimits limits;
  plist_detail::Budget budget;
  Value plist;
  const Array* objects = nullptr;
  const Dictionary* top = nullptr;
  // Dictionaries of the objects being decoded, innermost last; lookups read the last one.
  std::vector<const Dictionary*> open;
  size_t depth = 0;  // nesting of the object whose initWithCoder is running
  enum State : uint8_t { kFresh, kBusy, kDone };
  std::vector<State> state;
  std::vector<Value> decoded;
  std::vector<size_t> cost;  // decoded size of each finished value, charged again on reuse
  std::vector<uint32_t> references;  // how many UIDs of the archive point at each object

  // Counts UIDs that are values of $top or of an object dictionary, or elements of arrays stored
  // there, one level deep. UIDs out of range are skipped here and fail only when decoded; counts
  // stop at UINT32_MAX.
  void countReferences() {
    references.assign(objects->size(), 0);
    auto count = [&](const Value& v) {
      if (auto uid = uidValue(v); uid && *uid < references.size() && references[*uid] < UINT32_MAX) ++references[*uid];
    };
    auto scan = [&](const Value& v) {
      count(v);
      if (const Array* a = v.asArray()) {
        for (const Value& e : *a) count(e);
      }
    };
    for (const auto& entry : *top) scan(entry.second);
    for (const Value& o : *objects) {
      if (const Dictionary* d = o.asDictionary()) {
        for (const auto& entry : *d) scan(entry.second);
      }
    }
  }
  std::unordered_map<std::string, const Class*> classes;

  const Dictionary& container() const { return open.empty() ? *top : *open.back(); }

  // fail, reject and charge all report kCoderReadCorruptError through the unarchiver, where only
  // the first reason is kept.
  Value fail(const std::string& reason) {
    self.fail(kCoderReadCorruptError, reason);
    return Value();
  }

  bool reject(const std::string& reason) {
    fail(reason);
    return false;
  }

  bool charge(size_t bytes) {
    if (budget.take(bytes)) return true;
    fail("archive expands beyond the decoded-size limit");
    return false;
  }

  // A per-unarchiver or shared mapping is answered as it stands; only the registry's class is
  // checked here, since object checks instantiable and allows for every source.
  const Class* classNamed(const std::string& name) {
    auto it = classes.find(name);
    if (it != classes.end()) return it->second;
    {
      UnarchiverClasses& g = globalClasses();
      std::lock_guard<std::mutex> lock(g.mutex);
      auto git = g.classes.find(name);
      if (git != g.classes.end()) return git->second;
    }
    const Class* cls = Class::named(name);
    return instantiable(cls) ? cls : nullptr;
  }

  // Decodes the object at index; size receives the decoded size charged for it.
  Value decode(uint64_t index, size_t depth, size_t& size) {
    size = 0;
    if (self.failed()) return Value();
    if (index >= objects->size()) return fail("object reference out of range");
    // Index 0 means nil only while it still holds "$null"; otherwise it decodes like any other
    // entry.
    if (index == 0 && (*objects)[0] == Value(kNullName)) return Value();
    if (state[index] == kBusy) return fail("an archived object contains itself");
    // A cached entry is charged its full cost again on every reuse, so an array referenced a
    // thousand times counts a thousand times against the budget.
    if (state[index] == kDone) {
      if (!charge(cost[index])) return Value();
      size = cost[index];
      return decoded[index];
    }
    const Value& raw = (*objects)[index];
    using K = Value::Kind;
    switch (raw.kind()) {
      case K::Bool:
      case K::Int:
      case K::UInt:
      case K::Double:
      case K::String:
      case K::Data: {
        // Plain values cost kValueCost plus their string or data length, are returned as stored
        // and are never cached.
        size = plist_detail::kValueCost;
        if (raw.isString()) size += raw.asString()->size();
        if (raw.isData()) size += raw.asData()->size();
        if (!charge(size)) return Value();
        return raw;
      }
      case K::Dictionary: break;
      default: return fail(std::string("archived object is a bare ") + kindName(raw.kind()));
    }
    // The limit is the smaller of the caller's maxDepth and kMaxObjectDepth; top-level decodes run
    // at depth 0, so 256 nested levels pass when maxDepth allows them.
    if (depth + 1 > std::min(limits.maxDepth, kMaxObjectDepth)) {
      return fail("archived objects nest deeper than the limit");
    }
    const Dictionary& fields = *raw.asDictionary();
    std::vector<std::string> chain;
    if (!classChain(fields, chain)) return Value();
    // Marked busy before its fields are read, so a reference back to it fails; size starts at
    // kValueCost and grows by each element's or field's size.
    state[index] = kBusy;
    size = plist_detail::kValueCost;
    if (!charge(size)) return Value();
    Value out = shaped(fields, chain, depth + 1, size);
    if (self.failed()) return Value();
    // Objects keep their identity; other values are kept only when referenced again, so a
    // tree of arrays is not copied once per level.
    if (out.isObject() || references[index] > 1) {
      state[index] = kDone;
      decoded[index] = out;
      cost[index] = size;
    } else {
      // A value with one reference is not kept; it goes back to fresh.
      state[index] = kFresh;
    }
    return out;
  }

  // The class name and its recorded chain (the name first when no chain was recorded).
  bool classChain(const Dictionary& fields, std::vector<std::string>& chain) {
    // Example: $classname "QMContactInfo" with $classes ["QMContactInfo", "NSObject"] gives the
    // chain [QMContactInfo, NSObject]; a first $classes entry that differs from the name is kept
    // after it rather than skipped.
    const Value* ref = fields.find(Value("$class"));
    auto uid = ref ? uidValue(*ref) : std::nullopt;
    if (!uid) return reject("archived object has no class");
    if (*uid >= objects->size()) return reject("class reference out of range");
    const Value& cls = (*objects)[*uid];
    const Value name = cls["$classname"];
    if (!name.isString()) return reject("archived class has no name");
    chain.push_back(*name.asString());
    const Value classes = cls["$classes"];
    if (const Array* names = classes.asArray()) {
      for (size_t i = 0; i < names->size(); ++i) {
        if (!(*names)[i].isString()) return reject("archived class chain holds a non-string");
        if (i > 0 || *(*names)[i].asString() != chain.front()) chain.push_back(*(*names)[i].asString());
      }
    }
    return true;
  }

  // The references of an "NS.objects"-style array; an absent key is an empty list.
  const Array* refs(const Dictionary& fields, const char* key) {
    static const Array empty;
    const Value* v = fields.find(Value(key));
    if (!v) return &empty;
    if (!v->isArray()) {
      fail(std::string(key) + " is not an array");
      return nullptr;
    }
    return v->asArray();
  }

  // Adds the element's decoded size to the container's, so a collection's cost includes everything
  // it holds.
  Value element(const Value& ref, size_t depth, size_t& size) {
    auto uid = uidValue(ref);
    if (!uid) return fail("collection element is not an object reference");
    size_t elementSize;
    Value v = decode(*uid, depth, elementSize);
    size += elementSize;
    return v;
  }

  // The form depends only on the most derived name; platform shapes never consult the class
  // tables, allowed classes or the delegate.
  Value shaped(const Dictionary& fields, const std::vector<std::string>& chain, size_t depth, size_t& size) {
    switch (shapeOf(chain.front())) {
      case Shape::Array: {
        const Array* items = refs(fields, "NS.objects");
        if (!items) return Value();
        Array out;
        for (const Value& ref : *items) {
          Value v = element(ref, depth, size);
          if (self.failed()) return Value();
          // nil has no place in a collection: an object that declined to decode is left out.
          if (!v.isNil()) out.push_back(std::move(v));
        }
        return out;
      }
      case Shape::Dictionary: {
        const Array* keys = refs(fields, "NS.keys");
        const Array* values = keys ? refs(fields, "NS.objects") : nullptr;
        if (!values) return Value();
        if (keys->size() != values->size()) return fail("dictionary has unequal key and value counts");
        Dictionary out;
        for (size_t i = 0; i < keys->size(); ++i) {
          Value k = element((*keys)[i], depth, size);
          Value v = element((*values)[i], depth, size);
          if (self.failed()) return Value();
          // Pairs whose key or value decoded as nil are dropped, as nil array elements are.
          if (!k.isNil() && !v.isNil()) out.set(std::move(k), std::move(v));
        }
        return out;
      }
      // The text's length is both added to size and charged; a missing or non-string NS.string
      // fails.
      case Shape::String: {
        Value s = fields.get(Value("NS.string"));
        if (!s.isString()) return fail("archived string has no text");
        size += s.asString()->size();
        return charge(s.asString()->size()) ? s : Value();
      }
      case Shape::Data: {
        Value d = fields.get(Value("NS.data"));
        // NS.bytes is read only when NS.data is absent.
        if (d.isNil()) d = fields.get(Value("NS.bytes"));
        if (!d.isData()) return fail("archived data has no bytes");
        size += d.asData()->size();
        return charge(d.asData()->size()) ? d : Value();
      }
      case Shape::Date: {
        Value t = fields.get(Value("NS.time"));
        if (!t.isNumber() || t.isBool()) return fail("archived date has no time");
        return Value(Date::fromReferenceDate(t.doubleValue()));
      }
      case Shape::Null: return Value::null();
      case Shape::Object: break;
    }
    return object(fields, chain, depth);
  }

  // Class choice: the named class when allowed, else the delegate's answer; whichever is chosen
  // must be instantiable and allowed, or the archive fails.
  Value object(const Dictionary& fields, const std::vector<std::string>& chain, size_t depth) {
    const std::string& name = chain.front();
    const Class* cls = classNamed(name);
    if (!self.allows(cls)) cls = nullptr;
    if (!cls) {
      if (auto delegate = self.delegate_.lock()) {
        cls = delegate->cannotDecodeObjectOfClassName(self, name, chain);
        if (self.failed()) return Value();
      }
    }
    if (!instantiable(cls) || !self.allows(cls)) return fail("cannot decode object of class (" + name + ")");
    std::shared_ptr<Object> obj = cls->create();
    if (!obj) return fail("cannot create object of class (" + name + ")");
    // The object's fields become the current container and its depth the current nesting while
    // initWithCoder runs, so its decode calls read its own keys and nested objects go one level
    // deeper; both are restored afterwards.
    open.push_back(&fields);
    const size_t outer = this->depth;
    this->depth = depth;
    bool accepted = obj->initWithCoder(self);
    this->depth = outer;
    open.pop_back();
    // An initWithCoder that answers false yields nil without an error, which collections then
    // leave out.
    if (self.failed() || !accepted) return Value();
    return Value(std::move(obj));
  }
};

// On any failure below, objects stays null; every decode path goes through lookup, which answers
// nothing once failed, so objects is never read.
KeyedUnarchiver::KeyedUnarchiver(const Data& data, const PropertyListLimits& limits)
    : impl_(std::make_unique<Impl>(*this, limits, data.size())) {
  ErrorPtr plistError;
  impl_->plist = PropertyListSerialization::propertyListWithData(data, nullptr, &plistError, limits);
  if (impl_->plist.isNil()) {
    fail(kCoderReadCorruptError, plistError ? plistError->userInfo().get(Value("NSDebugDescription")).stringValue()
                                            : "not a property list");
    return;
  }
  const Dictionary* root = impl_->plist.asDictionary();
  const Value* top = root ? root->find(Value("$top")) : nullptr;
  const Value* objects = root ? root->find(Value("$objects")) : nullptr;
  // $archiver must equal kArchiverName; $version may be any integer.
  if (!root || root->get(Value("$archiver")) != Value(kArchiverName) || !root->get(Value("$version")).isInteger()) {
    fail(kCoderReadCorruptError, "not a keyed archive");
    return;
  }
  if (!top || !top->isDictionary() || !objects || !objects->isArray() || objects->asArray()->empty()) {
    fail(kCoderReadCorruptError, "archive has no top or objects");
    return;
  }
  impl_->top = top->asDictionary();
  impl_->objects = objects->asArray();
  const size_t count = impl_->objects->size();
  impl_->state.assign(count, Impl::kFresh);
  impl_->decoded.resize(count);
  impl_->cost.assign(count, 0);
  impl_->countReferences();
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

void KeyedUnarchiver::fail(int64_t code, const std::string& reason) {
  if (!error_) error_ = coderError(code, reason);
}

// Uses the default limits; any failure answers nil, even when part of the root had been built.
Value KeyedUnarchiver::unarchiveObjectWithData(const Data& data, ErrorPtr* error) {
  KeyedUnarchiver unarchiver(data);
  Value root = unarchiver.decodeObjectForKey(kRootKey);
  unarchiver.finishDecoding();
  if (unarchiver.failed()) {
    if (error) *error = unarchiver.error();
    return Value();
  }
  return root;
}

// Keys are escaped as the archiver escaped them; after a failure every key reads as missing.
const Value* KeyedUnarchiver::lookup(std::string_view key) const {
  if (failed()) return nullptr;
  return impl_->container().find(Value(escapeKey(key)));
}

bool KeyedUnarchiver::containsValueForKey(std::string_view key) const { return lookup(key) != nullptr; }

// A missing key is nil without error, but a present key whose value is not a UID fails the
// archive; the decode runs at the current object's depth.
Value KeyedUnarchiver::decodeObjectForKey(std::string_view key) {
  const Value* v = lookup(key);
  if (!v) return Value();
  auto uid = uidValue(*v);
  if (!uid) {
    fail(kCoderReadCorruptError, "value for key (" + std::string(key) + ") is not an object");
    return Value();
  }
  size_t size;
  return impl_->decode(*uid, impl_->depth, size);
}

// Missing answers nullopt without error; present but not a number fails the archive, and callers
// then answer 0 or false.
std::optional<Value> KeyedUnarchiver::number(std::string_view key) {
  const Value* v = lookup(key);
  if (!v) return std::nullopt;
  if (!v->isNumber()) {
    fail(kCoderReadCorruptError, "value for key (" + std::string(key) + ") is not a number");
    return std::nullopt;
  }
  return *v;
}

bool KeyedUnarchiver::decodeBoolForKey(std::string_view key) {
  auto v = number(key);
  return v && v->boolValue();
}

int32_t KeyedUnarchiver::decodeInt32ForKey(std::string_view key) {
  auto v = number(key);
  return v ? v->int32Value() : 0;
}

int64_t KeyedUnarchiver::decodeInt64ForKey(std::string_view key) {
  auto v = number(key);
  return v ? v->int64Value() : 0;
}

int64_t KeyedUnarchiver::decodeIntegerForKey(std::string_view key) { return decodeInt64ForKey(key); }

float KeyedUnarchiver::decodeFloatForKey(std::string_view key) {
  auto v = number(key);
  return v ? static_cast<float>(v->doubleValue()) : 0.0f;
}

double KeyedUnarchiver::decodeDoubleForKey(std::string_view key) {
  auto v = number(key);
  return v ? v->doubleValue() : 0.0;
}

std::optional<Data> KeyedUnarchiver::decodeBytesForKey(std::string_view key) {
  const Value* v = lookup(key);
  if (!v) return std::nullopt;
  if (!v->isData()) {
    fail(kCoderReadCorruptError, "value for key (" + std::string(key) + ") is not bytes");
    return std::nullopt;
  }
  return *v->asData();
}

// Unlike the number readers, a missing, non-string or malformed value answers a zero Size and
// leaves the archive unfailed.
Size KeyedUnarchiver::decodeCGSizeForKey(std::string_view key) {
  const Value* v = lookup(key);
  double n[2];
  if (!v || !v->isString() || !parseNumbers(*v->asString(), n, 2)) return Size{};
  return Size{n[0], n[1]};
}

EdgeInsets KeyedUnarchiver::decodeUIEdgeInsetsForKey(std::string_view key) {
  const Value* v = lookup(key);
  double n[4];
  if (!v || !v->isString() || !parseNumbers(*v->asString(), n, 4)) return EdgeInsets{};
  return EdgeInsets{n[0], n[1], n[2], n[3]};
}

// This unarchiver's own mapping, consulted before the shared table and the registry; the class
// must still be instantiable and allowed when used.
void KeyedUnarchiver::setClass(const Class& cls, const std::string& name) { impl_->classes[name] = &cls; }

// An empty list allows everything, nullptr included, which instantiable then refuses; otherwise
// the class is searched for in the list.
bool KeyedUnarchiver::allows(const Class* cls) const {
  return allowedClasses_.empty() || std::find(allowedClasses_.begin(), allowedClasses_.end(), cls) != allowedClasses_.end();
}

void KeyedUnarchiver::setClassForClassName(const Class* cls, const std::string& name) {
  UnarchiverClasses& g = globalClasses();
  std::lock_guard<std::mutex> lock(g.mutex);
  if (cls) {
    g.classes[name] = cls;
  } else {
    g.classes.erase(name);
  }
}

}  // namespace ns
