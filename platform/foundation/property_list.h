// Property lists: the XML and binary serialisations of ns::Value trees that bundle files,
// pasteboard records and keyed archives share.
//
// A property list is a dictionary (string keys), array, string, data, date, integer, real or
// boolean, nested. Binary lists may also hold UIDs (ns::UID objects), the object references of
// keyed archives; XML lists write a UID as the one-entry dictionary {"CF$UID": n} and read it back.
// nil, null and other objects are not property-list values: writing them fails.
//
// Reading is hardened for data from other applications: sizes, offsets, counts, nesting depth and
// the size of the tree produced (shared objects of a binary list are copied into the tree, so a
// small input could otherwise expand without bound) are all checked. Any defect fails the whole
// read with an error; a read never crashes and never allocates by a count it has not checked
// against the input's length. Every function here is stateless and safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace ns {

inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
// Error codes of kCocoaErrorDomain used by property lists and archives.
inline constexpr int64_t kPropertyListReadCorruptError = 3840;
inline constexpr int64_t kPropertyListReadUnknownVersionError = 3841;
inline constexpr int64_t kPropertyListWriteInvalidError = 3852;
inline constexpr int64_t kFileReadNoSuchFileError = 260;
inline constexpr int64_t kFileReadUnknownError = 256;
inline constexpr int64_t kFileWriteUnknownError = 512;

// A reference into a keyed archive's object table. Immutable; compares by value.
class UID : public Object {
  NS_DECLARE_CLASS(UID)
 public:
  UID() = default;
  explicit UID(uint64_t value) : value_(value) {}
  static Value make(uint64_t value) { return Value(std::make_shared<UID>(value)); }

  uint64_t value() const { return value_; }

  bool isEqual(const Object& other) const override;
  size_t hash() const override;
  std::string description() const override;

 private:
  uint64_t value_ = 0;
};

// The uid a value holds, or nullopt when it is not a UID.
std::optional<uint64_t> uidValue(const Value& value);

// The platform's format codes.
enum class PropertyListFormat { XML = 100, Binary = 200 };

struct PropertyListLimits {
  // Inputs longer than this are refused without being looked at.
  size_t maxInputSize = 64u << 20;
  // Deepest nesting of arrays and dictionaries (the outermost container is depth 1).
  size_t maxDepth = 256;
  // Upper bound of the decoded tree's size in bytes (32 a value plus string and data bytes).
  // The bound actually used is the smaller of this and 1 MiB + 64 times the input size, so a tiny
  // input cannot make a huge tree.
  size_t maxDecodedSize = 256u << 20;

  size_t decodedBudget(size_t inputSize) const;
};

class PropertyListSerialization {
 public:
  // The list in the given format, or nullopt and an error (kPropertyListWriteInvalidError) when
  // the value holds something a property list cannot: nil, null, a non-UID object, a non-string
  // dictionary key, a date outside years 1-9999 (XML only), or nesting deeper than the limit.
  [[nodiscard]] static std::optional<Data> dataWithPropertyList(const Value& plist, PropertyListFormat format,
                                                                ErrorPtr* error = nullptr,
                                                                const PropertyListLimits& limits = {});

  // Reads a list of either format (told apart by the "bplist00" head). On failure the result is
  // nil and error, when given, is set (kPropertyListReadCorruptError). format, when given, is set
  // to the format read.
  [[nodiscard]] static Value propertyListWithData(const Data& data, PropertyListFormat* format = nullptr,
                                                  ErrorPtr* error = nullptr,
                                                  const PropertyListLimits& limits = {});
};

// Reads a property-list file of either format; nil and an error when it is missing, unreadable or
// not a valid list.
[[nodiscard]] Value propertyListWithContentsOfFile(const std::string& path, ErrorPtr* error = nullptr);

// Writes value as a property-list file. Atomically: into a temporary file beside it, then renamed
// over it, so a reader never sees half a file. false and an error on failure.
[[nodiscard]] bool writePropertyListToFile(const Value& plist, const std::string& path,
                                           PropertyListFormat format = PropertyListFormat::XML,
                                           ErrorPtr* error = nullptr);

}  // namespace ns
