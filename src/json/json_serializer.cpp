/*
 * Named entry points that turn a string, array, dictionary or value into JSON, as data or as text,
 * all through jc::serialize. Each overload settles three things and forwards them: the root kind
 * required (StringObj, with StringObjTrimQuotes when quotes are dropped, or CollectionObj), the
 * formatter for unsupported values (none, a delegate with its selector, or a block), and the
 * output form, AsData through asData or AsString through asString. asData converts the finished
 * text to ns::Data. serializeObject instead passes the caller's encodeOption as given and wraps
 * the result in an ns::Value.
 */
#include "src/json/json_serializer.h"

NS_DEFINE_CLASS(JCSerializer, ns::Object)

namespace {

// Root-kind flags ORed into the encode option. A string root must be a string and a collection
// root an array or dictionary; otherwise serialize fails and names the class found.
constexpr unsigned kStringRoot = JCEncodeOption::StringObj;
constexpr unsigned kCollectionRoot = JCEncodeOption::CollectionObj;

// Maps includeQuotes to the trim flag: true gives 0 and false gives StringObjTrimQuotes. So the
// string a is written as "a" with quotes and as a without them.
unsigned quoting(bool includeQuotes) { return includeQuotes ? 0 : JCEncodeOption::StringObjTrimQuotes; }

// The text is written first and converted to ns::Data only on success. A failure passes through
// with the error already filled in by serialize.
std::optional<ns::Data> asData(jc::Root root, unsigned options, unsigned rootKind,
                               const jc::UnsupportedFormatter& formatter, ns::ErrorPtr* error) {
  auto text = jc::serialize(root, options, JCEncodeOption::AsData | rootKind, formatter, error);
  if (!text) return std::nullopt;
  return ns::dataFromString(*text);
}

std::optional<std::string> asString(jc::Root root, unsigned options, unsigned rootKind,
                                    const jc::UnsupportedFormatter& formatter, ns::ErrorPtr* error) {
  return jc::serialize(root, options, JCEncodeOption::AsString | rootKind, formatter, error);
}

// A formatter with no block, so writeUnsupported calls the delegate's method. serialize throws if
// the selector is empty or the delegate does not respond to it.
jc::UnsupportedFormatter delegateFormatter(std::shared_ptr<ns::Object> delegate, const std::string& selector) {
  return jc::UnsupportedFormatter{nullptr, std::move(delegate), selector};
}

const jc::UnsupportedFormatter kNoFormatter{};

}  // namespace

// No root-kind flag is added here, unlike in the category functions. encodeOption is passed
// unchanged, so any supported value may be the root unless the caller sets StringObj or
// CollectionObj.
ns::Value JCSerializer::serializeObject(const ns::Value& object, unsigned options, unsigned encodeOption,
                                        const jc::UnsupportedBlock& block, std::shared_ptr<ns::Object> delegate,
                                        const std::string& selector, ns::ErrorPtr* error) {
  jc::UnsupportedFormatter formatter{block, std::move(delegate), selector};
  auto text = jc::serialize(object, options, encodeOption, formatter, error);
  // A failed write gives a default ns::Value, with the error already set by serialize where one
  // was asked for.
  if (!text) return ns::Value();
  // serialize returns text only for AsData or AsString in the low three bits, so anything other
  // than AsData here is AsString and becomes a string value.
  if ((encodeOption & 7) == JCEncodeOption::AsData) return ns::Value(ns::dataFromString(*text));
  return ns::Value(std::move(*text));
}

