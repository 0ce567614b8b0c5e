// Comparison of JSON value trees that also checks what ns::Value equality forgives: number kinds
// (signed 5 is not unsigned 5), the sign of zero, and the order of dictionary keys.
#pragma once

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/foundation/value.h"

namespace jsontest {

inline bool identical(const ns::Value& a, const ns::Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case ns::Value::Kind::Double: {
      double x = *a.asDouble(), y = *b.asDouble();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case ns::Value::Kind::Array: {
      const ns::Array &x = *a.asArray(), &y = *b.asArray();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!identical(x[i], y[i])) return false;
      }
      return true;
    }
    case ns::Value::Kind::Dictionary: {
      const auto &x = a.asDictionary()->entries(), &y = b.asDictionary()->entries();
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i) {
        if (!identical(x[i].first, y[i].first) || !identical(x[i].second, y[i].second)) return false;
      }
      return true;
    }
    default: return a == b;
  }
}

inline ns::Value array(std::initializer_list<ns::Value> items) { return ns::Value(ns::Array(items)); }

// Shows kinds, so that a failed comparison explains itself.
inline std::string describe(const ns::Value& v) {
  return std::string(ns::kindName(v.kind())) + " " + v.description();
}

}  // namespace jsontest
