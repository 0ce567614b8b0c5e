/*
 * Extracts zip archives with minizip under limits on entry count and inflated bytes, and builds
 * archives from files, data or a folder tree. unzip walks the entries in order: each name is
 * normalised, kept inside the destination both lexically and after resolving links, link entries
 * are never created, and files are opened with O_NOFOLLOW; dates are set as it goes and set again
 * at the end. The writing side needs open before writeFileAtPath or writeData and close after; the
 * destructor closes an archive left open. MS-DOS dates convert through an ICU Gregorian calendar
 * in the device's time zone.
 */
#include "src/sdk/pemo/package/zip_archiver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/foundation/clock.h"
#include "platform/foundation/utf16.h"

NS_DEFINE_CLASS(ZipArchiver, ns::Object)

namespace fs = std::filesystem;

namespace {

constexpr size_t kReadBufferSize = 4096;
constexpr size_t kWriteChunkSize = 16384;

// nullptr on ICU failure; dateWithMSDOSFormat then answers Date 0 and setZipDate leaves its fields
// as they were.
std::unique_ptr<icu::Calendar> deviceCalendar() {
  UErrorCode status = U_ZERO_ERROR;
  auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(), status);
  if (U_FAILURE(status)) return nullptr;
  return calendar;
}

void setModificationDate(const std::string& path, ns::Date date) {
  struct timespec times[2];
  const double seconds = std::floor(date.secondsSince1970);
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
  // Access and modification time get the same value; example: 12.25 seconds gives 12 s and
  // 250000000 ns.
  times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((date.secondsSince1970 - seconds) * 1e9);
  // AT_SYMLINK_NOFOLLOW stamps a link itself, never its target.
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);  // errors are ignored
}

// The entry's name as a path below the destination, or nullopt when it would leave it: absolute,
// or climbing above its start through "..".
std::optional<std::string> containedPath(const std::string& name) {
  // Examples: "a/../b" gives "b", "../x" gives nullopt, "a//b/." gives "a/b", and "./" gives
  // nullopt because nothing is left.
  if (name.empty() || name.front() == '/') return std::nullopt;
  std::vector<std::string> parts;
  size_t start = 0;
  // Using <= lets the segment after the final slash, even an empty one, be handled.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  if (parts.empty()) return std::nullopt;
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : "/") + part;
  return out;
}

// Whether path, its links followed as far as it exists, lies inside the resolved folder.
bool insideFolder(const fs::path& resolvedFolder, const std::string& path) {
  std::error_code error;
  // weakly_canonical resolves links along the part of the path that exists, so a link already on
  // disk is seen.
  const fs::path resolved = fs::weakly_canonical(path, error);
  if (error || resolvedFolder.empty()) return false;
  const fs::path relative = resolved.lexically_relative(resolvedFolder);
  // "." is the folder itself and a leading ".." lies outside; both are refused.
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

ZipFileInfo describe(const unz_file_info& info) {
  return {info.compression_method, info.dosDate,          info.crc,
          info.compressed_size,    info.uncompressed_size, info.external_fa};
}

// Entries are told apart from plain files by their attributes: the low half as the archive's
// tools mark a stored link, or a Unix link mode in the high half.
bool isSymbolicLink(const unz_file_info& info) {
  const bool markedLow = info.compression_method == 0 && info.compressed_size != 0 &&
                         (info.external_fa & 0xF000) == 0x4000;
  // The high 16 bits hold the Unix mode, masked to its file-type bits.
  const bool unixLink = ((info.external_fa >> 16) & S_IFMT) == S_IFLNK;
  return markedLow || unixLink;
}

// An archive of no entries is a zip all the same, but minizip will not open one: it is told apart
// from an unreadable file by its end record (the last 22 bytes before its comment).
bool isEmptyArchive(const std::string& path) {
  constexpr size_t kEndRecordSize = 22;
  std::error_code error;
  const auto size = fs::file_size(path, error);
  // 22 bytes is the smallest end record; with the longest comment (0xFFFF) the file cannot be
  // larger if it holds only that record, so the whole file is read.
  if (error || size < kEndRecordSize || size > kEndRecordSize + 0xFFFF) return false;
  std::string bytes(static_cast<size_t>(size), '\0');
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  const bool read = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  std::fclose(file);
  if (!read) return false;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // Scans backward from the last offset where a full record fits, so the record nearest the end
  // wins.
  for (size_t at = bytes.size() - kEndRecordSize + 1; at-- > 0;) {
    if (bytes.compare(at, 4, "PK\x05\x06") != 0) continue;
    const size_t comment = byte(at + 20) | (byte(at + 21) << 8);
    // The record must end exactly at the file's end after its comment, and its total-entry count
    // (offset 10) must be zero.
    return at + kEndRecordSize + comment == bytes.size() && byte(at + 10) == 0 && byte(at + 11) == 0;
  }
  return false;
}

ns::ErrorPtr archiveError(int64_t code, const char* text) {
  // Codes used: -1 unopenable, -2 no first entry, -3 over the limits.
  return ns::Error::make(ZipArchiverErrorDomain, code, ns::Dictionary{{ns::kLocalizedDescriptionKey, text}});
}

}  // namespace

