/*
 * The kit's JSON front ends over the shared jc codec. RZJSONDecoder parses a text or data into an
 * RZJCObject marked mutable or not, and RZJCSerializer writes a value tree back as text or data.
 * RZJCObject's changing methods all go through arrayFor or dictionaryFor before touching the top
 * container. Errors from both directions carry the RZJC domain and keys through kRZJCErrorNames.
 */
#include "src/sdk/pemo/util/rz_json.h"

#include <stdexcept>
#include <string_view>

NS_DEFINE_CLASS(RZJSONDecoder, ns::Object)
NS_DEFINE_CLASS(RZJCSerializer, ns::Object)

// --- RZJCObject

std::string RZJCObject::className() const { return tree_.isArray() ? "RZJCArray" : "RZJCDictionary"; }

// The class name in the message comes from the tree's kind, so a nil tree from a failed parse
// reports as RZJCDictionary.
void RZJCObject::checkMutable(const char* selector) const {
  if (!mutable_) {
    throw std::logic_error("*** -[" + className() + " " + selector + "]: mutating method sent to immutable object");
  }
}

// The kind check comes before the mutability check, so an immutable dictionary sent insertObject
// throws invalid_argument (unrecognized selector) rather than logic_error.
ns::Array& RZJCObject::arrayFor(const char* selector) {
  if (!tree_.isArray()) {
    throw std::invalid_argument("-[" + className() + " " + selector + "]: unrecognized selector sent to instance");
  }
  checkMutable(selector);
  return *tree_.asArray();
}

ns::Dictionary& RZJCObject::dictionaryFor(const char* selector) {
  if (!tree_.isDictionary()) {
    throw std::invalid_argument("-[" + className() + " " + selector + "]: unrecognized selector sent to instance");
  }
  checkMutable(selector);
  return *tree_.asDictionary();
}

namespace {

// Shared text for index errors; count is the array's size at the moment of the failing call.
[[noreturn]] void throwBeyondBounds(const char* selector, size_t index, size_t count) {
  throw std::out_of_range(std::string("*** -[RZJCArray ") + selector + "]: index (" + std::to_string(index) +
                          ") beyond bounds (" + std::to_string(count) + ")");
}

}  // namespace

void RZJCObject::insertObject(ns::Value object, size_t index) {
  constexpr const char* selector = "insertObject:atIndex:";
  ns::Array& array = arrayFor(selector);
  // The nil check runs after arrayFor, so a wrong kind or an immutable object is reported ahead of
  // a nil object.
  if (object.isNil()) throw std::invalid_argument(std::string("*** -[RZJCArray ") + selector + "]: attempt to insert nil");
  // The index may equal the size, which appends: with 3 elements, index 3 inserts at the end and
  // index 4 throws.
  if (index > array.size()) throwBeyondBounds(selector, index, array.size());
  array.insert(array.begin() + static_cast<ptrdiff_t>(index), std::move(object));
}

void RZJCObject::removeObjectAtIndex(size_t index) {
  constexpr const char* selector = "removeObjectAtIndex:";
  ns::Array& array = arrayFor(selector);
  // Unlike insertion, the index must be strictly below the size, so any index on an empty array
  // throws.
  if (index >= array.size()) throwBeyondBounds(selector, index, array.size());
  array.erase(array.begin() + static_cast<ptrdiff_t>(index));
}

void RZJCObject::replaceObjectAtIndex(size_t index, ns::Value object) {
  constexpr const char* selector = "replaceObjectAtIndex:withObject:";
  ns::Array& array = arrayFor(selector);
  if (object.isNil()) throw std::invalid_argument(std::string("*** -[RZJCArray ") + selector + "]: attempt to insert nil");
  if (index >= array.size()) throwBeyondBounds(selector, index, array.size());
  array[index] = std::move(object);
}

void RZJCObject::setObject(ns::Value object, ns::Value key) {
  constexpr const char* selector = "setObject:forKey:";
  ns::Dictionary& dictionary = dictionaryFor(selector);
  // The key is checked before the value, so a call with both nil reports the nil key.
  if (key.isNil()) throw std::invalid_argument(std::string("*** -[RZJCDictionary ") + selector + "]: attempt to insert nil key");
  if (object.isNil()) {
    throw std::invalid_argument(std::string("*** -[RZJCDictionary ") + selector + "]: attempt to insert nil value (key: " +
                                key.description() + ")");
  }
  dictionary.set(std::move(key), std::move(object));
}

void RZJCObject::removeObjectForKey(const ns::Value& key) {
  constexpr const char* selector = "removeObjectForKey:";
  ns::Dictionary& dictionary = dictionaryFor(selector);
  if (key.isNil()) throw std::invalid_argument(std::string("*** -[RZJCDictionary ") + selector + "]: attempt to remove nil key");
  dictionary.remove(key);
}

// --- RZJSONDecoder

RZJSONDecoder::RZJSONDecoder(unsigned parseOptions) : parseOptions_(parseOptions) {
  // Values above JCParseOption::Valid are refused at construction, so parse never passes unknown
  // bits to jc::parse.
  if (parseOptions > JCParseOption::Valid) throw std::invalid_argument("Invalid parse options.");
}

// The common path of all four entries. A failed parse still returns an object, wrapping the nil
// tree with error filled where asked, so callers test isNil.
RZJCObject RZJSONDecoder::parse(const char* string, size_t length, bool isMutable, ns::ErrorPtr* error) const {
  ns::Value tree = jc::parse(std::string_view(string, length), parseOptions_, error, kRZJCErrorNames);
  return RZJCObject(std::move(tree), isMutable);
}

RZJCObject RZJSONDecoder::objectWithUTF8String(const char* string, size_t length, ns::ErrorPtr* error) const {
  // Only the pointer entries check for null; the Data entries pass the buffer and its size as they
  // are.
  if (!string) throw std::invalid_argument("The string argument is NULL.");
  return parse(string, length, false, error);
}

RZJCObject RZJSONDecoder::mutableObjectWithUTF8String(const char* string, size_t length, ns::ErrorPtr* error) const {
  if (!string) throw std::invalid_argument("The string argument is NULL.");
  return parse(string, length, true, error);
}

RZJCObject RZJSONDecoder::objectWithData(const ns::Data& data, ns::ErrorPtr* error) const {
  // The length comes from data.size(), so the bytes need no terminator.
  return parse(reinterpret_cast<const char*>(data.data()), data.size(), false, error);
}

RZJCObject RZJSONDecoder::mutableObjectWithData(const ns::Data& data, ns::ErrorPtr* error) const {
  return parse(reinterpret_cast<const char*>(data.data()), data.size(), true, error);
}

// --- RZJCSerializer

ns::Value RZJCSerializer::serializeObject(const ns::Value& object, unsigned options, unsigned encodeOption,
                                          const jc::UnsupportedBlock& block, std::shared_ptr<ns::Object> delegate,
                                          const std::string& selector, ns::ErrorPtr* error) {
  // Bundles the block, delegate and selector that jc::serialize calls for values JSON cannot hold.
  jc::UnsupportedFormatter formatter{block, std::move(delegate), selector};
  auto text = jc::serialize(object, options, encodeOption, formatter, error, kRZJCErrorNames);
  // On failure jc::serialize has set the error where one was asked for, and the result is a nil
  // value.
  if (!text) return ns::Value();
  // Only the low three bits of encodeOption choose the result's form. Equal to RZJCEncodeAsData
  // gives ns::Data; any other choice returns the text as a std::string.
  if ((encodeOption & 7) == RZJCEncodeAsData) return ns::Value(ns::dataFromString(*text));
  return ns::Value(std::move(*text));
}
