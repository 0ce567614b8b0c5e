/*
 * Uploads telemetry event texts to the collector. sendEvent turns one event into JSON and passes
 * it to send. send joins the texts into a JSON array on the serial queue and posts it through
 * nsRequest. It then runs the callback with the outcome and, when a non-empty reply parses as a
 * dictionary, hands that dictionary to the data config holder. nsRequest builds the POST and gzips
 * bodies of 256 bytes or more behind a 4-byte big-endian length. It enciphers the whole body with
 * RC4 and deciphers the reply only when the reply's Content-Encoding names rc4.
 */
#include "src/sdk/pemo/telemetry/dud4ed_dispatcher.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/url_connection.h"
#include "platform/foundation/url_request.h"
#include "src/sdk/pemo/request/rezidar_hosts.h"
#include "src/sdk/pemo/telemetry/dud4ed_config_holder.h"
#include "src/sdk/pemo/util/rz_json.h"

namespace {

// Bodies shorter than this go out plain with "rc4"; from 256 bytes on they are gzipped and sent as
// "rc4,gzip".
constexpr size_t kCompressFrom = 256;
constexpr double kTimeoutSeconds = 10;

// The text is taken by value and lowered in place, so "RC4" and "rc4,gzip" both match.
bool containsRC4(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find("rc4") != std::string::npos;
}

}  // namespace

DUD4EDDispatcher& DUD4EDDispatcher::getInstance() {
  static auto* dispatcher = new DUD4EDDispatcher;  // reached from the telemetry's queues until exit
  return *dispatcher;
}

DUD4EDDispatcher::DUD4EDDispatcher() : queue_(ns::dispatch::createSerialQueue("DUD4EDHttpDispatcher")) {}

void DUD4EDDispatcher::sendEvent(const std::shared_ptr<DUD4EDEvent>& event, Callback callback) {
  if (!event) return;
  send({event->toJsonString()}, std::move(callback));
}

void DUD4EDDispatcher::send(std::vector<std::string> events, Callback callback) {
  if (events.empty()) return;
  // The texts are joined without checking them, e.g. {"a":1} and {"b":2} become [{"a":1},{"b":2}].
  // The callback runs before any online configuration is applied.
  queue_->async([this, events = std::move(events), callback = std::move(callback)] {
    std::string text = "[";
    for (size_t i = 0; i < events.size(); ++i) text += (i ? "," : "") + events[i];
    text += "]";
    std::optional<DUD4EDHelper::Bytes> reply;
    // nsRequest blocks this serial queue, so each upload finishes before the next queued one
    // starts.
    const bool ok = nsRequest(DUD4EDHelper::Bytes(text.begin(), text.end()), &reply);
    if (callback) callback(ok);
    if (!ok || !reply) return;
    const RZJCObject parsed = RZJSONDecoder::decoderWithParseOptions(0)->objectWithData(*reply);
    const ns::Dictionary* dictionary = parsed.value().asDictionary();
    auto holder = DUD4EDDataConfigHolder::getInstance();
    if (dictionary && holder) holder->updateOnlineConfig(*dictionary);
  });
}

bool DUD4EDDispatcher::nsRequest(const DUD4EDHelper::Bytes& body, std::optional<DUD4EDHelper::Bytes>* reply) {
  auto url = ns::URL::URLWithString(RezidarHosts::url(RezidarService::Collector, kDUD4EDCollectorPath));
  if (!url) return false;
  ns::URLRequest request(*url, ns::URLRequest::CachePolicy::UseProtocolCachePolicy, kTimeoutSeconds);
  request.setHTTPMethod("POST");
  request.setValue("keep-alive", "Connection");
  request.setValue("json", "Content-Type");
  // The reply's "Content-Encoding" names the cipher, which the loader must hand over untouched
  // rather than refuse as a compression it does not know.
  request.setValue("identity", "Accept-Encoding");
  DUD4EDHelper::Bytes sent;
  if (body.size() < kCompressFrom) {
    sent = body;
    request.setValue("rc4", "Content-Encoding");
  } else {
    DUD4EDHelper::Bytes compressed;
    if (DUD4EDHelper::GZip(body, &compressed) != 0) return false;
    // This is the uncompressed size, e.g. a 300-byte body gets the prefix 00 00 01 2C before the
    // gzip bytes.
    const auto length = static_cast<uint32_t>(body.size());
    sent = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(length)};
    sent.insert(sent.end(), compressed.begin(), compressed.end());
    request.setValue("rc4,gzip", "Content-Encoding");
  }
  // The cipher runs after compression and also covers the length prefix.
  DUD4EDHelper::ChiperRC4(sent);
  request.setHTTPBody(std::move(sent));

  std::optional<ns::HTTPURLResponse> response;
  ns::ErrorPtr error;
  auto data = ns::URLConnection::sendSynchronousRequest(request, &response, &error);
  if (!data || !response || response->statusCode() != 200) return false;
  // An empty 200 reply counts as success but leaves *reply unset, so send skips the configuration
  // update.
  if (data->empty()) return true;
  // A reply without rc4 in its Content-Encoding is passed on exactly as received.
  if (containsRC4(response->valueForHTTPHeaderField("Content-Encoding").value_or(""))) DUD4EDHelper::ChiperRC4(*data);
  if (reply) *reply = std::move(*data);
  return true;
}
