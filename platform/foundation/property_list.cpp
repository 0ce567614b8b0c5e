/*
 * Holds the format-independent side of property lists: the UID value type, the read budget, the
 * error objects and the file helpers. propertyListWithData checks the input size, tells binary
 * from XML by the first six bytes and passes the data to the matching reader, turning any failure
 * text into a read error. dataWithPropertyList likewise chooses the binary or XML writer. The file
 * functions check, read and write whole files and report failures as file errors.
 */
#include "platform/foundation/property_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/property_list_internal.h"

namespace ns {

NS_DEFINE_CLASS(UID, Object)

bool UID::isEqual(const Object& other) const {
  // dynamic_cast gives null for any other class, so a UID never equals a non-UID object.
  auto* u = dynamic_cast<const UID*>(&other);
  return u && u->value_ == value_;
}

// Equal values give equal hashes, as isEqual requires.
size_t UID::hash() const { return std::hash<uint64_t>()(value_) ^ 0x5549440000000000ULL; }

std::string UID::description() const { return "<uid " + std::to_string(value_) + ">"; }

std::optional<uint64_t> uidValue(const Value& value) {
  if (auto uid = value.objectAs<UID>()) return uid->value();
  return std::nullopt;
}

// Example: a 1000-byte input gets 1 MiB + 64000 bytes, 1,112,576 bytes in all; a 4 MiB input would
// get 257 MiB and is capped by the default maxDecodedSize of 256 MiB. The comparison against
// (SIZE_MAX - base) / 64 makes base + inputSize * 64 fall back to SIZE_MAX instead of wrapping.
size_t PropertyListLimits::decodedBudget(size_t inputSize) const {
  const size_t base = 1u << 20;
  size_t relative = inputSize > (SIZE_MAX - base) / 64 ? SIZE_MAX : base + inputSize * 64;
  return std::min(maxDecodedSize, relative);
}

namespace plist_detail {

// The localized description is fixed; the specific reason goes under NSDebugDescription.
ErrorPtr readError(const std::string& reason) {
  return Error::make(kCocoaErrorDomain, kPropertyListReadCorruptError,
                     {{kLocalizedDescriptionKey, "The data couldn't be read because it isn't in the correct format."},
                      {"NSDebugDescription", reason}});
}

ErrorPtr writeError(const std::string& reason) {
  const char* description = "The data couldn't be written because it isn't in the correct format.";
  return Error::make(kCocoaErrorDomain, kPropertyListWriteInvalidError,
                     {{kLocalizedDescriptionKey, description}, {"NSDebugDescription", reason}});
}

}  // namespace plist_detail

// Only "bplist" is compared, so an input with other version digits goes to the binary reader and
// fails there with an unknown-version error instead of being parsed as XML.
static bool isBinaryList(const Data& data) {
  static const char kHead[] = "bplist";
  return data.size() >= 6 && std::memcmp(data.data(), kHead, 6) == 0;
}

std::optional<Data> PropertyListSerialization::dataWithPropertyList(const Value& plist, PropertyListFormat format,
                                                                    ErrorPtr* error,
                                                                    const PropertyListLimits& limits) {
  std::string failure;
  // Any format other than Binary is written as XML.
  std::optional<Data> out = format == PropertyListFormat::Binary ? plist_detail::writeBinary(plist, limits, failure)
                                                                  : plist_detail::writeXml(plist, limits, failure);
  if (!out && error) *error = plist_detail::writeError(failure);
  return out;
}

Value PropertyListSerialization::propertyListWithData(const Data& data, PropertyListFormat* format, ErrorPtr* error,
                                                      const PropertyListLimits& limits) {
  std::string failure;
  Value out;
  // Larger inputs are refused before any byte is examined.
  if (data.size() > limits.maxInputSize) {
    failure = "property list is larger than the limit";
  } else if (isBinaryList(data)) {
    // format is set before reading and stays set even when the read then fails.
    if (format) *format = PropertyListFormat::Binary;
    out = plist_detail::readBinary(data, limits, failure);
  } else {
    if (format) *format = PropertyListFormat::XML;
    out = plist_detail::readXml(data, limits, failure);
  }
  // A nil result means failure; a reader that left no reason is reported as "no property list".
  if (out.isNil() && error) *error = plist_detail::readError(failure.empty() ? "no property list" : failure);
  return out;
}

static ErrorPtr fileError(int64_t code, const std::string& path, const std::string& reason) {
  return Error::make(kCocoaErrorDomain, code, {{"NSFilePath", path}, {"NSDebugDescription", reason}});
}

Value propertyListWithContentsOfFile(const std::string& path, ErrorPtr* error) {
  std::error_code ec;
  // is_regular_file is false for a missing path and for a directory alike; both are reported as no
  // such file.
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = fileError(kFileReadNoSuchFileError, path, "no such file");
    return Value();
  }
  PropertyListLimits limits;
  // The size is checked before reading, so an oversized file is never loaded into memory.
  auto size = std::filesystem::file_size(path, ec);
  if (ec || size > limits.maxInputSize) {
    if (error) *error = fileError(kFileReadUnknownError, path, ec ? ec.message() : "file is larger than the limit");
    return Value();
  }
  std::ifstream in(path, std::ios::binary);
  Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    if (error) *error = fileError(kFileReadUnknownError, path, "read failed");
    return Value();
  }
  // The same default limits are passed on, so the size check inside propertyListWithData agrees
  // with the one above.
  return PropertyListSerialization::propertyListWithData(bytes, nullptr, error, limits);
}

bool writePropertyListToFile(const Value& plist, const std::string& path, PropertyListFormat format, ErrorPtr* error) {
  // Serialisation errors reach the caller through error unchanged.
  std::optional<Data> bytes = PropertyListSerialization::dataWithPropertyList(plist, format, error);
  if (!bytes) return false;
  // An existing file of this name is truncated and then replaced or removed.
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    out.flush();
    if (!out) {
      if (error) *error = fileError(kFileWriteUnknownError, path, std::strerror(errno));
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code ec;
  // rename replaces an existing file at path, so a reader sees either the old content or the new.
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    if (error) *error = fileError(kFileWriteUnknownError, path, ec.message());
    // ec is reused here; a failure to remove the temporary file is not reported.
    std::filesystem::remove(temporary, ec);
    return false;
  }
  return true;
}

}  // namespace ns
