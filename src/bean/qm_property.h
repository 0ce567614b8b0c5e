// Read-write properties of the application models: a getter named as the property and a setter.
#pragma once

#include <utility>

// In a model's body: the property name with getter name() and setter Setter(v), starting at the
// given value (value-initialised when none is given). Leaves the access at public.
#define QM_PROPERTY(Type, name, Setter, ...)            \
 public:                                                \
  const Type& name() const { return name##_; }          \
  void Setter(Type value) { name##_ = std::move(value); } \
                                                        \
 private:                                               \
  Type name##_{__VA_ARGS__};                            \
                                                        \
 public:
