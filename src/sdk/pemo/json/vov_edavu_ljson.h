// The analytics kit's names for the kits' JSON codec (ljson.h): VovEdavuLJsonParser reads,
// VovEdavuLJsonWriter writes, VovEdavuLJSON holds one of each; all three derive from
// VovEdavuLJsonBase.
#pragma once

#include "src/sdk/pemo/json/ljson.h"

namespace ljson {
struct AnalyticsNames {
  static constexpr const char* kBase = "VovEdavuLJsonBase";
  static constexpr const char* kParser = "VovEdavuLJsonParser";
  static constexpr const char* kWriter = "VovEdavuLJsonWriter";
  static constexpr const char* kFacade = "VovEdavuLJSON";
};
extern template class Base<AnalyticsNames>;
extern template class Parser<AnalyticsNames>;
extern template class Writer<AnalyticsNames>;
extern template class Facade<AnalyticsNames>;
}  // namespace ljson

using VovEdavuLJsonBase = ljson::Base<ljson::AnalyticsNames>;
using VovEdavuLJsonParser = ljson::Parser<ljson::AnalyticsNames>;
using VovEdavuLJsonWriter = ljson::Writer<ljson::AnalyticsNames>;
using VovEdavuLJSON = ljson::Facade<ljson::AnalyticsNames>;

inline constexpr const char* VovEdavuLJSONErrorDomain = ljson::kErrorDomain;
