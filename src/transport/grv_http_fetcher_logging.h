// GRVHTTPFetcherLogging: an optional debugging log of every fetch, one folder per run with an HTML
// index, a text file per fetch and, for XML and image replies, the body as a file.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/value.h"
#include "src/transport/grv_http_fetcher.h"

// Process-wide switches and the two hooks the fetcher calls (installed by setLoggingEnabled(true)
// and returning at once while logging is off). Nothing is written, and no folder made, until a
// fetch is logged with logging on.
// Run folder: <loggingDirectory>/<process>_log_<date stamp>, with "_2" ... "_19" appended when a
// folder of that name is there already from an earlier run. In the logging directory a symbolic
// link "<process>_log_newest.html" points at the newest run's index.
// Secrets are snipped to "_snip_": access and refresh tokens in JSON replies, client secrets,
// refresh tokens and passwords in form bodies, the credential of an Authorization header.
// Failures to write are logged and leave the fetch alone.
// Threads: settings and the run's state are under one lock; a fetch is logged on the thread its
// fetcher reports on.
class GRVHTTPFetcherLogging {
 public:
  static bool isLoggingEnabled();
  static void setLoggingEnabled(bool enabled);
  // When off, the text is still built and kept as the fetcher's log, but nothing is written.
  static bool isLoggingToFileEnabled();
  static void setLoggingToFileEnabled(bool enabled);
  // Documents/GRVHTTPDebugLogs unless set, made on first use; nullopt when it cannot be made.
  static std::optional<std::string> loggingDirectory();
  static void setLoggingDirectory(std::string path);
  // The process name with blanks as "_", unless set.
  static std::string loggingProcessName();
  static void setLoggingProcessName(std::string name);
  // The time of first use as "M-dd_hh-mm-ssa", unless set.
  static std::string loggingDateStamp();
  static void setLoggingDateStamp(std::string stamp);
  static std::string processNameLogPrefix() { return loggingProcessName() + "_log_"; }
  static std::string symlinkNameSuffix() { return "_log_newest.html"; }
  static std::string htmlFileName() { return "fetch_http_log.html"; }
  // This run's folder once a fetch was logged.
  static std::optional<std::string> runDirectory();
  // Back to the defaults, the fetch count to 0 and a new run.
  static void resetForTesting();

  // The hooks.
  static void setupStreamLogging(GRVHTTPFetcher& fetcher);
  static void logFetchWithError(GRVHTTPFetcher& fetcher, const ns::ErrorPtr& error);

  // --- Helpers.
  // The body as log text: JSON pretty-printed with tokens snipped (*isJSON set), else UTF-8;
  // nullopt when it is not text.
  static std::optional<std::string> formattedStringFromData(const ns::Data& data, const std::string& contentType,
                                                            bool* isJSON);
  // An upload stream's bytes: text as text, a multipart body with its binary parts summarised,
  // anything else "<<n bytes>>".
  static std::string stringFromStreamData(const ns::Data& data, const std::string& contentType);
  static std::string headersStringForDictionary(const ns::HTTPHeaderFields& headers);
  // Replaces what follows start up to end (or the end of the text) with "_snip_".
  static std::string snipSubstringOfString(const std::string& text, const std::string& start,
                                           const std::string& end);
  static ns::Value JSONObjectWithData(const ns::Data& data);
  static std::optional<std::string> stringWithJSONObject(const ns::Value& object);
  static bool fileOrDirExistsAtPath(const std::string& path);
  // Makes missing parents too, mode 0700.
  static bool makeDirectoryUpToPath(const std::string& path);
  static bool removeItemAtPath(const std::string& path);
  static bool createSymbolicLinkAtPath(const std::string& path, const std::string& destination);
};