namespace JSONCodecSerializing {

// The shorthands pass no options, keep the quotes and ask for no error.
std::optional<ns::Data> JSONData(const std::string& string) { return JSONDataWithOptions(string, 0, true, nullptr); }
std::optional<std::string> JSONString(const std::string& string) {
  return JSONStringWithOptions(string, 0, true, nullptr);
}
std::optional<ns::Data> JSONDataWithOptions(const std::string& string, unsigned options, bool includeQuotes,
                                            ns::ErrorPtr* error) {
  return asData(string, options, kStringRoot | quoting(includeQuotes), kNoFormatter, error);
}
std::optional<std::string> JSONStringWithOptions(const std::string& string, unsigned options, bool includeQuotes,
                                                 ns::ErrorPtr* error) {
  return asString(string, options, kStringRoot | quoting(includeQuotes), kNoFormatter, error);
}

// Collection shorthands: no options, no formatter and no error object. An unsupported value fails,
// and only nullopt shows it.
std::optional<ns::Data> JSONData(const ns::Array& array) { return JSONDataWithOptions(array, 0, nullptr); }
std::optional<ns::Data> JSONData(const ns::Dictionary& dictionary) {
  return JSONDataWithOptions(dictionary, 0, nullptr);
}
// The ns::Value overloads use the collection root flag. A value holding a string or a number
// therefore fails with the "expected a NSArray or NSDictionary" message.
std::optional<ns::Data> JSONData(const ns::Value& collection) { return JSONDataWithOptions(collection, 0, nullptr); }
std::optional<std::string> JSONString(const ns::Array& array) { return JSONStringWithOptions(array, 0, nullptr); }
std::optional<std::string> JSONString(const ns::Dictionary& dictionary) {
  return JSONStringWithOptions(dictionary, 0, nullptr);
}
std::optional<std::string> JSONString(const ns::Value& collection) {
  return JSONStringWithOptions(collection, 0, nullptr);
}

std::optional<ns::Data> JSONDataWithOptions(const ns::Array& array, unsigned options, ns::ErrorPtr* error) {
  return asData(array, options, kCollectionRoot, kNoFormatter, error);
}
std::optional<ns::Data> JSONDataWithOptions(const ns::Dictionary& dictionary, unsigned options,
                                            ns::ErrorPtr* error) {
  return asData(dictionary, options, kCollectionRoot, kNoFormatter, error);
}
std::optional<ns::Data> JSONDataWithOptions(const ns::Value& collection, unsigned options, ns::ErrorPtr* error) {
  return asData(collection, options, kCollectionRoot, kNoFormatter, error);
}
std::optional<std::string> JSONStringWithOptions(const ns::Array& array, unsigned options, ns::ErrorPtr* error) {
  return asString(array, options, kCollectionRoot, kNoFormatter, error);
}
std::optional<std::string> JSONStringWithOptions(const ns::Dictionary& dictionary, unsigned options,
                                                 ns::ErrorPtr* error) {
  return asString(dictionary, options, kCollectionRoot, kNoFormatter, error);
}
std::optional<std::string> JSONStringWithOptions(const ns::Value& collection, unsigned options,
                                                 ns::ErrorPtr* error) {
  return asString(collection, options, kCollectionRoot, kNoFormatter, error);
}

std::optional<ns::Data> JSONDataWithOptions(const ns::Array& array, unsigned options,
                                            std::shared_ptr<ns::Object> delegate, const std::string& selector,
                                            ns::ErrorPtr* error) {
  // The delegate overloads build a formatter with no block. The delegate checks, and any throw,
  // happen inside serialize.
  return asData(array, options, kCollectionRoot, delegateFormatter(std::move(delegate), selector), error);
}
std::optional<ns::Data> JSONDataWithOptions(const ns::Dictionary& dictionary, unsigned options,
                                            std::shared_ptr<ns::Object> delegate, const std::string& selector,
                                            ns::ErrorPtr* error) {
  return asData(dictionary, options, kCollectionRoot, delegateFormatter(std::move(delegate), selector), error);
}
std::optional<std::string> JSONStringWithOptions(const ns::Array& array, unsigned options,
                                                 std::shared_ptr<ns::Object> delegate, const std::string& selector,
                                                 ns::ErrorPtr* error) {
  return asString(array, options, kCollectionRoot, delegateFormatter(std::move(delegate), selector), error);
}
std::optional<std::string> JSONStringWithOptions(const ns::Dictionary& dictionary, unsigned options,
                                                 std::shared_ptr<ns::Object> delegate, const std::string& selector,
                                                 ns::ErrorPtr* error) {
  return asString(dictionary, options, kCollectionRoot, delegateFormatter(std::move(delegate), selector), error);
}

}  // namespace JSONCodecSerializing

namespace JSONCodecSerializingBlockAdditions {

std::optional<ns::Data> JSONDataWithOptions(const ns::Array& array, unsigned options,
                                            const jc::UnsupportedBlock& block, ns::ErrorPtr* error) {
  return asData(array, options, kCollectionRoot, jc::UnsupportedFormatter{block, nullptr, {}}, error);
}
std::optional<ns::Data> JSONDataWithOptions(const ns::Dictionary& dictionary, unsigned options,
                                            const jc::UnsupportedBlock& block, ns::ErrorPtr* error) {
  return asData(dictionary, options, kCollectionRoot, jc::UnsupportedFormatter{block, nullptr, {}}, error);
}
std::optional<std::string> JSONStringWithOptions(const ns::Array& array, unsigned options,
                                                 const jc::UnsupportedBlock& block, ns::ErrorPtr* error) {
  return asString(array, options, kCollectionRoot, jc::UnsupportedFormatter{block, nullptr, {}}, error);
}
std::optional<std::string> JSONStringWithOptions(const ns::Dictionary& dictionary, unsigned options,
                                                 const jc::UnsupportedBlock& block, ns::ErrorPtr* error) {
  return asString(dictionary, options, kCollectionRoot, jc::UnsupportedFormatter{block, nullptr, {}}, error);
}

}  // namespace JSONCodecSerializingBlockAdditions
