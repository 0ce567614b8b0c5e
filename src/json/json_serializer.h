// JCSerializer and the JSONCodecSerializing categories: the application's named entry points to the
// JSON writer (src/json/json_codec.h), reporting errors in the "JCErrorDomain" domain.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "src/json/json_codec.h"

// Writes one value tree as JSON text. serializeObject returns an ns::Value holding ns::Data
// (encodeOption AsData) or a std::string (AsString), or nil with the first failure in *error when
// error is not null. Values the writer cannot represent (data, dates, objects, nil) are replaced
// through the block, else the delegate's named method, else fail. Stateless: any thread. Throws
// std::invalid_argument for a delegate without a selector or one that does not respond to it.
class JCSerializer : public ns::Object {
  NS_DECLARE_CLASS(JCSerializer)
 public:
  static ns::Value serializeObject(const ns::Value& object, unsigned options, unsigned encodeOption,
                                   const jc::UnsupportedBlock& block, std::shared_ptr<ns::Object> delegate,
                                   const std::string& selector, ns::ErrorPtr* error);
};

// Writing strings, arrays and dictionaries. String receivers must be strings at the root and may
// drop their quotes; array and dictionary receivers (and ns::Value receivers, which must hold one)
// must be collections at the root. nil / nullopt on failure, with the error where asked for.
namespace JSONCodecSerializing {

std::optional<ns::Data> JSONData(const std::string& string);
std::optional<std::string> JSONString(const std::string& string);
std::optional<ns::Data> JSONDataWithOptions(const std::string& string, unsigned options, bool includeQuotes,
                                            ns::ErrorPtr* error);
std::optional<std::string> JSONStringWithOptions(const std::string& string, unsigned options, bool includeQuotes,
                                                 ns::ErrorPtr* error);

std::optional<ns::Data> JSONData(const ns::Array& array);
std::optional<ns::Data> JSONData(const ns::Dictionary& dictionary);
std::optional<ns::Data> JSONData(const ns::Value& collection);
std::optional<std::string> JSONString(const ns::Array& array);
std::optional<std::string> JSONString(const ns::Dictionary& dictionary);
std::optional<std::string> JSONString(const ns::Value& collection);

std::optional<ns::Data> JSONDataWithOptions(const ns::Array& array, unsigned options, ns::ErrorPtr* error);
std::optional<ns::Data> JSONDataWithOptions(const ns::Dictionary& dictionary, unsigned options, ns::ErrorPtr* error);
std::optional<ns::Data> JSONDataWithOptions(const ns::Value& collection, unsigned options, ns::ErrorPtr* error);
std::optional<std::string> JSONStringWithOptions(const ns::Array& array, unsigned options, ns::ErrorPtr* error);
std::optional<std::string> JSONStringWithOptions(const ns::Dictionary& dictionary, unsigned options,
                                                 ns::ErrorPtr* error);
std::optional<std::string> JSONStringWithOptions(const ns::Value& collection, unsigned options, ns::ErrorPtr* error);

// The delegate's method named by selector gets the unsupported value as its one argument and
// returns the replacement.
std::optional<ns::Data> JSONDataWithOptions(const ns::Array& array, unsigned options,
                                            std::shared_ptr<ns::Object> delegate, const std::string& selector,
                                            ns::ErrorPtr* error);
std::optional<ns::Data> JSONDataWithOptions(const ns::Dictionary& dictionary, unsigned options,
                                            std::shared_ptr<ns::Object> delegate, const std::string& selector,
                                            ns::ErrorPtr* error);
std::optional<std::string> JSONStringWithOptions(const ns::Array& array, unsigned options,
                                                 std::shared_ptr<ns::Object> delegate, const std::string& selector,
                                                 ns::ErrorPtr* error);
std::optional<std::string> JSONStringWithOptions(const ns::Dictionary& dictionary, unsigned options,
                                                 std::shared_ptr<ns::Object> delegate, const std::string& selector,
                                                 ns::ErrorPtr* error);

}  // namespace JSONCodecSerializing

// Array and dictionary writing with a block that replaces unsupported values.
namespace JSONCodecSerializingBlockAdditions {

std::optional<ns::Data> JSONDataWithOptions(const ns::Array& array, unsigned options,
                                            const jc::UnsupportedBlock& block, ns::ErrorPtr* error);
std::optional<ns::Data> JSONDataWithOptions(const ns::Dictionary& dictionary, unsigned options,
                                            const jc::UnsupportedBlock& block, ns::ErrorPtr* error);
std::optional<std::string> JSONStringWithOptions(const ns::Array& array, unsigned options,
                                                 const jc::UnsupportedBlock& block, ns::ErrorPtr* error);
std::optional<std::string> JSONStringWithOptions(const ns::Dictionary& dictionary, unsigned options,
                                                 const jc::UnsupportedBlock& block, ns::ErrorPtr* error);

}  // namespace JSONCodecSerializingBlockAdditions
