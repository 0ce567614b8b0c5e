// JSONDecoder and the JSONCodecDeserializing category: the application's named entry points to the
// JSON parser (src/json/json_codec.h), reporting errors in the "JCErrorDomain" domain.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "src/json/json_codec.h"

// A JSON decoder with fixed parse options (JCParseOption bits). Each call parses one UTF-8 text
// whose top-level value is an array or a dictionary and returns it as an ns::Value tree, or nil with
// the first parse error (message, "JCAtIndexKey", "JCLineNumberKey") stored in *error when error is
// not null. Held by std::shared_ptr or on the stack; one thread at a time. Misuse throws
// std::invalid_argument: parse options above 15 ("Invalid parse options.") and a null string
// pointer ("The string argument is NULL.").
//
// The mutable forms exist for callers written against them; ns::Value trees are always mutable, so
// they return the same trees as the others. The decoder keeps no cache between calls.
class JSONDecoder : public ns::Object {
  NS_DECLARE_CLASS(JSONDecoder)
 public:
  JSONDecoder() = default;
  explicit JSONDecoder(unsigned parseOptions);

  static std::shared_ptr<JSONDecoder> decoder() { return std::make_shared<JSONDecoder>(); }
  static std::shared_ptr<JSONDecoder> decoderWithParseOptions(unsigned parseOptions) {
    return std::make_shared<JSONDecoder>(parseOptions);
  }

  unsigned parseOptions() const { return parseOptions_; }

  ns::Value objectWithUTF8String(const char* string, size_t length, ns::ErrorPtr* error = nullptr) const;
  ns::Value mutableObjectWithUTF8String(const char* string, size_t length, ns::ErrorPtr* error = nullptr) const;
  ns::Value objectWithData(const ns::Data& data, ns::ErrorPtr* error = nullptr) const;
  ns::Value mutableObjectWithData(const ns::Data& data, ns::ErrorPtr* error = nullptr) const;
  // Older names of the immutable forms.
  ns::Value parseUTF8String(const char* string, size_t length, ns::ErrorPtr* error = nullptr) const {
    return objectWithUTF8String(string, length, error);
  }
  ns::Value parseJSONData(const ns::Data& data, ns::ErrorPtr* error = nullptr) const {
    return objectWithData(data, error);
  }

  // Nothing is cached between parses, so there is nothing to release; kept for its callers.
  void clearCache() {}

 private:
  unsigned parseOptions_ = JCParseOption::Strict;
};

// Parsing straight from a string's or a data object's bytes, with a decoder made for the one call
// (any thread). Results and failures as JSONDecoder's; options above 15 throw.
namespace JSONCodecDeserializing {

ns::Value objectFromJSONString(const std::string& string);
ns::Value objectFromJSONStringWithParseOptions(const std::string& string, unsigned parseOptions,
                                               ns::ErrorPtr* error = nullptr);
ns::Value mutableObjectFromJSONString(const std::string& string);
ns::Value mutableObjectFromJSONStringWithParseOptions(const std::string& string, unsigned parseOptions,
                                                      ns::ErrorPtr* error = nullptr);

ns::Value objectFromJSONData(const ns::Data& data);
ns::Value objectFromJSONDataWithParseOptions(const ns::Data& data, unsigned parseOptions,
                                             ns::ErrorPtr* error = nullptr);
ns::Value mutableObjectFromJSONData(const ns::Data& data);
ns::Value mutableObjectFromJSONDataWithParseOptions(const ns::Data& data, unsigned parseOptions,
                                                    ns::ErrorPtr* error = nullptr);

}  // namespace JSONCodecDeserializing
