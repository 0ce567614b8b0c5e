/*
 * Writes a debug record of each HTTP fetch, with settings and per-run bookkeeping kept in one
 * process-wide LoggingState behind a recursive mutex. Enabling logging installs two hooks on the
 * fetcher. setupStreamLogging wraps the upload stream so the bytes read from it are copied back
 * into the fetcher, and logFetchWithError later turns request, response and bodies into a text
 * record stored on the fetcher. When file logging is on, that record also goes into a numbered
 * text file in a run folder, an HTML index gets one entry per fetch, and a symlink in the logging
 * directory points at the index. The run folder is made on the first fetch logged and kept after
 * that, so later changes to the directory, name or stamp do not move it.
 */
#include "src/transport/grv_http_fetcher_logging.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>

#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "src/transport/grv_read_monitor_input_stream.h"

namespace {

struct LoggingState {
  // Recursive because logFetchWithError holds it while calling loggingDirectory,
  // loggingProcessName and loggingDateStamp, which each lock it again.
  std::recursive_mutex mutex;
  bool enabled = false;
  bool toFile = true;
  std::optional<std::string> directory;  // as set, or the default once made
  std::optional<std::string> processName;
  std::optional<std::string> dateStamp;
  std::optional<std::string> runDirectory;
  // Numbers the fetch_N files; the first fetch logged is 1, and resetForTesting sets it back to 0.
  int fetchCount = 0;
};

LoggingState& state() {
  static LoggingState s;
  return s;
}

std::string defaultProcessName() {
  std::string name;
  // Reads the name the kernel shows for this process. An empty or unreadable name becomes
  // "process", and spaces become underscores so the name works in file names.
  std::ifstream comm("/proc/self/comm");
  std::getline(comm, name);
  if (name.empty()) name = "process";
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
}

std::string dateStampNow() {
  const auto seconds = static_cast<time_t>(ns::Clock::nowSeconds());
  struct tm local {};
  localtime_r(&seconds, &local);
  // Example: 15:05:09 on the 4th of July gives "7-04_03-05-09PM". The month is not zero-padded,
  // hour 0 shows as 12 AM and hour 12 as 12 PM.
  const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char text[48];
  std::snprintf(text, sizeof text, "%d-%02d_%02d-%02d-%02d%s", local.tm_mon + 1, local.tm_mday, hour12, local.tm_min,
                local.tm_sec, local.tm_hour < 12 ? "AM" : "PM");
  return text;
}

std::string dateText() {
  const auto seconds = static_cast<time_t>(ns::Clock::nowSeconds());
  struct tm local {};
  localtime_r(&seconds, &local);
  char text[48];
  // A 24-hour timestamp with the year, used in the text record and the index entry.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string escapeHTML(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Escapes the characters that matter in element text and in double-quoted attribute values.
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string mimeTypeOf(const std::string& contentType) {
  // Example: "Application/JSON; charset=utf-8" becomes "application/json"; parameters and trailing
  // spaces are dropped.
  std::string type = contentType.substr(0, contentType.find(';'));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string counted(const char* format, size_t n) {
  char text[64];
  // format must take exactly one %zu; text longer than the 64-byte buffer is cut short.
  std::snprintf(text, sizeof text, format, n);
  return text;
}

void reportWriteError(const std::string& path) {
  ns::logf("%s logging write error:%s (%s)", "GRVHTTPFetcher", std::strerror(errno), path.c_str());
}

bool writeFile(const std::string& path, const std::string& bytes, bool append) {
  // Appends or replaces the file. A failed open or write is reported through the log with the
  // path, and the function returns false.
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    reportWriteError(path);
    return false;
  }
  return true;
}

// Form bodies name their secrets; each value goes up to the next "&".
std::string snipRequestBody(std::string text) {
  for (const char* key : {"client_secret=", "refresh_token=", "&Passwd="}) {
    text = GRVHTTPFetcherLogging::snipSubstringOfString(text, key, "&");
  }
  return text;
}

// The run folder, made on the first fetch logged in this run; nullopt when it cannot be made.
std::optional<std::string> ensureRunDirectory(bool& isNew) {
  LoggingState& s = state();
  isNew = false;
  // Once made, the run folder is returned as is, and isNew stays false.
  if (s.runDirectory) return s.runDirectory;
  auto directory = GRVHTTPFetcherLogging::loggingDirectory();
  if (!directory) return std::nullopt;
  const std::string base =
      *directory + "/" + GRVHTTPFetcherLogging::processNameLogPrefix() + GRVHTTPFetcherLogging::loggingDateStamp();
  std::string candidate = base;
  // Example: if "D/PS" exists, "D/PS_2" through "D/PS_19" are tried in turn; if all are taken,
  // "_19" is used anyway.
  if (GRVHTTPFetcherLogging::fileOrDirExistsAtPath(candidate)) {
    for (int i = 2; i <= 19; ++i) {
      candidate = base + "_" + std::to_string(i);
      if (!GRVHTTPFetcherLogging::fileOrDirExistsAtPath(candidate)) break;
    }
  }
  if (!GRVHTTPFetcherLogging::makeDirectoryUpToPath(candidate)) return std::nullopt;
  s.runDirectory = candidate;
  // isNew is true only on the call that made the folder, so its path is logged once per run.
  isNew = true;
  return candidate;
}

}  // namespace

// --- Settings.

bool GRVHTTPFetcherLogging::isLoggingEnabled() {
  std::lock_guard lock(state().mutex);
  return state().enabled;
}

void GRVHTTPFetcherLogging::setLoggingEnabled(bool enabled) {
  {
    std::lock_guard lock(state().mutex);
    state().enabled = enabled;
  }
  // Hooks are installed only when logging is turned on; turning it off leaves them in place, and
  // each hook returns early.
  if (enabled) GRVHTTPFetcher::setLoggingHooks({&setupStreamLogging, &logFetchWithError});
}

bool GRVHTTPFetcherLogging::isLoggingToFileEnabled() {
  std::lock_guard lock(state().mutex);
  return state().toFile;
}

void GRVHTTPFetcherLogging::setLoggingToFileEnabled(bool enabled) {
  std::lock_guard lock(state().mutex);
  state().toFile = enabled;
}

std::optional<std::string> GRVHTTPFetcherLogging::loggingDirectory() {
  std::lock_guard lock(state().mutex);
  // A set directory is returned without being created. The default under documents is made on
  // first use; if that fails, nullopt is returned and the next call tries again.
  if (state().directory) return state().directory;
  const std::string path = ns::paths::documents() + "/GRVHTTPDebugLogs";
  if (!makeDirectoryUpToPath(path)) return std::nullopt;
  state().directory = path;
  return path;
}

void GRVHTTPFetcherLogging::setLoggingDirectory(std::string path) {
  std::lock_guard lock(state().mutex);
  state().directory = std::move(path);
}

std::string GRVHTTPFetcherLogging::loggingProcessName() {
  std::lock_guard lock(state().mutex);
  // The name is computed once and kept until set or reset.
  if (!state().processName) state().processName = defaultProcessName();
  return *state().processName;
}

void GRVHTTPFetcherLogging::setLoggingProcessName(std::string name) {
  std::lock_guard lock(state().mutex);
  state().processName = std::move(name);
}

std::string GRVHTTPFetcherLogging::loggingDateStamp() {
  std::lock_guard lock(state().mutex);
  // The stamp is fixed on first use, so the run folder name and the index title match for the
  // whole run.
  if (!state().dateStamp) state().dateStamp = dateStampNow();
  return *state().dateStamp;
}

void GRVHTTPFetcherLogging::setLoggingDateStamp(std::string stamp) {
  std::lock_guard lock(state().mutex);
  state().dateStamp = std::move(stamp);
}

std::optional<std::string> GRVHTTPFetcherLogging::runDirectory() {
  std::lock_guard lock(state().mutex);
  return state().runDirectory;
}

void GRVHTTPFetcherLogging::resetForTesting() {
  std::lock_guard lock(state().mutex);
  // Restores every default and forgets the run folder and count; installed hooks stay.
  LoggingState& s = state();
  s.enabled = false;
  s.toFile = true;
  s.directory.reset();
  s.processName.reset();
  s.dateStamp.reset();
  s.runDirectory.reset();
  s.fetchCount = 0;
}

// --- The hooks.

void GRVHTTPFetcherLogging::setupStreamLogging(GRVHTTPFetcher& fetcher) {
  if (!isLoggingEnabled()) return;
  // Streamed uploads are logged only if this runs before the fetch reads the stream, because the
  // monitor replaces the fetcher's post stream.
  auto stream = fetcher.postStream();
  if (!stream) return;
  auto monitor = GRVReadMonitorInputStream::inputStreamWithStream(stream);
  // The fetcher is the read delegate, and the selector casts it back to append each chunk read to
  // the fetcher's logged stream data.
  monitor->setReadDelegate(std::static_pointer_cast<ns::Object>(fetcher.shared_from_this()));
  monitor->setReadSelector([](ns::Object& delegate, GRVReadMonitorInputStream&, const uint8_t* bytes, size_t length) {
    if (auto* target = dynamic_cast<GRVHTTPFetcher*>(&delegate)) target->appendLoggedStreamData(bytes, length);
  });
  // Earlier logged bytes are cleared, so a reused fetcher does not show an old upload.
  fetcher.setLoggedStreamData({});
  fetcher.setPostStream(monitor);
}

void GRVHTTPFetcherLogging::logFetchWithError(GRVHTTPFetcher& fetcher, const ns::ErrorPtr& error) {
  if (!isLoggingEnabled()) return;
  // The state lock is held for the whole record, so numbering and index appends from concurrent
  // fetches do not interleave.
  std::lock_guard lock(state().mutex);
  LoggingState& s = state();
  const bool toFile = s.toFile;
  bool isNewRun = false;
  std::optional<std::string> runDirectory;
  if (toFile) {
    runDirectory = ensureRunDirectory(isNewRun);
    // When the run folder cannot be made, nothing is recorded, not even the fetcher's log text,
    // and the count does not advance.
    if (!runDirectory) return;
  }
  const int number = ++s.fetchCount;
  const std::string textFileName = "fetch_" + std::to_string(number) + ".txt";

  const auto request = fetcher.mutableRequest();
  const auto response = fetcher.response();
  const std::string requestURL = request ? request->url().absoluteString() : "(null)";
  const std::string method = request ? request->HTTPMethod() : "";
  const ns::HTTPHeaderFields requestHeaders = request ? request->allHTTPHeaderFields() : ns::HTTPHeaderFields();
  const std::string requestType = requestHeaders.value("Content-Type").value_or("");

  // The request body: the caller's replacement, the body bytes, or what an upload stream gave.
  std::string requestBodyText;
  size_t requestBodyLength = 0;
  // A caller-supplied replacement comes first, then postData or the request body, then the bytes
  // copied from an upload stream. A body that cannot be shown as text appears as its byte count.
  if (auto replacement = fetcher.logRequestBody()) {
    requestBodyText = *replacement;
    requestBodyLength = replacement->size();
  } else if (auto body = fetcher.postData(); body || (request && (body = request->HTTPBody()))) {
    requestBodyLength = body->size();
    if (auto text = formattedStringFromData(*body, requestType, nullptr)) {
      requestBodyText = snipRequestBody(*text);
    } else {
      requestBodyText = counted("<<%zu bytes>>", body->size());
    }
  } else if (fetcher.postStream()) {
    const ns::Data streamed = fetcher.loggedStreamData();
    requestBodyLength = streamed.size();
    requestBodyText = snipRequestBody(stringFromStreamData(streamed, requestType));
  }

  // The response body.
  const int status = response ? response->statusCode() : 0;
  const ns::HTTPHeaderFields responseHeaders = response ? response->allHeaderFields() : ns::HTTPHeaderFields();
  const std::string responseType = responseHeaders.value("Content-Type").value_or("");
  const std::string mime = mimeTypeOf(responseType);
  const auto data = fetcher.downloadedData();
  const bool toDownloadFile = !fetcher.downloadPath().empty();
  std::string responseBodyText;
  std::string bodyFileName;
  bool isJSON = false;
  std::optional<std::string> formatted;
  // A download to a file has no body in memory, so its length comes from downloadedLength.
  size_t responseLength = data ? data->size() : fetcher.downloadedLength();
  if (auto replacement = fetcher.logResponseBody()) {
    formatted = *replacement;
    responseBodyText = *replacement;
  } else if (data && !data->empty()) {
    formatted = formattedStringFromData(*data, responseType, &isJSON);
    responseBodyText = formatted ? *formatted : counted("<<%zu bytes>>\n", data->size());
    const std::string base = "fetch_" + std::to_string(number) + "_response";
    // Only in-memory bodies get their own file: XML as formatted text, and JPEG, GIF or PNG images
    // as raw bytes when no text form exists.
    if (formatted && (mime == "application/atom+xml" || endsWith(mime, "xml"))) {
      bodyFileName = base + ".xml";
      if (toFile) writeFile(*runDirectory + "/" + bodyFileName, *formatted, false);
    } else if (!formatted && (mime == "image/jpeg" || mime == "image/gif" || mime == "image/png")) {
      bodyFileName = base + (mime == "image/jpeg" ? ".jpg" : mime == "image/gif" ? ".gif" : ".png");
      if (toFile) writeFile(*runDirectory + "/" + bodyFileName, std::string(data->begin(), data->end()), false);
    }
  } else if (toDownloadFile) {
    responseBodyText = counted("<<%zu bytes to file>>\n", responseLength);
  }

  // The text of the fetch.
  std::string text;
  text += fetcher.comment() + "\n";
  text += dateText() + "\n";
  if (auto from = fetcher.redirectedFromURL()) text += "Redirected from " + from->absoluteString() + "\n";
  text += "Request: " + method + " " + requestURL + "\n";
  text += "Request headers:\n" + headersStringForDictionary(requestHeaders) + "\n";
  text += counted("Request body: (%zu bytes)\n", requestBodyLength);
  if (!requestBodyText.empty()) text += requestBodyText + "\n";
  text += "Response: status " + std::to_string(status) + "\n";
  text += "Response headers:\n" + headersStringForDictionary(responseHeaders) + "\n";
  text += counted("Response body: (%zu bytes)\n", responseLength);
  if (!responseBodyText.empty()) text += responseBodyText + (endsWith(responseBodyText, "\n") ? "" : "\n");
  if (error) text += "Error: " + error->description() + "\n";
  // A row of 59 dashes ends each record, so records joined together stay apart.
  text += std::string(59, '-') + "\n";
  fetcher.setLog(text);
  // Without file logging the record lives only on the fetcher.
  if (!toFile) return;

  // The index entry.
  std::string entry = "<br><hr><p>";
  entry += "<b>" + escapeHTML(dateText()) + "</b> " + escapeHTML(fetcher.comment()) + "<br>";
  entry += "<a href=\"" + textFileName + "\">request/response log</a><br>";
  if (auto from = fetcher.redirectedFromURL()) entry += "redirected from " + escapeHTML(from->host().value_or("")) + "<br>";
  entry += escapeHTML(method) + " <code>" + escapeHTML(requestURL) + "</code><br>";
  entry += "request headers (" + std::to_string(requestHeaders.size()) + ")";
  if (requestHeaders.contains("Authorization")) {
    // "non-SSL" is flagged only when the scheme is exactly lower-case "http".
    entry += request && request->url().scheme() == "http" ? " <i>authorized non-SSL</i>" : " <i>authorized</i>";
  }
  for (const char* mark : {"Cookie", "If-Match", "If-None-Match"}) {
    if (requestHeaders.contains(mark)) entry += std::string(" <i>") + mark + "</i>";
  }
  entry += "<br>";
  if (requestBodyLength) {
    entry += "request body: " + std::to_string(requestBodyLength) + " bytes " + escapeHTML(requestType) + "<br>";
  }
  if (response) {
    // Only 200 and 201 are shown plainly; every other status is red, and 400 or above also gets a
    // flag mark.
    const bool plain = status == 200 || status == 201;
    entry += plain ? "status " + std::to_string(status)
                   : "<font color=\"red\">status " + std::to_string(status) + "</font>";
    if (status >= 400) entry += " &#x2691;";
    // For JSON bodies, a top-level "error" dictionary adds its "code" and "message" to the status
    // line.
    if (isJSON && data) {
      ns::Value object = JSONObjectWithData(*data);
      if (const ns::Dictionary* top = object.asDictionary()) {
        if (const ns::Value* inner = top->find("error"); inner && inner->asDictionary()) {
          const ns::Dictionary& e = *inner->asDictionary();
          entry += " error " + escapeHTML(e.get("code").description()) + " " +
                   escapeHTML(e.get("message").description());
        }
      }
    }
    entry += "<br>";
    // The response URL is shown only when it differs from the request URL.
    if (response->url().absoluteString() != requestURL) {
      entry += "response URL <code>" + escapeHTML(response->url().absoluteString()) + "</code><br>";
    }
    entry += "response headers (" + std::to_string(responseHeaders.size()) + ")";
    if (responseHeaders.contains("Set-Cookie")) entry += " <i>Set-Cookie</i>";
    if (status >= 300 && status < 400 && responseHeaders.contains("Location")) entry += " <i>Location</i>";
    entry += "<br>";
  }
  if (error) entry += "error: " + escapeHTML(error->description()) + "<br>";
  if (responseLength) {
    entry += "response body: " + std::to_string(responseLength) + " bytes " + escapeHTML(responseType);
    if (!bodyFileName.empty()) {
      if (mime.rfind("image/", 0) == 0) {
        entry += "<br><img src=\"" + bodyFileName + "\">";
      } else {
        entry += " <a href=\"" + bodyFileName + "\">" + bodyFileName + "</a>";
      }
    }
    entry += "<br>";
  }

  const std::string indexPath = *runDirectory + "/" + htmlFileName();
  // The index head is written only when the file is new. Each later entry is appended, and the
  // file never gets closing tags.
  if (!fileOrDirExistsAtPath(indexPath)) {
    const std::string head = "<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\"><title>" +
                             escapeHTML(loggingProcessName()) + " HTTP fetch log " + escapeHTML(loggingDateStamp()) +
                             "</title>";
    writeFile(indexPath, head, false);
  }
  writeFile(indexPath, entry, true);
  writeFile(*runDirectory + "/" + textFileName, text, false);

  if (auto directory = loggingDirectory()) {
    const std::string link = *directory + "/" + loggingProcessName() + symlinkNameSuffix();
    // The old link is removed first, so the link named after the process always opens the latest
    // run's index.
    removeItemAtPath(link);
    if (!createSymbolicLinkAtPath(link, indexPath)) reportWriteError(link);
  }
  if (isNewRun) ns::log("GRVHTTPFetcher logging to \"" + *runDirectory + "\"");
}
