// ZipArchiver: unpacks zip archives into a folder and writes new ones, over minizip.
//
// Unpacking is for archives from outside (downloaded script packages): an entry is written only
// inside the destination. Names that are absolute or climb out of it once "\" reads as "/", names
// that would leave it once the links already in the destination are followed, names that are not
// UTF-8, and symbolic links are skipped; permissions from an archive keep only the 0777 bits.
// Failures to create folders, write files or set dates and permissions are ignored and the run
// goes on; only an archive that cannot be opened (-1), has no first entry (-2), an entry that
// cannot be opened or described, or an archive past the caller's limits (-3, the run stops at the
// limit) fails: the answer is then false and the earlier entries stay.
//
// Dates: an entry's MS-DOS date is read in the Gregorian calendar of the device's time zone (the
// default ICU time zone).
//
// Threads: the class functions may run on any thread, each call on its own; a writer instance
// serves one thread. Misuse of a writer (open twice, write or close before open) throws
// std::logic_error with the assertion's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"

inline constexpr const char* ZipArchiverErrorDomain = "ZipArchiverErrorDomain";

// What the archive says of itself and of one entry.
struct ZipGlobalInfo {
  uint64_t numberEntry = 0;
  uint64_t sizeComment = 0;
};
struct ZipFileInfo {
  uint64_t compressionMethod = 0;
  uint64_t dosDate = 0;
  uint64_t crc = 0;
  uint64_t compressedSize = 0;
  uint64_t uncompressedSize = 0;
  uint64_t externalAttributes = 0;
};

// Told of an unpacking's progress, on the unpacking thread, during the call. Every method is
// optional.
class ZipArchiverDelegate {
 public:
  virtual ~ZipArchiverDelegate() = default;
  virtual void zipArchiveWillUnzipArchiveAtPath(const std::string& /*path*/, const ZipGlobalInfo& /*zipInfo*/) {}
  virtual void zipArchiveWillUnzipFileAtIndex(int64_t /*index*/, int64_t /*totalFiles*/,
                                              const std::string& /*archivePath*/, const ZipFileInfo& /*fileInfo*/) {}
  virtual void zipArchiveDidUnzipFileAtIndex(int64_t /*index*/, int64_t /*totalFiles*/,
                                             const std::string& /*archivePath*/, const ZipFileInfo& /*fileInfo*/) {}
  virtual void zipArchiveDidUnzipArchiveAtPath(const std::string& /*path*/, const ZipGlobalInfo& /*zipInfo*/,
                                               const std::string& /*unzippedPath*/) {}
};

// Bounds on one unpacking: entries in the archive (skipped ones included) and bytes written.
struct ZipLimits {
  uint64_t maxEntries = UINT64_MAX;
  uint64_t maxBytes = UINT64_MAX;
};

class ZipArchiver : public ns::Object {
  NS_DECLARE_CLASS(ZipArchiver)
 public:
  // Overwriting, without password.
  static bool unzipFileAtPath(const std::string& path, const std::string& destination,
                              ZipArchiverDelegate* delegate = nullptr);
  // The password, when not empty, opens every entry. error (when given) gets -1 or -2.
  static bool unzipFileAtPath(const std::string& path, const std::string& destination, bool overwrite,
                              const std::string& password, ns::ErrorPtr* error,
                              ZipArchiverDelegate* delegate = nullptr);
  // Overwriting, without password, within limits; error (when given) gets -1, -2 or -3.
  static bool unzipFileAtPath(const std::string& path, const std::string& destination, const ZipLimits& limits,
                              ns::ErrorPtr* error);

  // Writes every file under its last path component.
  static bool createZipFileAtPath(const std::string& path, const std::vector<std::string>& paths);
  // Writes every file of the folder tree under its path relative to the folder, in name order.
  static bool createZipFileAtPath(const std::string& path, const std::string& directory);

  // A writer of one archive at path.
  explicit ZipArchiver(std::string path) : path_(std::move(path)) {}
  ZipArchiver() = default;
  ~ZipArchiver() override;
  ZipArchiver(const ZipArchiver&) = delete;
  ZipArchiver& operator=(const ZipArchiver&) = delete;

  // Creates the archive; false when it cannot be.
  bool open();
  bool writeFile(const std::string& path) { return writeFileAtPath(path, std::nullopt); }
  // The file at path as an entry named fileName (its last path component when none), dated and
  // permitted as the file is; false when the file cannot be read.
  bool writeFileAtPath(const std::string& path, const std::optional<std::string>& fileName);
  // An entry dated now; false when no archive is open.
  bool writeData(const ns::Data& data, const std::string& filename);
  bool close();

  // The date of an MS-DOS date and time (date in the high half).
  static ns::Date dateWithMSDOSFormat(uint32_t msdos);

 private:
  static bool unzip(const std::string& path, const std::string& destination, bool overwrite,
                    const std::string& password, const ZipLimits& limits, ns::ErrorPtr* error,
                    ZipArchiverDelegate* delegate);

  std::string path_;
  void* zip_ = nullptr;
};
