/*
 * Formats each log line once and writes it to the system log. Then, under a mutex, it appends the
 * line to a file that is opened lazily and kept in logFile until reset. trim runs only inside
 * openLog, so the size limit is applied once per opening, not on every line. The file header uses
 * the same date components as the line that caused the opening.
 */
#include "src/sdk/pemo/share/pemo_api_log.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"

namespace {

constexpr const char* kLogName = "PemoApi.log";
constexpr const char* kTemporaryName = "PemoApiTemp.log";
constexpr uintmax_t kTrimAbove = 1048576;
constexpr uintmax_t kKeptTail = 524288;
constexpr size_t kCopyPiece = 16384;
constexpr size_t kMaximumFileName = 63;

std::mutex mutex;
std::FILE* logFile = nullptr;

// vsnprintf consumes a va_list, so the first pass, which only measures, runs on a copy and the
// second writes from args. A zero or negative (error) length gives an empty string.
std::string formatted(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), static_cast<size_t>(length));
}

[[gnu::format(printf, 1, 2)]] std::string textOf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = formatted(format, args);
  va_end(args);
  return text;
}

// Cuts the log to its tail through a temporary file; leaves it whole when a file will not open.
void trim(const std::filesystem::path& log) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(log, error);
  // A missing file, or one of 1,048,576 bytes or less, is left alone.
  if (error || size <= kTrimAbove) return;
  const std::filesystem::path temporary = log.parent_path() / kTemporaryName;
  // Any stale temporary from an earlier run is removed before the copy.
  std::filesystem::remove(temporary, error);
  std::FILE* in = std::fopen(log.c_str(), "rb");
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (!in || !out) {
    if (in) std::fclose(in);
    if (out) std::fclose(out);
    return;
  }
  // size exceeds kTrimAbove, so the offset is positive. For 1,200,000 bytes the copy starts at
  // byte 675,712 and keeps the last 524,288.
  std::fseek(in, static_cast<long>(size - kKeptTail), SEEK_SET);
  std::vector<char> piece(kCopyPiece);
  size_t read = 0;
  while ((read = std::fread(piece.data(), 1, piece.size(), in)) > 0) std::fwrite(piece.data(), 1, read, out);
  std::fclose(in);
  std::fclose(out);
  // The log is replaced only after its own removal succeeds. Otherwise the temporary is dropped
  // and the whole log stays for the next opening to try again.
  if (std::filesystem::remove(log, error)) {
    std::filesystem::rename(temporary, log, error);
  } else {
    std::filesystem::remove(temporary, error);
  }
}

std::FILE* openLog(const ns::DateComponents& now) {
  const std::filesystem::path log = std::filesystem::path(ns::paths::documents()) / kLogName;
  trim(log);
  // Append mode keeps the trimmed tail of earlier runs ahead of the new header.
  std::FILE* file = std::fopen(log.c_str(), "a+");
  if (!file) return nullptr;
  std::fprintf(file, "\n\n\n\n\n********** BEGIN LOG ON %04d-%02d-%02d %02d:%02d:%02d **********\n",
               static_cast<int>(now.year), now.month, now.day, now.hour, now.minute, now.second);
  std::fflush(file);
  return file;
}

}  // namespace

void PemoApiLog(const char* file, int line, const char* format, ...) {
  if (!format) return;
  va_list args;
  va_start(args, format);
  const std::string message = formatted(format, args);
  va_end(args);

  // Whole milliseconds first, so 09.010 does not print as 09.009 and the second stays consistent.
  const auto total = static_cast<int64_t>(std::llround(ns::Clock::nowSeconds() * 1000));
  // Floors rather than truncates for times before the epoch. A total of -1 gives whole second -1
  // and 999 milliseconds, not 0 and -1.
  const int64_t wholeSeconds = total >= 0 ? total / 1000 : (total - 999) / 1000;
  const ns::DateComponents now = ns::localDateComponents(ns::Date{static_cast<double>(wholeSeconds)});
  const int milliseconds = static_cast<int>(total - wholeSeconds * 1000);
  const std::string time = textOf("%.4d-%.2d-%.2d:%.2d:%.2d:%.2d:%.3d", static_cast<int>(now.year), now.month,
                                  now.day, now.hour, now.minute, now.second, milliseconds);
  std::string source = file ? file : "";
  // Keeps only the last path component, then at most its first 63 characters.
  if (const size_t slash = source.rfind('/'); slash != std::string::npos) source = source.substr(slash + 1);
  if (source.size() > kMaximumFileName) source.resize(kMaximumFileName);
  const std::string tail = "-PemoAPI- " + source + ":" + std::to_string(line) + " " + message;
  ns::log(time + " " + tail);

  // Only the file write is serialized; the system log line was already written before the lock.
  std::lock_guard lock(mutex);
  // A null logFile stands both for not yet opened and for a failed open, so both cases retry here.
  if (!logFile) logFile = openLog(now);
  if (!logFile) return;
  const std::string fileLine = time + tail + "\n";
  // Each line is flushed at once, so the file holds every line even if it is never closed.
  std::fwrite(fileLine.data(), 1, fileLine.size(), logFile);
  std::fflush(logFile);
}

void PemoApiLogResetForTesting() {
  // Takes the same mutex so the close cannot interleave with a write.
  std::lock_guard lock(mutex);
  if (logFile) std::fclose(logFile);
  logFile = nullptr;
}
