// Server texts through the helpers that read them: pinyin conversion of contact names, relative
// dates of time stamps, number coercion of reply fields.
#include <cstddef>
#include <cstdint>
#include <string>

#include "src/util/date_covert.h"
#include "src/util/grv_object_verifier.h"
#include "src/util/py_pinyin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  PYPinyin::stringConvert(text);
  PYPinyin::quickConvert(text);
  PYPinyin::convert(text);
  DateCovert::covertDateWithString(text);
  GRVObjectVerifier::toInteger(text);
  GRVObjectVerifier::toString(GRVObjectVerifier::toNumber(text));
  return 0;
}
