// ns::Object and ns::Class: objects with identity and a class that knows its name and superclass.
//
// Objects are held by std::shared_ptr; back references and delegates are std::weak_ptr. Every
// class that needs to be found by name (archives, calls by name) declares itself with
// NS_DECLARE_CLASS in its body and NS_DEFINE_CLASS in its source file. A class is registered the
// first time its staticClass() is asked for; the registry is process-wide and thread-safe.
//
// Calls by name (script natives, selectors named in URLs or texts) go through the table of named
// methods that a class fills explicitly with Class::addMethod; nothing else is dynamic.
//
// Keyed archiving: a class takes part by defining itself with NS_DEFINE_CODABLE_CLASS (which also
// registers it when the program starts, so an archive can name it before any code has touched it)
// and overriding Object::encodeWithCoder and Object::initWithCoder. See keyed_archiver.h.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/foundation/value.h"

namespace ns {

class Object;
class KeyedArchiver;
class KeyedUnarchiver;

class Class {
 public:
  using Factory = std::function<std::shared_ptr<Object>()>;
  using Method = std::function<Value(Object& self, const Array& arguments)>;

  // Registers a class under name (once; a second call with the same name returns the first).
  // superclass is nullptr only for the root, ns::Object.
  static const Class& define(const std::string& name, const Class* superclass, Factory factory = nullptr);
  // The registered class of that name, or nullptr.
  static const Class* named(const std::string& name);

  const std::string& name() const { return name_; }
  const Class* superclass() const { return superclass_; }
  // Whether this class is other or descends from it.
  bool isSubclassOf(const Class& other) const;
  // Names from this class up to the root: {"QMSecretInfo", "NSObject"}-shaped.
  std::vector<std::string> chain() const;

  // A new instance, or nullptr when the class gives no factory.
  std::shared_ptr<Object> create() const;
  bool canCreate() const;
  void setFactory(Factory factory) const;

  // Whether instances may be written to and read from keyed archives: this class or an ancestor
  // was marked (NS_DEFINE_CODABLE_CLASS marks it). Unarchivers instantiate only such classes.
  bool supportsCoding() const;
  void setSupportsCoding(bool supports) const;

  // Named methods, looked up along the superclass chain.
  void addMethod(const std::string& selector, Method method) const;
  const Method* method(const std::string& selector) const;

  Class(std::string name, const Class* superclass, Factory factory);

 private:
  struct Mutable;
  std::string name_;
  const Class* superclass_;
  std::shared_ptr<Mutable> mutable_;
};

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;

  static const Class& staticClass();
  virtual const Class& objectClass() const { return staticClass(); }

  bool isKindOf(const Class& cls) const { return objectClass().isSubclassOf(cls); }
  bool isMemberOf(const Class& cls) const { return &objectClass() == &cls; }
  const std::string& className() const { return objectClass().name(); }

  // Identity by default; value-like classes override both together.
  virtual bool isEqual(const Object& other) const { return this == &other; }
  virtual size_t hash() const;
  virtual std::string description() const;

  // Calls by name through the class's method table.
  bool respondsTo(const std::string& selector) const { return objectClass().method(selector) != nullptr; }
  // nil when the class has no such method.
  Value perform(const std::string& selector, const Array& arguments = {});

  // Keyed archiving hooks, used only for classes that support coding (Class::supportsCoding).
  // encodeWithCoder writes the object's fields with the coder's typed calls; a subclass calls its
  // base class's version first. initWithCoder runs on a fresh default-constructed instance and
  // reads the same keys back (a missing key reads as 0, false or nil); answering false makes the
  // object decode as nil. Neither may keep the coder past the call.
  virtual void encodeWithCoder(KeyedArchiver& coder) const;
  virtual bool initWithCoder(KeyedUnarchiver& coder);
};

}  // namespace ns

// In the body of a class derived from ns::Object.
#define NS_DECLARE_CLASS(Name)                                         \
 public:                                                               \
  static const ::ns::Class& staticClass();                             \
  const ::ns::Class& objectClass() const override { return staticClass(); }

// In the source file; Super is the C++ base class. The class is created by its default
// constructor when it has one, for archives.
#define NS_DEFINE_CLASS(Name, Super)                                                         \
  const ::ns::Class& Name::staticClass() {                                                   \
    static const ::ns::Class& cls = ::ns::Class::define(#Name, &Super::staticClass(),        \
                                                        ::ns::detail::factoryFor<Name>());   \
    return cls;                                                                              \
  }

// Same, registered under a name that differs from the C++ name (classes whose platform name is
// not a valid or wanted C++ identifier).
#define NS_DEFINE_CLASS_NAMED(Name, Super, ClassName)                                        \
  const ::ns::Class& Name::staticClass() {                                                   \
    static const ::ns::Class& cls = ::ns::Class::define(ClassName, &Super::staticClass(),    \
                                                        ::ns::detail::factoryFor<Name>());   \
    return cls;                                                                              \
  }

// Same as NS_DEFINE_CLASS for a class whose instances travel in keyed archives: marks the class
// as supporting coding and registers it when the program starts.
#define NS_DEFINE_CODABLE_CLASS(Name, Super) NS_DEFINE_CODABLE_CLASS_NAMED(Name, Super, #Name)

#define NS_DEFINE_CODABLE_CLASS_NAMED(Name, Super, ClassName)                                 \
  static_assert(std::is_default_constructible_v<Name>, "a codable class is created empty");  \
  const ::ns::Class& Name::staticClass() {                                                   \
    static const ::ns::Class& cls = ::ns::detail::defineCodable(                             \
        ClassName, &Super::staticClass(), ::ns::detail::factoryFor<Name>());                  \
    return cls;                                                                              \
  }                                                                                          \
  [[maybe_unused]] static const bool ns_codable_registered_##Name = (Name::staticClass(), true);

namespace ns::detail {
const Class& defineCodable(const std::string& name, const Class* superclass, Class::Factory factory);

template <typename T>
Class::Factory factoryFor() {
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    return [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); };
  } else {
    return nullptr;
  }
}
}  // namespace ns::detail
