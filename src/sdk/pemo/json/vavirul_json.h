// The Pemo kit's names for the kits' JSON codec (ljson.h): VAVIRULJSONParser reads, VAVIRULJSONWriter
// writes, VAVIRULJSON holds one of each; all three derive from VAVIRULJSONBase.
#pragma once

#include "src/sdk/pemo/json/ljson.h"

namespace ljson {
struct PemoNames {
  static constexpr const char* kBase = "VAVIRULJSONBase";
  static constexpr const char* kParser = "VAVIRULJSONParser";
  static constexpr const char* kWriter = "VAVIRULJSONWriter";
  static constexpr const char* kFacade = "VAVIRULJSON";
};
extern template class Base<PemoNames>;
extern template class Parser<PemoNames>;
extern template class Writer<PemoNames>;
extern template class Facade<PemoNames>;
}  // namespace ljson

using VAVIRULJSONBase = ljson::Base<ljson::PemoNames>;
using VAVIRULJSONParser = ljson::Parser<ljson::PemoNames>;
using VAVIRULJSONWriter = ljson::Writer<ljson::PemoNames>;
using VAVIRULJSON = ljson::Facade<ljson::PemoNames>;

inline constexpr const char* VAVIRULJSONErrorDomain = ljson::kErrorDomain;
