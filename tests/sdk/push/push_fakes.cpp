/*
 * Implements the loopback fakes: form-body parsing, a push-channel service that answers by the
 * form's "method" field, and a statistics endpoint with scripted error codes. undo() reverses the
 * statistics body encoding so tests can read the JSON an upload carried.
 */
#include "tests/sdk/push/push_fakes.h"

#include <cctype>

#include "platform/security/base64.h"
#include "tests/support/compressed_body.h"

namespace pushtest {

namespace {

// Decodes %XX escapes and copies everything else as is. '+' is not turned into a space. A '%'
// without two hex digits after it stays literal, so "a%2Bb" gives "a+b" and "50%" stays "50%".
std::string percentDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// Splits on '&' and then on the first '='. A pair without '=' gets an empty value, so "a=1&b"
// gives (a,1) and (b,""). A trailing '&' adds no empty pair.
FormFields formFields(std::string_view body) {
  FormFields fields;
  while (!body.empty()) {
    const size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    const size_t eq = pair.find('=');
    fields.emplace_back(percentDecode(pair.substr(0, eq)),
                        eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1)));
    if (amp == std::string_view::npos) break;
    body.remove_prefix(amp + 1);
  }
  return fields;
}

// Returns the first match only. Repeated names after it are ignored.
std::optional<std::string> formField(const FormFields& fields, std::string_view name) {
  for (const auto& [key, value] : fields) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::string FakePushService::successReply(const std::string& channel) {
  // The channel is pasted into the JSON text without escaping.
  return R"({"request_id": 5150, "error_code": 0, "response_params": {"appid": "app7", "user_id": "u42", "channel_id": ")" +
         channel + R"("}})";
}

FakePushService::FakePushService(const qmtest::TlsIdentity& identity) : server_(identity) {
  server_.handle("POST", "*", [this](const qmtest::LoopbackRequest& request) {
    const std::string method = formField(formFields(request.body), "method").value_or("");
    std::string body;
    {
      // The lock keeps replies_ consistent between the request handler and setReply().
      std::lock_guard lock(mutex_);
      auto it = replies_.find(method);
      // A method with no scripted reply, including an absent "method" field, gets the default
      // success reply.
      body = it != replies_.end() ? it->second : successReply();
    }
    qmtest::LoopbackReply reply = qmtest::LoopbackReply::text(body);
    reply.headers = {{"Content-Type", "application/json"}};
    return reply;
  });
}

void FakePushService::setReply(const std::string& method, std::string body) {
  std::lock_guard lock(mutex_);
  replies_[method] = std::move(body);
}

// By default every upload is answered with error code 0.
FakePushLog::FakePushLog() { setCode(0); }

std::string FakePushLog::host() const { return "127.0.0.1:" + std::to_string(server_.port()); }

void FakePushLog::setReplies(std::vector<std::pair<int, bool>> codesAndHolds) {
  std::vector<qmtest::LoopbackReply> replies;
  for (const auto& [code, hold] : codesAndHolds) {
    // Each reply carries the code and a message "code N" built from it, for example {"error_code":
    // 1, "error_msg": "code 1"}.
    qmtest::LoopbackReply reply = qmtest::LoopbackReply::text(R"({"error_code": )" + std::to_string(code) +
                                                              R"(, "error_msg": "code )" + std::to_string(code) + "\"}");
    reply.hold = hold;
    replies.push_back(reply);
  }
  server_.replies("POST", "/pushlog", replies);
}

std::vector<std::string> FakePushLog::bodies() const {
  std::vector<std::string> out;
  for (const auto& request : server_.requests()) out.push_back(request.body);
  return out;
}

std::optional<std::string> FakePushLog::undo(std::string_view body) {
  constexpr std::string_view head = "stats=", tail = "&os=ios&pbVer=1.0";
  // The body must be "stats=" plus the payload plus the fixed os/pbVer suffix. Anything else is
  // not an upload.
  if (body.substr(0, head.size()) != head || body.size() < head.size() + tail.size() ||
      body.substr(body.size() - tail.size()) != tail) {
    return std::nullopt;
  }
  const std::string text = percentDecode(body.substr(head.size(), body.size() - head.size() - tail.size()));
  std::optional<ns::Data> stream = sec::base64::decodeSkippingUnknown(text);
  // The kit replaces the first two bytes of the gzip stream, so any other leading pair is
  // rejected. The gzip magic is then put back before gunzip.
  if (!stream || stream->size() < 2 || (*stream)[0] != 0x75 || (*stream)[1] != 0x7B) return std::nullopt;
  (*stream)[0] = 0x1F;
  (*stream)[1] = 0x8B;
  return qmtest::gunzip(ns::stringFromData(*stream));
}

}  // namespace pushtest
