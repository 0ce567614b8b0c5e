/*
 * Backs ns::Class with a process-wide registry of heap-allocated classes keyed by name, and gives
 * ns::Object its default identity, description and calls by name. A Class's name and superclass
 * are fixed. Its factory, coding flag and method table sit in a Mutable block behind its own
 * mutex, which is why the setters can be const. Walks up the superclass chain lock each class in
 * turn, never two at once.
 */
#include "platform/foundation/object.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>

namespace ns {

// Its mutex is separate from the registry's, so changes to one class never take the registry lock.
struct Class::Mutable {
  std::mutex mutex;
  Factory factory;
  bool supportsCoding = false;
  std::unordered_map<std::string, Method> methods;
};

namespace {
struct Registry {
  std::mutex mutex;
  // unique_ptr keeps each Class at a fixed address, so references handed out by define stay valid
  // as more classes are added.
  std::map<std::string, std::unique_ptr<Class>> classes;
};
Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: classes outlive static destructors
  return *r;
}
}  // namespace

Class::Class(std::string name, const Class* superclass, Factory factory)
    : name_(std::move(name)), superclass_(superclass), mutable_(std::make_shared<Mutable>()) {
  mutable_->factory = std::move(factory);
}

const Class& Class::define(const std::string& name, const Class* superclass, Factory factory) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.classes.find(name);
  // A repeated name returns the existing class, ignoring the new superclass and factory.
  if (it != r.classes.end()) return *it->second;
  auto cls = std::make_unique<Class>(name, superclass, std::move(factory));
  const Class& ref = *cls;
  r.classes.emplace(name, std::move(cls));
  return ref;
}

const Class* Class::named(const std::string& name) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.classes.find(name);
  return it == r.classes.end() ? nullptr : it->second.get();
}

bool Class::isSubclassOf(const Class& other) const {
  // A class counts as its own subclass, and the walk ends at the root, whose superclass is null.
  for (const Class* c = this; c; c = c->superclass_) {
    if (c == &other) return true;
  }
  return false;
}

std::vector<std::string> Class::chain() const {
  std::vector<std::string> out;
  for (const Class* c = this; c; c = c->superclass_) out.push_back(c->name_);
  return out;
}

std::shared_ptr<Object> Class::create() const {
  // The factory is copied under the lock and called after release, so a factory that itself calls
  // create or setFactory on this class does not deadlock on the non-recursive mutex.
  Factory f;
  {
    std::lock_guard<std::mutex> lock(mutable_->mutex);
    f = mutable_->factory;
  }
  return f ? f() : nullptr;
}

bool Class::canCreate() const {
  std::lock_guard<std::mutex> lock(mutable_->mutex);
  return static_cast<bool>(mutable_->factory);
}

void Class::setFactory(Factory factory) const {
  std::lock_guard<std::mutex> lock(mutable_->mutex);
  mutable_->factory = std::move(factory);
}

bool Class::supportsCoding() const {
  for (const Class* c = this; c; c = c->superclass_) {
    std::lock_guard<std::mutex> lock(c->mutable_->mutex);
    // A mark anywhere up the chain counts, so an unmarked subclass of a codable class also
    // supports coding.
    if (c->mutable_->supportsCoding) return true;
  }
  return false;
}

void Class::setSupportsCoding(bool supports) const {
  std::lock_guard<std::mutex> lock(mutable_->mutex);
  mutable_->supportsCoding = supports;
}

void Class::addMethod(const std::string& selector, Method method) const {
  std::lock_guard<std::mutex> lock(mutable_->mutex);
  // Re-adding a selector replaces the method stored under it. The entry itself is never erased.
  mutable_->methods[selector] = std::move(method);
}

const Class::Method* Class::method(const std::string& selector) const {
  // The nearest class in the chain wins, so a subclass's method shadows an ancestor's method of
  // the same selector.
  for (const Class* c = this; c; c = c->superclass_) {
    std::lock_guard<std::mutex> lock(c->mutable_->mutex);
    auto it = c->mutable_->methods.find(selector);
    // Entries are never erased, so the pointer stays valid after the lock is released.
    if (it != c->mutable_->methods.end()) return &it->second;
  }
  return nullptr;
}

const Class& Object::staticClass() {
  // The root has no superclass and no factory, so Class::named("NSObject")->create() gives
  // nullptr.
  static const Class& cls = Class::define("NSObject", nullptr, nullptr);
  return cls;
}

// Hashes the address, matching the identity comparison of the default isEqual.
size_t Object::hash() const { return std::hash<const void*>()(this); }

std::string Object::description() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, ": %p>", static_cast<const void*>(this));
  // For a class named Foo this yields "<Foo: " followed by the address as printf's %p writes it,
  // then ">".
  return "<" + className() + buf;
}

Value Object::perform(const std::string& selector, const Array& arguments) {
  const Class::Method* m = objectClass().method(selector);
  // An unknown selector answers nil rather than failing.
  return m ? (*m)(*this, arguments) : Value();
}

void Object::encodeWithCoder(KeyedArchiver&) const {}
// The root hooks do nothing, and answering true lets a class with no fields of its own decode.
bool Object::initWithCoder(KeyedUnarchiver&) { return true; }

namespace detail {
const Class& defineCodable(const std::string& name, const Class* superclass, Class::Factory factory) {
  const Class& cls = Class::define(name, superclass, std::move(factory));
  // define returns an already registered class unchanged, so this also marks a class first defined
  // without coding.
  cls.setSupportsCoding(true);
  return cls;
}
}  // namespace detail

}  // namespace ns