bool ZipArchiver::unzipFileAtPath(const std::string& path, const std::string& destination,
                                  ZipArchiverDelegate* delegate) {
  // Overwrites, no password, default limits, no error reported back.
  return unzip(path, destination, true, "", ZipLimits{}, nullptr, delegate);
}

bool ZipArchiver::unzipFileAtPath(const std::string& path, const std::string& destination, bool overwrite,
                                  const std::string& password, ns::ErrorPtr* error, ZipArchiverDelegate* delegate) {
  return unzip(path, destination, overwrite, password, ZipLimits{}, error, delegate);
}

bool ZipArchiver::unzipFileAtPath(const std::string& path, const std::string& destination, const ZipLimits& limits,
                                  ns::ErrorPtr* error) {
  return unzip(path, destination, true, "", limits, error, nullptr);
}

bool ZipArchiver::unzip(const std::string& path, const std::string& destination, bool overwrite,
                        const std::string& password, const ZipLimits& limits, ns::ErrorPtr* error,
                        ZipArchiverDelegate* delegate) {
  unzFile zip = unzOpen(path.c_str());
  if (zip == nullptr) {
    if (error) {
      *error = isEmptyArchive(path) ? archiveError(-2, "failed to open first file in zip file")
                                        : archiveError(-1, "failed to open zip file");
    }
    return false;
  }
  unz_global_info global{};
  if (unzGetGlobalInfo(zip, &global) != UNZ_OK || unzGoToFirstFile(zip) != UNZ_OK) {
    unzClose(zip);
    if (error) *error = archiveError(-2, "failed to open first file in zip file");
    return false;
  }
  // First check against the declared count; the loop counts again as it goes.
  if (global.number_entry > limits.maxEntries) {
    unzClose(zip);
    if (error) *error = archiveError(-3, "zip file exceeds the unpacking limits");
    return false;
  }
  const ZipGlobalInfo zipInfo{global.number_entry, global.size_comment};
  const auto total = static_cast<int64_t>(global.number_entry);
  if (delegate) delegate->zipArchiveWillUnzipArchiveAtPath(path, zipInfo);

  std::error_code ignored;
  // Where the destination really is, so that a name leading through a link already there is seen
  // to leave it.
  const fs::path resolvedDestination = fs::weakly_canonical(destination, ignored);
  std::vector<char> buffer(kReadBufferSize);
  // Paths with their dates, set once more after extraction because later writes move folder dates.
  std::vector<std::pair<std::string, ns::Date>> dated;
  bool success = true;
  bool overLimit = false;
  uint64_t entries = 0;
  uint64_t written = 0;
  int64_t index = 0;
  int ret = UNZ_OK;
  do {
    // The entry count of the end record may understate what the central directory holds.
    if (++entries > limits.maxEntries) {
      overLimit = true;
      break;
    }
    // The password variant is used only for a non-empty password.
    ret = password.empty() ? unzOpenCurrentFile(zip) : unzOpenCurrentFilePassword(zip, password.c_str());
    if (ret != UNZ_OK) {
      success = false;
      break;
    }
    unz_file_info info{};
    // 64 KiB plus one zero byte, so the longest name the 16-bit length field allows always fits
    // with a terminator.
    std::vector<char> nameBuffer(0x10000 + 1, '\0');
    if (unzGetCurrentFileInfo(zip, &info, nameBuffer.data(), nameBuffer.size() - 1, nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
      unzCloseCurrentFile(zip);
      success = false;
      break;
    }
    const ZipFileInfo fileInfo = describe(info);
    if (delegate) delegate->zipArchiveWillUnzipFileAtIndex(index, total, path, fileInfo);

    // strnlen stops at an embedded NUL, so a name "a\0b" becomes "a".
    std::string name(nameBuffer.data(), strnlen(nameBuffer.data(), info.size_filename));
    // Decided before backslashes become slashes, so a trailing backslash also marks a directory.
    const bool isDirectory = !name.empty() && (name.back() == '/' || name.back() == '\\');
    std::replace(name.begin(), name.end(), '\\', '/');
    // Invalid UTF-8 is treated like a name that escapes and is skipped.
    auto relative = ns::utf16::isValidUtf8(name) ? containedPath(name) : std::nullopt;
    // The second test catches names that lead through a link already in the destination.
    if (relative && !insideFolder(resolvedDestination, destination + "/" + *relative)) relative.reset();
    const bool isLink = isSymbolicLink(info);
    const std::string fullPath = relative ? destination + "/" + *relative : std::string();
    // What may not be written is passed over like an entry that may not be overwritten.
    const bool skip = !relative || isLink ||
                      (!overwrite && !isDirectory && fs::exists(fs::symlink_status(fullPath, ignored)));
    // Folders are created even for entries skipped because overwriting is off; link entries create
    // nothing.
    if (relative && !isLink) {
      // A directory entry creates itself, a file entry its parent folder; that folder gets the
      // entry's date.
      const fs::path folder = isDirectory ? fs::path(fullPath) : fs::path(fullPath).parent_path();
      fs::create_directories(folder, ignored);
      // An entry without a date keeps the one the file system gives it.
      if (info.dosDate != 0) {
        const ns::Date date = dateWithMSDOSFormat(static_cast<uint32_t>(info.dosDate));
        setModificationDate(folder.string(), date);
        dated.emplace_back(fullPath, date);
      }
    }
    if (skip) {
      unzCloseCurrentFile(zip);
      ret = unzGoToNextFile(zip);
      continue;
    }
    if (!isDirectory) {
      // O_NOFOLLOW: a link already in the destination does not carry the write elsewhere.
      const int fd = ::open(fullPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
      // When open fails, for instance on a link or a directory at that path, the entry is passed
      // over without failing the archive.
      if (fd >= 0) {
        int read = 0;
        while ((read = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
          // Counted as inflated, whatever the entry declares of its size.
          if (static_cast<uint64_t>(read) > limits.maxBytes - written) {
            overLimit = true;
            break;
          }
          written += static_cast<uint64_t>(read);
          // A short write ends only this entry.
          if (::write(fd, buffer.data(), static_cast<size_t>(read)) != read) break;
        }
        ::close(fd);
        // The high half holds the Unix mode; only 0777 is kept, so 0x81A40000 gives 0644.
        if (info.external_fa > 0xFFFF) ::chmod(fullPath.c_str(), (info.external_fa >> 16) & 0777);
      }
    }
    // Set after the descriptor is closed so that no later write moves it.
    if (info.dosDate != 0) setModificationDate(fullPath, dateWithMSDOSFormat(static_cast<uint32_t>(info.dosDate)));
    unzCloseCurrentFile(zip);
    // The current entry is closed before leaving, so unzClose runs on a clean state.
    if (overLimit) break;
    ret = unzGoToNextFile(zip);
    if (delegate) delegate->zipArchiveDidUnzipFileAtIndex(index, total, path, fileInfo);
    ++index;
  } while (ret == UNZ_OK);
  unzClose(zip);

  // Writing into a folder disturbs its date; put every date back.
  for (const auto& [entryPath, date] : dated) setModificationDate(entryPath, date);
  // The limit error wins over success, and files already written stay on disk.
  if (overLimit) {
    if (error) *error = archiveError(-3, "zip file exceeds the unpacking limits");
    return false;
  }
  // The finishing callback fires only on success.
  if (success && delegate) delegate->zipArchiveDidUnzipArchiveAtPath(path, zipInfo, destination);
  return success;
}

ns::Date ZipArchiver::dateWithMSDOSFormat(uint32_t msdos) {
  // Date in the high 16 bits (7 bits of years since 1980, 4 of month, 5 of day), time in the low
  // 16 (5 of hour, 6 of minute, 5 of two-second units).
  const int year = static_cast<int>(msdos >> 25) + 1980;
  const int month = static_cast<int>((msdos >> 21) & 0xF);
  const int day = static_cast<int>((msdos >> 16) & 0x1F);
  const int hour = static_cast<int>((msdos >> 11) & 0x1F);
  const int minute = static_cast<int>((msdos >> 5) & 0x3F);
  // Seconds are stored halved: low bits 7 give 14 seconds.
  const int second = static_cast<int>((msdos << 1) & 0x3E);
  auto calendar = deviceCalendar();
  if (!calendar) return ns::Date{0};
  // clear zeroes the fields not set below, such as milliseconds, instead of leaving the current
  // time in them.
  calendar->clear();
  // ICU counts months from 0.
  calendar->set(year, month - 1, day, hour, minute, second);
  UErrorCode status = U_ZERO_ERROR;
  const UDate millis = calendar->getTime(status);
  // ICU milliseconds to seconds; a failed conversion gives Date 0.
  return ns::Date{U_FAILURE(status) ? 0 : millis / 1000.0};
}

namespace {

void setZipDate(zip_fileinfo& info, ns::Date date) {
  auto calendar = deviceCalendar();
  if (!calendar) return;
  UErrorCode status = U_ZERO_ERROR;
  // Seconds become ICU milliseconds; each field is then read in the device's time zone.
  calendar->setTime(date.secondsSince1970 * 1000.0, status);
  auto field = [&](UCalendarDateFields f) { return static_cast<uInt>(calendar->get(f, status)); };
  info.tmz_date.tm_sec = field(UCAL_SECOND);
  info.tmz_date.tm_min = field(UCAL_MINUTE);
  info.tmz_date.tm_hour = field(UCAL_HOUR_OF_DAY);
  info.tmz_date.tm_mday = field(UCAL_DATE);
  info.tmz_date.tm_mon = field(UCAL_MONTH);  // counted from 0
  info.tmz_date.tm_year = field(UCAL_YEAR);
}

}  // namespace

ZipArchiver::~ZipArchiver() {
  // A still-open archive is finished here with no global comment.
  if (zip_ != nullptr) zipClose(static_cast<zipFile>(zip_), nullptr);
}

bool ZipArchiver::open() {
  // Opening twice throws instead of leaking the first handle.
  if (zip_ != nullptr) throw std::logic_error("Attempting open an archive which is already open");
  // APPEND_STATUS_CREATE starts a new archive file at path_.
  zip_ = zipOpen(path_.c_str(), APPEND_STATUS_CREATE);
  return zip_ != nullptr;
}

bool ZipArchiver::writeFileAtPath(const std::string& path, const std::optional<std::string>& fileName) {
  // Throws when not open; after that, false only when the source cannot be opened, as the minizip
  // write results go unchecked.
  if (zip_ == nullptr) throw std::logic_error("Attempting to write to an archive which was never opened");
  FILE* input = std::fopen(path.c_str(), "rb");
  if (input == nullptr) return false;
  // The entry name defaults to the file's base name.
  const std::string name = fileName ? *fileName : fs::path(path).filename().string();
  zip_fileinfo info{};
  struct stat st {};
  if (::fstat(fileno(input), &st) == 0) {
    setZipDate(info, ns::Date{static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9});
    // Permission bits plus the regular-file type 0x8000, moved into the high half that unzip reads
    // back: 0644 gives 0x81A40000.
    info.external_fa = (static_cast<uLong>(st.st_mode & 07777) + 0x8000) << 16;
  }
  zipFile zip = static_cast<zipFile>(zip_);
  zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
  std::vector<char> chunk(kWriteChunkSize);
  size_t read = 0;
  while ((read = std::fread(chunk.data(), 1, chunk.size(), input)) > 0) {
    zipWriteInFileInZip(zip, chunk.data(), static_cast<unsigned>(read));
  }
  zipCloseFileInZip(zip);
  std::fclose(input);
  return true;
}

bool ZipArchiver::writeData(const ns::Data& data, const std::string& filename) {
  // Unlike writeFileAtPath this answers false rather than throwing when no archive is open.
  if (zip_ == nullptr) return false;
  zipFile zip = static_cast<zipFile>(zip_);
  zip_fileinfo info{};
  // The entry is dated with the current time.
  setZipDate(info, ns::Date{ns::Clock::nowSeconds()});
  zipOpenNewFileInZip(zip, filename.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                      Z_DEFAULT_COMPRESSION);
  zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
  zipCloseFileInZip(zip);
  return true;
}

bool ZipArchiver::close() {
  if (zip_ == nullptr) throw std::logic_error("[ZipArchiver] Attempting to close an archive which was never opened");
  zipClose(static_cast<zipFile>(zip_), nullptr);
  // Cleared so that the destructor does not close again and open may be called anew.
  zip_ = nullptr;
  return true;
}

bool ZipArchiver::createZipFileAtPath(const std::string& path, const std::vector<std::string>& paths) {
  ZipArchiver archive(path);
  if (!archive.open()) return false;
  // Results of the single-file writes are ignored; only the close result is returned.
  for (const auto& file : paths) archive.writeFile(file);
  return archive.close();
}

bool ZipArchiver::createZipFileAtPath(const std::string& path, const std::string& directory) {
  ZipArchiver archive(path);
  if (!archive.open()) return false;
  std::vector<fs::path> files;
  std::error_code error;
  // Iteration stops silently at the first error; folders are not stored as entries, so empty ones
  // are lost.
  for (fs::recursive_directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_directory()) files.push_back(it->path());
  }
  // Sorted so that entry order does not depend on directory iteration order.
  std::sort(files.begin(), files.end());
  // Entry names are relative to directory: "/a/b/c.js" under "/a" becomes "b/c.js".
  for (const auto& file : files) archive.writeFileAtPath(file.string(), file.lexically_relative(directory).string());
  return archive.close();
}
