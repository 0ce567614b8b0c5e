// SayoSDK: the URL query functions and the two web-service calls.
#include <cctype>

#include "platform/foundation/url.h"
#include "src/sdk/sayo/sayo_internal.h"
#include "src/sdk/sayo/sayo_sdk.h"

namespace {

// The escape set of serialised URLs.
constexpr const char* kSerializeEscapes = "!*'();:@&=+$,/?%#[]";

// Position of the first occurrence of needle in text at or after from, ASCII case folded.
size_t findIgnoringCase(std::string_view text, std::string_view needle, size_t from) {
  if (needle.size() > text.size()) return std::string_view::npos;
  // Tries each start position from `from` on, comparing with tolower on unsigned bytes; an empty
  // needle matches at `from` itself.
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && std::tolower(static_cast<unsigned char>(text[i + k])) ==
                                    std::tolower(static_cast<unsigned char>(needle[k])))
      ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<std::string> SayoSDK::queryValueWithName(std::string_view name, std::string_view url) {
  std::string key(name);
  // The name is matched with its '=', so "id" and "id=" look up the same key, and "id" never
  // matches inside "idx=1".
  if (key.empty() || key.back() != '=') key += '=';
  // A match inside a longer name ("xid=" for "id=") is not the parameter: look on for one that
  // starts the text or follows a separator.
  size_t at = findIgnoringCase(url, key, 0);
  // A match at position 0 is taken as is. Example: in "xid=1&id=2" the hit at 1 follows 'x' and is
  // skipped, the hit at 6 follows '&' and is kept, giving "2".
  while (at != std::string_view::npos && at != 0) {
    const char before = url[at - 1];
    if (before == '?' || before == '&' || before == '#') break;
    at = findIgnoringCase(url, key, at + 1);
  }
  if (at == std::string_view::npos) return std::nullopt;
  const size_t start = at + key.size();
  // The value runs to the next '&' or '#', or to the end; the decoder's optional result is
  // returned unchanged.
  const size_t end = url.find_first_of("&#", start);
  return ns::replacingPercentEscapes(url.substr(start, end == std::string_view::npos ? url.size() - start : end - start));
}

std::string SayoSDK::serializeURLString(std::string_view base, const ns::Dictionary& params) {
  // The pairs go before any fragment: base "a#f" gives "a?" + pairs + "#f", and base "a?x=1" gives
  // "a?x=1&" + pairs.
  const size_t hash = base.find('#');
  const std::string_view address = base.substr(0, hash);
  std::string url(address);
  url += sayo_internal::hasQuery(address) ? "&" : "?";
  url += sayo_internal::queryPairs(params, kSerializeEscapes);
  if (hash != std::string_view::npos) url += base.substr(hash);
  return url;
}

ns::Dictionary SayoSDK::queryDictionaryOfURLQuery(std::string_view query) {
  ns::Dictionary pairs;
  size_t position = 0;
  while (position < query.size()) {
    // Pieces are split on '&' or ';', and runs of separators are skipped, so "a=1;;b=2" yields the
    // pieces a=1 and b=2.
    const size_t start = query.find_first_not_of("&;", position);
    if (start == std::string_view::npos) break;
    size_t end = query.find_first_of("&;", start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view piece = query.substr(start, end - start);
    position = end;
    const size_t equals = piece.find('=');
    // A piece with no '=' or with more than one is dropped: in "c&d=e=f&g=h" only g=h is kept.
    if (equals == std::string_view::npos || piece.find('=', equals + 1) != std::string_view::npos) continue;
    auto key = ns::replacingPercentEscapes(piece.substr(0, equals));
    auto value = ns::replacingPercentEscapes(piece.substr(equals + 1));
    // A pair whose key or value fails to decode is dropped as well.
    if (key && value) pairs.set(std::move(*key), std::move(*value));
  }
  return pairs;
}

void SayoSDK::logOutWithToken(const std::optional<std::string>& token,
                              const std::weak_ptr<SYHttpRequestDelegate>& delegate, const std::string& tag) {
  // Revokes the token with a GET to the api host, sending no parameters.
  SYHttpRequest::requestWithAccessToken(token, hosts().api + "/oauth2/revokeoauth2", "GET", {}, delegate, tag);
}

void SayoSDK::inviteFriend(const std::string& data, const std::string& uid, const std::optional<std::string>& token,
                           const std::weak_ptr<SYHttpRequestDelegate>& delegate, const std::string& tag) {
  // Sends uid and data as a POST to the mobile api host, with the same token, delegate and tag
  // handling as logOutWithToken.
  SYHttpRequest::requestWithAccessToken(token, hosts().mobileApi + "/2/messages/invite.json", "POST",
                                        ns::Dictionary{{"uid", uid}, {"data", data}}, delegate, tag);
}
