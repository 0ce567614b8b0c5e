/*
 * Static helpers of the share API: URL opening goes through the shared application and Base64
 * through the vaviru codec. The online-status query is built by urlStringWithPemoUinsArray and
 * read back by dictionaryWithReturnString. The only shared state is the configured host, kept
 * under hostMutex and read afresh by onlineStatusHost each time a query URL is built.
 */
#include "src/sdk/pemo/share/pemo_open_api_utility.h"

#include <cstdlib>
#include <mutex>

#include "platform/foundation/utf16.h"
#include "platform/ui/application.h"
#include "src/sdk/pemo/share/pemo_api_log.h"
#include "src/sdk/pemo/share/vaviru_base64.h"

namespace {

constexpr const char* kOnlineHostVariable = "QM_PEMO_ONLINE_HOST";
constexpr const char* kDefaultOnlineHost = "online.pemo.invalid";
// A reply piece's answer follows ten characters of its own.
constexpr size_t kAnswerOffset = 10;

// Guards configuredHost, which setOnlineStatusHost may change between query builds.
std::mutex hostMutex;
std::optional<std::string> configuredHost;

}  // namespace

bool PemoOpenApiUtility::canOpenURL(const std::optional<ns::URL>& url) {
  return url && ui::Application::sharedApplication()->canOpenURL(url->absoluteString());
}

int32_t PemoOpenApiUtility::openURL(const std::optional<ns::URL>& url) {
  // No URL and an unopenable URL both give -1; only the unopenable one is logged.
  if (!url) return -1;
  auto application = ui::Application::sharedApplication();
  if (!application->canOpenURL(url->absoluteString())) {
    PEMO_API_LOG("unable to open url:%s", url->absoluteString().c_str());
    return -1;
  }
  return application->openURL(url->absoluteString()) ? 0 : -1;
}

std::string PemoOpenApiUtility::base64EncodedStringWithData(const ns::Data& data) {
  return vaviru_base64_encode(data.data(), data.size());
}

std::optional<std::string> PemoOpenApiUtility::base64EncodedStringWithUTF8String(
    const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return vaviru_base64_encode(reinterpret_cast<const uint8_t*>(text->data()), text->size());
}

std::optional<ns::Data> PemoOpenApiUtility::dataWithBase64EncodedString(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return vaviru_base64_decode(text->data(), text->size());
}

std::optional<std::string> PemoOpenApiUtility::UTF8StringWithBase64String(const std::optional<std::string>& text) {
  const auto bytes = dataWithBase64EncodedString(text);
  if (!bytes) return std::nullopt;
  std::string decoded(bytes->begin(), bytes->end());
  // Bytes that decode but are not UTF-8 count as no text, the same as bytes that do not decode.
  if (!ns::utf16::isValidUtf8(decoded)) return std::nullopt;
  return decoded;
}

std::string PemoOpenApiUtility::onlineStatusHost() {
  std::lock_guard lock(hostMutex);
  if (configuredHost) return *configuredHost;
  const char* fromEnvironment = std::getenv(kOnlineHostVariable);
  // An empty environment value counts as unset, so the default host is used.
  return fromEnvironment && *fromEnvironment ? fromEnvironment : kDefaultOnlineHost;
}

void PemoOpenApiUtility::setOnlineStatusHost(std::optional<std::string> host) {
  std::lock_guard lock(hostMutex);
  // Passing none drops the setting, and the next read falls back to the environment variable or
  // the default.
  configuredHost = std::move(host);
}

std::string PemoOpenApiUtility::urlStringWithPemoUinsArray(const std::vector<std::string>& uins) {
  std::string url = "http://" + onlineStatusHost() + "/getonline?Type=1&";
  for (const std::string& uin : uins) url += uin + ":";
  return url;
}

ns::Dictionary PemoOpenApiUtility::dictionaryWithReturnString(const std::string& reply,
                                                              const std::vector<std::string>& uins) {
  std::vector<std::string> pieces;
  size_t start = 0;
  // Splitting keeps empty pieces: "aaaaaaaaaa1;bbbbbbbbbb0;" gives three pieces, and the last one
  // is empty.
  while (true) {
    const size_t end = reply.find(';', start);
    pieces.push_back(reply.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  ns::Dictionary online;
  // Pieces pair with numbers by position, the last piece is never read, and extra pieces or
  // numbers are skipped; in the example above the first number gets "YES" and the second "NO".
  for (size_t i = 0; i + 1 < pieces.size() && i < uins.size(); ++i) {
    // A piece shorter than ten characters carries no answer, so its number is left out, as is one
    // whose answer is neither "0" nor "1".
    if (ns::utf16::length(pieces[i]) < kAnswerOffset) continue;
    const std::string answer = ns::utf16::suffixFrom(pieces[i], kAnswerOffset);
    if (answer == "0") online.set(uins[i], "NO");
    if (answer == "1") online.set(uins[i], "YES");
  }
  return online;
}
