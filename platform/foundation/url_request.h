// ns::URLRequest and the pieces it is made of: header fields and body streams.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/error.h"
#include "platform/foundation/url.h"

namespace ns {

// HTTP header fields in the order they were first set; names compare without case, and a name
// keeps the spelling it was first set with. A value type.
class HTTPHeaderFields {
 public:
  using Field = std::pair<std::string, std::string>;

  HTTPHeaderFields() = default;
  HTTPHeaderFields(std::initializer_list<Field> fields);

  // The value of name, nullopt when absent.
  std::optional<std::string> value(std::string_view name) const;
  bool contains(std::string_view name) const { return indexOf(name) != kNone; }
  // Replaces the value of name, or appends the field.
  void set(std::string_view name, std::string value);
  // Appends value to an existing field as ", value" (how repeated fields combine), or sets it.
  void add(std::string_view name, std::string value);
  void remove(std::string_view name);

  const std::vector<Field>& fields() const { return fields_; }
  size_t size() const { return fields_.size(); }
  bool empty() const { return fields_.empty(); }
  auto begin() const { return fields_.begin(); }
  auto end() const { return fields_.end(); }

  friend bool operator==(const HTTPHeaderFields&, const HTTPHeaderFields&) = default;

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  size_t indexOf(std::string_view name) const;
  std::vector<Field> fields_;
};

// Whether two header names are the same name (ASCII case folded).
bool headerNameEquals(std::string_view a, std::string_view b);

// Where a stream is in its life.
enum class StreamStatus { NotOpen = 0, Opening, Open, Reading, Writing, AtEnd, Closed, Error };

// What a stream tells its delegate.
enum class StreamEvent {
  None = 0,
  OpenCompleted = 1,
  HasBytesAvailable = 2,
  HasSpaceAvailable = 4,
  ErrorOccurred = 8,
  EndEncountered = 16,
};

class InputStream;

// Told of a stream's events, on the thread that drives the stream.
class StreamDelegate {
 public:
  virtual ~StreamDelegate() = default;
  virtual void streamHandleEvent(InputStream& stream, StreamEvent event) = 0;
};

// A source of body bytes read from the front, the upload side of a request.
//
// The base keeps the status (not open, open, at end, closed) and a delegate that is not owned:
// whoever sets one clears it before the delegate goes away. open() reports OpenCompleted, a read
// that finds nothing left reports EndEncountered.
// Threads: a stream handed to a URL connection is opened, read and closed on the connection's
// network thread and must not be touched elsewhere until the connection ends. A stream is read
// once; a request that must be sent again (a redirect keeping its body, an answered challenge)
// cannot reuse it.
class InputStream {
 public:
  virtual ~InputStream() = default;
  virtual void open();
  virtual void close();
  // Copies up to maxLength bytes into buffer: the count, 0 at the end, -1 on failure.
  virtual int64_t read(uint8_t* buffer, size_t maxLength) = 0;
  // Why the last read failed, when it did.
  virtual ErrorPtr streamError() const { return nullptr; }
  virtual StreamStatus streamStatus() const { return status_; }
  virtual bool hasBytesAvailable() const { return status_ != StreamStatus::AtEnd; }
  virtual StreamDelegate* delegate() const { return delegate_; }
  virtual void setDelegate(StreamDelegate* delegate) { delegate_ = delegate; }

 protected:
  void setStreamStatus(StreamStatus status) { status_ = status; }
  // Hands event to the delegate, when there is one.
  void notify(StreamEvent event);
  // For read(): a read of n bytes (0 at the end) moves the status and reports the end once.
  int64_t noteRead(int64_t n);

 private:
  StreamStatus status_ = StreamStatus::NotOpen;
  StreamDelegate* delegate_ = nullptr;
};

// An input stream over bytes in memory.
class DataInputStream : public InputStream {
 public:
  explicit DataInputStream(Data data) : data_(std::move(data)) {}
  int64_t read(uint8_t* buffer, size_t maxLength) override;
  bool hasBytesAvailable() const override { return offset_ < data_.size(); }

 private:
  Data data_;
  size_t offset_ = 0;
};

// One HTTP request: URL, method, header fields, body (bytes or a stream), time-out and cache
// policy. A value type: the mutable request and its copies are plain copies (a stream body is
// shared between copies, and only one of them can be sent).
class URLRequest {
 public:
  enum class CachePolicy {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
  };
  static constexpr double kDefaultTimeoutInterval = 60;
  // Well above any reply or picture the application fetches, far below what a compressed body can
  // claim to inflate to.
  static constexpr int64_t kDefaultMaximumResponseSize = int64_t{32} << 20;

  explicit URLRequest(URL url, CachePolicy cachePolicy = CachePolicy::UseProtocolCachePolicy,
                      double timeoutInterval = kDefaultTimeoutInterval)
      : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval) {}

  const URL& url() const { return url_; }
  void setURL(URL url) { url_ = std::move(url); }
  // "GET" unless set.
  const std::string& HTTPMethod() const { return method_; }
  void setHTTPMethod(std::string method) { method_ = method.empty() ? "GET" : std::move(method); }
  CachePolicy cachePolicy() const { return cachePolicy_; }
  void setCachePolicy(CachePolicy policy) { cachePolicy_ = policy; }
  // Seconds the connection may go without progress before it fails with the time-out error.
  double timeoutInterval() const { return timeoutInterval_; }
  void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

  // Bytes of reply body, after content decoding, that a load accepts; beyond them it fails with
  // kURLErrorDataLengthExceedsMaximum. At most 0 counts as the default.
  int64_t maximumResponseSize() const { return maximumResponseSize_; }
  void setMaximumResponseSize(int64_t bytes) { maximumResponseSize_ = bytes > 0 ? bytes : kDefaultMaximumResponseSize; }

  const HTTPHeaderFields& allHTTPHeaderFields() const { return headers_; }
  void setAllHTTPHeaderFields(HTTPHeaderFields fields) { headers_ = std::move(fields); }
  std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const { return headers_.value(field); }
  // An empty optional removes the field.
  void setValue(std::optional<std::string> value, std::string_view field);
  void addValue(std::string value, std::string_view field) { headers_.add(field, std::move(value)); }

  // Setting a body drops a body stream, and the other way round.
  const std::optional<Data>& HTTPBody() const { return body_; }
  void setHTTPBody(std::optional<Data> body);
  const std::shared_ptr<InputStream>& HTTPBodyStream() const { return bodyStream_; }
  void setHTTPBodyStream(std::shared_ptr<InputStream> stream);

  // Whether the loading system should add and store cookies itself. Kept for callers that choose
  // a cookie policy; the connection never handles cookies, whatever this says.
  bool HTTPShouldHandleCookies() const { return shouldHandleCookies_; }
  void setHTTPShouldHandleCookies(bool handle) { shouldHandleCookies_ = handle; }

 private:
  URL url_;
  CachePolicy cachePolicy_;
  double timeoutInterval_;
  int64_t maximumResponseSize_ = kDefaultMaximumResponseSize;
  std::string method_ = "GET";
  HTTPHeaderFields headers_;
  std::optional<Data> body_;
  std::shared_ptr<InputStream> bodyStream_;
  bool shouldHandleCookies_ = true;
};

}  // namespace ns
