// ns::URL: a parsed URL reference, and the percent-escaping helpers that go with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ns {

// An absolute or relative URL reference, parsed once and immutable afterwards.
//
// Construction validates the whole text: characters that may not appear in a URL (spaces,
// quotes, angle brackets, braces, non-ASCII bytes, control characters), a "%" not followed by
// two hexadecimal digits, a second "#", brackets outside an IPv6 host, and a port that is not a
// decimal number up to 65535 all make URLWithString give nullopt; nothing ever throws. Text from
// outside (redirect targets, links, other applications) must go through it.
// A value type: copy freely, share between threads.
class URL {
 public:
  static std::optional<URL> URLWithString(std::string_view text);
  // text resolved against base (a redirect's Location against the request's URL).
  static std::optional<URL> URLWithString(std::string_view text, const URL& base);
  // A "file" URL for an absolute path; the path is percent-escaped as needed.
  static URL fileURLWithPath(std::string_view path);

  // The whole reference as text (after resolution against a base).
  const std::string& absoluteString() const { return string_; }
  // The scheme as written ("http"), empty for a relative reference.
  const std::string& scheme() const { return scheme_; }
  // Everything after "scheme:" ("//host/path?query"), or the whole text without a scheme.
  std::string resourceSpecifier() const;
  // The host without brackets ("::1" for "[::1]"), nullopt when there is no authority.
  const std::optional<std::string>& host() const { return host_; }
  const std::optional<int>& port() const { return port_; }
  const std::optional<std::string>& user() const { return user_; }
  const std::optional<std::string>& password() const { return password_; }
  // The path with escapes replaced and a trailing "/" removed (except for "/" itself); "" when
  // there is none.
  std::string path() const;
  // The path exactly as written.
  const std::string& percentEncodedPath() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }
  std::string lastPathComponent() const;
  bool isFileURL() const;

  friend bool operator==(const URL& a, const URL& b) { return a.string_ == b.string_; }

 private:
  URL() = default;
  void recompose();

  std::string string_;
  std::string scheme_;
  bool hasAuthority_ = false;
  std::optional<std::string> user_;
  std::optional<std::string> password_;
  std::optional<std::string> host_;
  bool bracketedHost_ = false;
  std::optional<int> port_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Percent-escapes text's UTF-8 bytes as the platform's legacy escaper does: every character that
// may not appear in a URL is escaped, and so is every character listed in alsoEscape (for
// instance "!*'();:@&=+$,/?%#[]" for a query value). Upper-case hexadecimal.
std::string addingPercentEscapes(std::string_view text, std::string_view alsoEscape = {});
// Replaces every "%XX" escape by its byte. nullopt when an escape is malformed or the result is
// not valid UTF-8.
std::optional<std::string> replacingPercentEscapes(std::string_view text);

}  // namespace ns
