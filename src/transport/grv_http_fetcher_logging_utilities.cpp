// The text and file helpers of the fetch log.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "src/json/json_codec.h"
#include "src/transport/grv_http_fetcher_logging.h"

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Whether bytes are UTF-8 text (no NUL, every sequence well formed).
bool isUTF8Text(const uint8_t* bytes, size_t length) {
  size_t i = 0;
  while (i < length) {
    const uint8_t c = bytes[i];
    if (c == 0) return false;
    size_t extra = 0;
    uint32_t min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      min = 0x10000;
    } else {
      return false;
    }
    uint32_t code = c & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      if (i + k >= length || (bytes[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (bytes[i + k] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool isUTF8Text(const ns::Data& data) { return isUTF8Text(data.data(), data.size()); }

}  // namespace

std::string GRVHTTPFetcherLogging::snipSubstringOfString(const std::string& text, const std::string& start,
                                                         const std::string& end) {
  const size_t found = text.find(start);
  if (found == std::string::npos) return text;
  const size_t from = found + start.size();
  size_t to = end.empty() ? std::string::npos : text.find(end, from);
  if (to == std::string::npos) to = text.size();
  return text.substr(0, from) + "_snip_" + text.substr(to);
}

ns::Value GRVHTTPFetcherLogging::JSONObjectWithData(const ns::Data& data) {
  return jc::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), 0, nullptr);
}

std::optional<std::string> GRVHTTPFetcherLogging::stringWithJSONObject(const ns::Value& object) {
  return jc::serialize(jc::Root(object), JCSerializeOption::PrettyPrint, JCEncodeOption::AsString, {}, nullptr);
}

std::optional<std::string> GRVHTTPFetcherLogging::formattedStringFromData(const ns::Data& data,
                                                                          const std::string& contentType,
                                                                          bool* isJSON) {
  if (isJSON) *isJSON = false;
  if (startsWith(contentType, "application/json") && data.size() > 5) {
    ns::Value object = JSONObjectWithData(data);
    if (ns::Dictionary* dictionary = object.asDictionary()) {
      for (const char* key : {"refresh_token", "access_token"}) {
        if (dictionary->contains(key)) dictionary->set(key, "_snip_");
      }
    }
    if (!object.isNil()) {
      if (auto text = stringWithJSONObject(object)) {
        if (isJSON) *isJSON = true;
        return text;
      }
    }
  }
  if (!isUTF8Text(data)) return std::nullopt;
  return ns::stringFromData(data);
}

std::string GRVHTTPFetcherLogging::stringFromStreamData(const ns::Data& data, const std::string& contentType) {
  if (auto text = formattedStringFromData(data, contentType, nullptr)) return *text;
  // A first reading with the binary bytes masked finds a multipart boundary on the first line.
  std::string masked(data.begin(), data.end());
  for (char& c : masked) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == 0 || byte >= 0x80) c = '_';
  }
  // Our multipart bodies open with a line break before the first boundary line.
  const size_t lineStart = std::min(masked.find_first_not_of("\r\n"), masked.size());
  const size_t lineEnd = masked.find_first_of("\r\n", lineStart);
  const std::string firstLine =
      masked.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
  if (!startsWith(firstLine, "--") || firstLine.size() < 3) {
    char summary[48];
    std::snprintf(summary, sizeof summary, "<<%zu bytes>>", data.size());
    return summary;
  }
  const std::string raw(data.begin(), data.end());
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t next = raw.find(firstLine, from);
    parts.push_back(raw.substr(from, next == std::string::npos ? std::string::npos : next - from));
    if (next == std::string::npos) break;
    from = next + firstLine.size();
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += firstLine;
    const std::string& part = parts[i];
    if (isUTF8Text(reinterpret_cast<const uint8_t*>(part.data()), part.size())) {
      out += part;
      continue;
    }
    size_t blank = part.find("\r\n\r\n");
    size_t skip = 4;
    if (blank == std::string::npos) {
      blank = part.find("\n\n");
      skip = 2;
    }
    const std::string header = blank == std::string::npos ? std::string() : part.substr(0, blank);
    const size_t rest = blank == std::string::npos ? part.size() : part.size() - blank - skip;
    char count[48];
    std::snprintf(count, sizeof count, "<<%zu bytes>>", rest);
    std::string headerText = header;
    for (char& c : headerText) {
      const auto byte = static_cast<uint8_t>(c);
      if (byte == 0 || byte >= 0x80) c = '_';
    }
    out += "\r" + headerText + "\r" + count + "\r";
  }
  return out;
}

std::string GRVHTTPFetcherLogging::headersStringForDictionary(const ns::HTTPHeaderFields& headers) {
  std::vector<ns::HTTPHeaderFields::Field> fields(headers.begin(), headers.end());
  std::sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (auto [name, value] : fields) {
    if (ns::headerNameEquals(name, "Authorization")) {
      value = snipSubstringOfString(value, "oauth_token=\"", "\"");
      for (const char* scheme : {"Bearer ", "OAuth ", "TokenLogin auth="}) {
        value = snipSubstringOfString(value, scheme, "\n");
      }
    }
    out += "  " + name + ": " + value + "\n";
  }
  return out;
}

bool GRVHTTPFetcherLogging::fileOrDirExistsAtPath(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool GRVHTTPFetcherLogging::makeDirectoryUpToPath(const std::string& path) {
  if (path.empty()) return false;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !makeDirectoryUpToPath(path.substr(0, slash))) return false;
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool GRVHTTPFetcherLogging::removeItemAtPath(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool GRVHTTPFetcherLogging::createSymbolicLinkAtPath(const std::string& path, const std::string& destination) {
  return ::symlink(destination.c_str(), path.c_str()) == 0;
}
