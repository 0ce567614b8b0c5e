// GRVHTTPResult: what an HTTP client completion receives.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/http_url_response.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"

// The request as sent, the server's response (none for an answer from the response cache) and the
// body as received or cached (none when nothing arrived).
//
// A plain value object: set once by the factory, then only read; safe to read from any thread.
// The computed views never fail loudly: a body that is not UTF-8 or not JSON gives nullopt / nil.
class GRVHTTPResult : public ns::Object {
  NS_DECLARE_CLASS(GRVHTTPResult)

 public:
  // The text encodings textUsingStringEncoding understands.
  enum class StringEncoding { UTF8, ASCII, ISOLatin1 };

  static std::shared_ptr<GRVHTTPResult> createHTTPResultWithRequest(std::optional<ns::URLRequest> request,
                                                                    std::optional<ns::HTTPURLResponse> response,
                                                                    std::optional<ns::Data> data);

  const std::optional<ns::URLRequest>& request() const { return request_; }
  const std::optional<ns::HTTPURLResponse>& response() const { return response_; }
  const std::optional<ns::Data>& data() const { return data_; }

  // data read as UTF-8; nullopt without data or when it is not valid UTF-8.
  std::optional<std::string> text() const { return textUsingStringEncoding(StringEncoding::UTF8); }
  // nullopt without data or when a byte does not belong to the encoding.
  std::optional<std::string> textUsingStringEncoding(StringEncoding encoding) const;
  // data parsed as JSON; nil without data or when it is not JSON.
  ns::Value JSONObj() const;
  // Nothing sets it.
  const std::optional<std::string>& mrpText() const { return mrpText_; }

 private:
  std::optional<ns::URLRequest> request_;
  std::optional<ns::HTTPURLResponse> response_;
  std::optional<ns::Data> data_;
  std::optional<std::string> mrpText_;
};
