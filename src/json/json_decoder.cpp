/*
 * Implements the application's decoder entry points as thin wrappers over jc::parse. Each call
 * passes the decoder's fixed options and the default application error names. The category
 * functions build a temporary JSONDecoder per call, so their options are validated by its
 * constructor. Each mutable form forwards to its immutable counterpart and returns the same tree.
 * Only the raw-string path rejects a null pointer; the data paths pass the data object's bytes
 * straight to the parser.
 */
#include "src/json/json_decoder.h"

#include <stdexcept>
#include <string_view>

NS_DEFINE_CLASS(JSONDecoder, ns::Object)

JSONDecoder::JSONDecoder(unsigned parseOptions) : parseOptions_(parseOptions) {
  // Options are checked once, here; the default constructor uses Strict, so a decoder never holds
  // options above 15.
  if (parseOptions > JCParseOption::Valid) throw std::invalid_argument("Invalid parse options.");
}

ns::Value JSONDecoder::objectWithUTF8String(const char* string, size_t length, ns::ErrorPtr* error) const {
  // Checked before building the string_view, since a view over a null pointer with a nonzero
  // length is undefined.
  if (!string) throw std::invalid_argument("The string argument is NULL.");
  return jc::parse(std::string_view(string, length), parseOptions_, error);
}

ns::Value JSONDecoder::mutableObjectWithUTF8String(const char* string, size_t length, ns::ErrorPtr* error) const {
  return objectWithUTF8String(string, length, error);
}

ns::Value JSONDecoder::objectWithData(const ns::Data& data, ns::ErrorPtr* error) const {
  // The view refers to the data's bytes for the length of the parse without copying them.
  return jc::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), parseOptions_, error);
}

ns::Value JSONDecoder::mutableObjectWithData(const ns::Data& data, ns::ErrorPtr* error) const {
  return objectWithData(data, error);
}

namespace JSONCodecDeserializing {

ns::Value objectFromJSONString(const std::string& string) {
  // Strict parsing with no error out-parameter: a failure simply yields a nil value.
  return objectFromJSONStringWithParseOptions(string, JCParseOption::Strict, nullptr);
}

ns::Value objectFromJSONStringWithParseOptions(const std::string& string, unsigned parseOptions,
                                               ns::ErrorPtr* error) {
  // Any invalid options throw here, from the temporary decoder's constructor, before any parsing
  // starts.
  return JSONDecoder(parseOptions).objectWithUTF8String(string.data(), string.size(), error);
}

// Returns the same tree as the immutable form.
ns::Value mutableObjectFromJSONString(const std::string& string) { return objectFromJSONString(string); }

ns::Value mutableObjectFromJSONStringWithParseOptions(const std::string& string, unsigned parseOptions,
                                                      ns::ErrorPtr* error) {
  return objectFromJSONStringWithParseOptions(string, parseOptions, error);
}

ns::Value objectFromJSONData(const ns::Data& data) {
  return objectFromJSONDataWithParseOptions(data, JCParseOption::Strict, nullptr);
}

// Same as the string form but over data bytes; no null check applies, because a data object is
// passed by reference.
ns::Value objectFromJSONDataWithParseOptions(const ns::Data& data, unsigned parseOptions, ns::ErrorPtr* error) {
  return JSONDecoder(parseOptions).objectWithData(data, error);
}

ns::Value mutableObjectFromJSONData(const ns::Data& data) { return objectFromJSONData(data); }

ns::Value mutableObjectFromJSONDataWithParseOptions(const ns::Data& data, unsigned parseOptions,
                                                    ns::ErrorPtr* error) {
  return objectFromJSONDataWithParseOptions(data, parseOptions, error);
}

}  // namespace JSONCodecDeserializing
