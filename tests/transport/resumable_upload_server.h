// A resumable-upload server on the loopback server: /upload answers with an upload location;
// PUTs to it carry "Content-Range" chunks, answered 308 with the held "Range" until the upload is
// whole, then 200 with "stored <n>". Tests can script the next PUT replies to inject 308s and
// failures.
#pragma once

#include <charconv>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/loopback_server.h"

namespace uploadtest {

class ResumableUploadServer {
 public:
  // A scripted PUT reply; it may also set what the server holds (bytes kept from the front).
  struct Scripted {
    qmtest::LoopbackReply reply;
    std::optional<size_t> holdAfter;
  };

  ResumableUploadServer() {
    server_.handle("*", "/upload", [this](const qmtest::LoopbackRequest& r) { return start(r); });
    server_.handle("PUT", "/session", [this](const qmtest::LoopbackRequest& r) { return put(r); });
  }

  // The handlers touch the members declared after the server: stop its threads before those go.
  ~ResumableUploadServer() { server_.stop(); }

  qmtest::LoopbackServer& server() { return server_; }
  std::string uploadURL() const { return server_.url("/upload"); }
  std::string sessionURL() const { return server_.url("/session"); }

  // The first request's reply, when it should not be the usual 200 with a location.
  void setStartReply(qmtest::LoopbackReply reply) {
    std::lock_guard lock(mutex_);
    startReply_ = std::move(reply);
  }
  void script(Scripted next) {
    std::lock_guard lock(mutex_);
    scripted_.push_back(std::move(next));
  }
  // The "Content-Range" of every PUT in order.
  std::vector<std::string> ranges() const {
    std::lock_guard lock(mutex_);
    return ranges_;
  }
  std::vector<size_t> bodySizes() const {
    std::lock_guard lock(mutex_);
    return bodySizes_;
  }
  std::string held() const {
    std::lock_guard lock(mutex_);
    return held_;
  }
  void setHeld(std::string bytes) {
    std::lock_guard lock(mutex_);
    held_ = std::move(bytes);
  }

 private:
  static std::optional<uint64_t> number(std::string_view text) {
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
  }

  qmtest::LoopbackReply start(const qmtest::LoopbackRequest&) {
    std::lock_guard lock(mutex_);
    if (startReply_) return *startReply_;
    qmtest::LoopbackReply reply = qmtest::LoopbackReply::text("");
    reply.headers.push_back({"Location", server_.url("/session")});
    return reply;
  }

  qmtest::LoopbackReply incomplete() const {
    qmtest::LoopbackReply reply;
    reply.status = 308;
    if (!held_.empty()) reply.headers.push_back({"Range", "bytes=0-" + std::to_string(held_.size() - 1)});
    return reply;
  }

  qmtest::LoopbackReply put(const qmtest::LoopbackRequest& r) {
    std::lock_guard lock(mutex_);
    const std::string range = r.header("Content-Range").value_or("");
    ranges_.push_back(range);
    bodySizes_.push_back(r.body.size());
    if (!scripted_.empty()) {
      Scripted next = std::move(scripted_.front());
      scripted_.pop_front();
      if (next.holdAfter) {
        std::string bytes = held_ + r.body;
        held_ = bytes.substr(0, std::min(*next.holdAfter, bytes.size()));
      }
      return next.reply;
    }
    // "bytes */<total>" asks; "bytes <first>-<last>/<total>" sends.
    static constexpr std::string_view kPrefix = "bytes ";
    if (range.compare(0, kPrefix.size(), kPrefix) != 0) return qmtest::LoopbackReply::text("bad range", 400);
    std::string_view rest = std::string_view(range).substr(kPrefix.size());
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return qmtest::LoopbackReply::text("bad range", 400);
    auto total = number(rest.substr(slash + 1));
    if (!total) return qmtest::LoopbackReply::text("bad range", 400);
    if (rest.substr(0, slash) != "*") {
      const std::string_view span = rest.substr(0, slash);
      const size_t dash = span.find('-');
      auto first = number(span.substr(0, dash));
      auto last = dash == std::string_view::npos ? std::nullopt : number(span.substr(dash + 1));
      if (!first || !last || *first != held_.size() || *last + 1 - *first != r.body.size()) {
        return qmtest::LoopbackReply::text("range does not follow", 400);
      }
      held_ += r.body;
    }
    if (held_.size() == *total) return qmtest::LoopbackReply::text("stored " + std::to_string(held_.size()));
    return incomplete();
  }

  qmtest::LoopbackServer server_;
  mutable std::mutex mutex_;
  std::optional<qmtest::LoopbackReply> startReply_;
  std::deque<Scripted> scripted_;
  std::vector<std::string> ranges_;
  std::vector<size_t> bodySizes_;
  std::string held_;
};

}  // namespace uploadtest
