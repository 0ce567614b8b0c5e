/*
 * Defines a two-level class hierarchy with NS_DECLARE_CLASS and NS_DEFINE_CLASS and checks the
 * runtime class system built on ns::Object. The tests cover class names and ancestor chains, kind
 * and member tests, lookup and creation by name, and methods attached to a class by name. They
 * also check that Values compare objects by identity and that ns::Error compares by content.
 */
#include <gtest/gtest.h>

#include "platform/foundation/foundation.h"

namespace {

class Animal : public ns::Object {
  NS_DECLARE_CLASS(Animal)
 public:
  std::string name = "animal";
};

class Dog : public Animal {
  NS_DECLARE_CLASS(Dog)
 public:
  // create() on the class looked up by name must run this constructor, and the registry test
  // detects that through name.
  Dog() { name = "dog"; }
};

NS_DEFINE_CLASS(Animal, ns::Object)
NS_DEFINE_CLASS(Dog, Animal)

}  // namespace

TEST(ObjectTest, ClassChainAndKinds) {
  auto dog = std::make_shared<Dog>();
  EXPECT_EQ(dog->className(), "Dog");
  EXPECT_TRUE(dog->isKindOf(Animal::staticClass()));
  EXPECT_TRUE(dog->isKindOf(ns::Object::staticClass()));
  // isMemberOf matches only the exact class, unlike isKindOf, which also accepts ancestors.
  EXPECT_FALSE(dog->isMemberOf(Animal::staticClass()));
  auto animal = std::make_shared<Animal>();
  EXPECT_FALSE(animal->isKindOf(Dog::staticClass()));
  EXPECT_EQ(Dog::staticClass().chain(), (std::vector<std::string>{"Dog", "Animal", "NSObject"}));
}

TEST(ObjectTest, RegistryFindsClassesByNameAndCreatesThem) {
  (void)Dog::staticClass();
  const ns::Class* cls = ns::Class::named("Dog");
  ASSERT_NE(cls, nullptr);
  auto obj = cls->create();
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<Dog>(obj)->name, "dog");
  EXPECT_EQ(ns::Class::named("NoSuchClass"), nullptr);
  // Defining a name again returns the first class.
  EXPECT_EQ(&ns::Class::define("Dog", nullptr), &Dog::staticClass());
}

TEST(ObjectTest, NamedMethodsAreInheritedAndCallable) {
  // A method added to Animal's class is found on Dog instances, and perform passes the argument
  // array through to it; an unknown selector yields nil.
  Animal::staticClass().addMethod("rename:", [](ns::Object& self, const ns::Array& args) {
    auto& a = static_cast<Animal&>(self);
    a.name = args.at(0).stringValue();
    return ns::Value(true);
  });
  auto dog = std::make_shared<Dog>();
  EXPECT_TRUE(dog->respondsTo("rename:"));
  EXPECT_FALSE(dog->respondsTo("bark"));
  EXPECT_EQ(dog->perform("rename:", {"rex"}), ns::Value(true));
  EXPECT_EQ(dog->name, "rex");
  EXPECT_TRUE(dog->perform("bark").isNil());
}

TEST(ObjectTest, ValuesHoldObjectsByIdentity) {
  auto dog = std::make_shared<Dog>();
  ns::Value a(dog), b(dog), c(std::make_shared<Dog>());
  // Values holding the same object are equal, but a second, identical-looking Dog is not, so
  // comparison is by pointer.
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == c);
  EXPECT_EQ(a.objectAs<Dog>(), dog);
  EXPECT_EQ(a.objectAs<ns::Error>(), nullptr);
  EXPECT_TRUE(ns::Value(std::shared_ptr<Dog>()).isNil());
}

TEST(ObjectTest, ErrorsCompareByContent) {
  auto e1 = ns::Error::make("com.example", -6, {{ns::kLocalizedDescriptionKey, "gone"}});
  auto e2 = ns::Error::make("com.example", -6, {{ns::kLocalizedDescriptionKey, "gone"}});
  EXPECT_TRUE(e1->isEqual(*e2));
  EXPECT_EQ(e1->localizedDescription(), "gone");
  // Without a localized description, the text is built from the domain and the code.
  EXPECT_EQ(ns::Error("d", 3).localizedDescription(), "The operation couldn't be completed. (d error 3.)");
  EXPECT_EQ(e1->className(), "NSError");
}
