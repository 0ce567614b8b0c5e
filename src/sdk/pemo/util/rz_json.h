// RZJSONDecoder and RZJCSerializer: the Pemo kit's names for the system's JSON codec
// (src/json/json_codec.h). Same grammar, numbers, texts and limits as the application's codec;
// errors in "RZJCErrorDomain" with "RZJCAtIndexKey" and "RZJCLineNumberKey". The convenience
// operations (objectFromJSONString, JSONString, ...) are the application codec's alone: the kit
// reaches this codec only by these class names.
//
// Threads: a decoder serves one thread at a time; the serializer is stateless. Failures return
// nil with the first error where the caller asked for it; misuse (parse options above 15, a null
// string, a delegate without a usable selector) throws std::invalid_argument with the codec's text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/json/json_codec.h"

inline constexpr const char* RZJCErrorDomain = "RZJCErrorDomain";
inline constexpr const char* RZJCAtIndexKey = "RZJCAtIndexKey";
inline constexpr const char* RZJCLineNumberKey = "RZJCLineNumberKey";
inline constexpr jc::ErrorNames kRZJCErrorNames{RZJCErrorDomain, RZJCAtIndexKey, RZJCLineNumberKey};

inline constexpr unsigned RZJCParseOptionNone = JCParseOption::Strict;
inline constexpr unsigned RZJCParseOptionAllowComments = JCParseOption::AllowComments;
inline constexpr unsigned RZJCParseOptionUnicodeLineBreaks = JCParseOption::UnicodeLineBreaks;
inline constexpr unsigned RZJCParseOptionReplaceBadUnicode = JCParseOption::ReplaceInvalidUnicode;
inline constexpr unsigned RZJCParseOptionAllowTrailingText = JCParseOption::AllowTrailingText;

inline constexpr unsigned RZJCSerializeOptionNone = JCSerializeOption::None;
inline constexpr unsigned RZJCSerializeOptionPretty = JCSerializeOption::PrettyPrint;
inline constexpr unsigned RZJCSerializeOptionEscapeNonASCII = JCSerializeOption::EscapeNonASCII;
inline constexpr unsigned RZJCSerializeOptionEscapeSlash = JCSerializeOption::EscapeSlashes;

inline constexpr unsigned RZJCEncodeAsData = JCEncodeOption::AsData;
inline constexpr unsigned RZJCEncodeAsString = JCEncodeOption::AsString;
inline constexpr unsigned RZJCEncodeOptionCollectionObj = JCEncodeOption::CollectionObj;
inline constexpr unsigned RZJCEncodeOptionStringObj = JCEncodeOption::StringObj;
inline constexpr unsigned RZJCEncodeOptionStringObjTrimQuotes = JCEncodeOption::StringObjTrimQuotes;

// What a decoder hands out: the parsed tree (an array or a dictionary; nil after a failed parse)
// with the mutability its parse asked for. Everyone may read value(). The changing operations work
// on the top container; on a result of an immutable parse they throw std::logic_error
// "*** -[RZJCArray insertObject:atIndex:]: mutating method sent to immutable object" (the class
// and selector of the change), and the containers inside it are reached only through the const
// value(). A nil object or key throws std::invalid_argument, an index past the end
// std::out_of_range, each with the platform's text; a change of the other container kind throws
// std::invalid_argument. mutableCopy() is a copy free to change, as the platform's is.
class RZJCObject {
 public:
  RZJCObject() = default;
  RZJCObject(ns::Value tree, bool isMutable) : tree_(std::move(tree)), mutable_(isMutable) {}

  const ns::Value& value() const { return tree_; }
  bool isNil() const { return tree_.isNil(); }
  bool isMutable() const { return mutable_; }
  ns::Value mutableCopy() const { return tree_; }

  // Arrays.
  void insertObject(ns::Value object, size_t index);
  void removeObjectAtIndex(size_t index);
  void replaceObjectAtIndex(size_t index, ns::Value object);
  // Dictionaries. A key already present keeps its place and takes the new object.
  void setObject(ns::Value object, ns::Value key);
  void removeObjectForKey(const ns::Value& key);

 private:
  // The container to change, after the checks every change makes.
  ns::Array& arrayFor(const char* selector);
  ns::Dictionary& dictionaryFor(const char* selector);
  void checkMutable(const char* selector) const;
  std::string className() const;

  ns::Value tree_;
  bool mutable_ = false;
};

// A decoder with fixed parse options (RZJCParseOption bits). Each parse reads one UTF-8 text whose
// top value is an array or a dictionary. The kit's decoder kept a cache of tokens between parses;
// this one reads afresh each time, so clearCache() has nothing to release.
class RZJSONDecoder : public ns::Object {
  NS_DECLARE_CLASS(RZJSONDecoder)
 public:
  RZJSONDecoder() = default;
  // Throws std::invalid_argument "Invalid parse options." above 15.
  explicit RZJSONDecoder(unsigned parseOptions);

  static std::shared_ptr<RZJSONDecoder> decoder() { return std::make_shared<RZJSONDecoder>(); }
  static std::shared_ptr<RZJSONDecoder> decoderWithParseOptions(unsigned parseOptions) {
    return std::make_shared<RZJSONDecoder>(parseOptions);
  }

  unsigned parseOptions() const { return parseOptions_; }

  // Immutable results. A null string throws "The string argument is NULL.".
  RZJCObject objectWithUTF8String(const char* string, size_t length, ns::ErrorPtr* error = nullptr) const;
  RZJCObject objectWithData(const ns::Data& data, ns::ErrorPtr* error = nullptr) const;
  RZJCObject parseUTF8String(const char* string, size_t length, ns::ErrorPtr* error = nullptr) const {
    return objectWithUTF8String(string, length, error);
  }
  RZJCObject parseJSONData(const ns::Data& data, ns::ErrorPtr* error = nullptr) const {
    return objectWithData(data, error);
  }
  // Mutable results (their strings are values, as ever).
  RZJCObject mutableObjectWithUTF8String(const char* string, size_t length, ns::ErrorPtr* error = nullptr) const;
  RZJCObject mutableObjectWithData(const ns::Data& data, ns::ErrorPtr* error = nullptr) const;

  void clearCache() {}

 private:
  RZJCObject parse(const char* string, size_t length, bool isMutable, ns::ErrorPtr* error) const;

  unsigned parseOptions_ = RZJCParseOptionNone;
};

// Writes one value tree as JSON text: ns::Data for RZJCEncodeAsData, std::string for
// RZJCEncodeAsString, nil with the first failure otherwise. Values JSON cannot hold go to the
// block, else to the delegate's method named selector; block and delegate are never both given.
class RZJCSerializer : public ns::Object {
  NS_DECLARE_CLASS(RZJCSerializer)
 public:
  static ns::Value serializeObject(const ns::Value& object, unsigned options, unsigned encodeOption,
                                   const jc::UnsupportedBlock& block, std::shared_ptr<ns::Object> delegate,
                                   const std::string& selector, ns::ErrorPtr* error);
};
