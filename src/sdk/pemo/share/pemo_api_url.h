// The share API's URL encoder and decoder. The encoder writes "scheme://host path?k=v&k=v" with
// nothing escaped (nothing in the kit calls it). The decoder takes a URL apart: scheme, host, the
// whole path, and the query items as written (no percent-decoding; a piece without "=" is
// skipped; a later key replaces an earlier one). Plain holders; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

class PemoApiURLEncoder {
 public:
  // none without a scheme.
  static std::optional<ns::URL> urlWithScheme(const std::optional<std::string>& scheme,
                                              const std::optional<std::string>& host,
                                              const std::optional<std::string>& path, const ns::Dictionary& queryItem);
};

class PemoApiURLDecoder : public ns::Object {
  NS_DECLARE_CLASS(PemoApiURLDecoder)
 public:
  // nullptr for no URL.
  static std::shared_ptr<PemoApiURLDecoder> decoderWithUrl(const std::optional<ns::URL>& url);

  const std::string& scheme() const { return scheme_; }
  const std::optional<std::string>& host() const { return host_; }
  const std::string& path() const { return path_; }
  const ns::Dictionary& queryItem() const { return queryItem_; }

 private:
  std::string scheme_;
  std::optional<std::string> host_;
  std::string path_;
  ns::Dictionary queryItem_;
};
