// URLs, header fields, replies and cookies: the parsing that URL loading stands on.
#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/foundation/http_cookie.h"
#include "platform/foundation/http_url_response.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"

namespace {

using ns::URL;

TEST(URLTest, ComponentsOfAFullURL) {
  // The host keeps its case, while the path is decoded and loses its trailing slash.
  // percentEncodedPath keeps the slash and the escape, and resourceSpecifier is everything after
  // "http:".
  auto url = URL::URLWithString("http://user:pw@Example.com:8080/a/b%20c/?q=1&r=2#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme(), "http");
  EXPECT_EQ(url->host(), "Example.com");
  EXPECT_EQ(url->port(), 8080);
  EXPECT_EQ(url->user(), "user");
  EXPECT_EQ(url->password(), "pw");
  EXPECT_EQ(url->path(), "/a/b c");
  EXPECT_EQ(url->percentEncodedPath(), "/a/b%20c/");
  EXPECT_EQ(url->lastPathComponent(), "b c");
  EXPECT_EQ(url->query(), "q=1&r=2");
  EXPECT_EQ(url->fragment(), "frag");
  EXPECT_EQ(url->resourceSpecifier(), "//user:pw@Example.com:8080/a/b%20c/?q=1&r=2#frag");
  EXPECT_EQ(url->absoluteString(), "http://user:pw@Example.com:8080/a/b%20c/?q=1&r=2#frag");
}

TEST(URLTest, ShapesWithoutSomeParts) {
  struct Case {
    const char* text;
    const char* scheme;
    std::optional<std::string> host;
    std::optional<int> port;
    const char* path;
    std::optional<std::string> query;
  };
  const Case cases[] = {
      {"https://[::1]:443/x", "https", "::1", 443, "/x", std::nullopt},
      {"http://h", "http", "h", std::nullopt, "", std::nullopt},
      {"http://h/", "http", "h", std::nullopt, "/", std::nullopt},
      {"http://h:/p", "http", "h", std::nullopt, "/p", std::nullopt},
      {"http://h?x=1", "http", "h", std::nullopt, "", "x=1"},
      {"mailto:someone@example.com", "mailto", std::nullopt, std::nullopt, "someone@example.com", std::nullopt},
      {"foo/bar?x", "", std::nullopt, std::nullopt, "foo/bar", "x"},
      {"file:///tmp/a%20b", "file", "", std::nullopt, "/tmp/a b", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = URL::URLWithString(c.text);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->query(), c.query);
  }
}

TEST(URLTest, MalformedTextGivesNoURL) {
  // Refused: spaces, quotes, brackets, braces, backslash or control characters in the URL; bad or
  // cut-short percent escapes; ports that are not digits or are too large; a second "#"; raw
  // non-ASCII bytes; and IPv6 literals that are unclosed, empty, have two "::", an over-long
  // group, nine groups, a three-part dotted tail or a zone suffix.
  for (const char* text : {"", "http://a b/", "http://h/\"x\"", "http://h/%zz", "http://h/%4", "http://h:99999/",
                           "http://h:8a/", "http://h/#a#b", "http://h/\xE4\xB8\xAD", "http://[::1/", "http://h/[x]",
                           "http://h/{x}", "http://h/a\\b", "http://h/\n", "http://[]/", "http://h:123456/",
                           "http://[:]", "http://[0::0::0]/", "http://[12345::1]/", "http://[1:2:3:4:5:6:7:8:9]/",
                           "http://[::1.2.3]/", "http://[fe80::1%25eth0]/"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(URL::URLWithString(text));
  }
  // A full four-part dotted tail after "::ffff:" is accepted, unlike "::1.2.3" in the list above.
  EXPECT_EQ(URL::URLWithString("http://[::ffff:127.0.0.1]:8080/")->host(), "::ffff:127.0.0.1");
}

TEST(URLTest, RelativeReferencesResolveAgainstTheBase) {
  auto base = URL::URLWithString("http://a/b/c/d;p?q");
  ASSERT_TRUE(base);
  // Dot segments are removed, and ".." above the root stops at "/". ";x=1" is part of its segment,
  // so "g;x=1/.." removes it. "?y" keeps the base path, "#s" keeps the base query, and an empty
  // reference gives the base. An absolute reference ignores the base but still has its dot
  // segments removed.
  const std::pair<const char*, const char*> cases[] = {
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../../g", "http://a/g"},
      {"/./g/.", "http://a/g/"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"", "http://a/b/c/d;p?q"},
      {"https://other:81/x/../y", "https://other:81/y"},
  };
  for (const auto& [reference, expected] : cases) {
    SCOPED_TRACE(reference);
    auto url = URL::URLWithString(reference, *base);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), expected);
  }
  // Invalid reference text gives no URL even with a valid base.
  EXPECT_FALSE(URL::URLWithString("a b", *base));
  // A relative base that resolves to nothing gives no URL rather than an empty one.
  auto relative = URL::URLWithString("dir/");
  ASSERT_TRUE(relative);
  EXPECT_FALSE(URL::URLWithString("..", *relative));
  // An unbracketed host with a colon besides the port's is refused, not mis-split.
  EXPECT_FALSE(URL::URLWithString("ht://user:p:p://x/a"));
}

TEST(URLTest, PercentEscapesAsUTF8) {
  // The default escaping leaves "/", "?", "&" and "~" alone and escapes space and each byte of the
  // UTF-8 text. The second argument names further characters to escape, so "/", "?", "&", "=",
  // quotes and angle brackets are escaped too.
  EXPECT_EQ(ns::addingPercentEscapes("a b/\xE4\xB8\xAD?&~"), "a%20b/%E4%B8%AD?&~");
  EXPECT_EQ(ns::addingPercentEscapes("a b/\xE4\xB8\xAD?&=\"<>", "!*'();:@&=+$,/?%#[]"),
            "a%20b%2F%E4%B8%AD%3F%26%3D%22%3C%3E");
  EXPECT_EQ(ns::replacingPercentEscapes("%E4%B8%ADx%2f"), "\xE4\xB8\xADx/");
  // Decoding fails on malformed escapes and on "%FF", whose byte is not valid UTF-8 on its own.
  for (const char* bad : {"%zz", "%", "%4", "%FF"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ns::replacingPercentEscapes(bad));
  }
  // "#" is escaped so it stays part of the path instead of starting a fragment, and path() gives
  // back the unescaped text.
  auto file = URL::fileURLWithPath("/tmp/a b#c");
  EXPECT_EQ(file.absoluteString(), "file:///tmp/a%20b%23c");
  EXPECT_EQ(file.path(), "/tmp/a b#c");
  EXPECT_TRUE(file.isFileURL());
}

TEST(HTTPHeaderFieldsTest, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
  // set replaces the value but keeps the first spelling of the name. add joins values with ", ".
  // Both names differ only in case, so two fields remain.
  ns::HTTPHeaderFields fields;
  fields.set("Content-Type", "text/plain");
  fields.set("content-type", "text/html");
  fields.add("Accept", "a/b");
  fields.add("ACCEPT", "c/d");
  EXPECT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields.fields()[0].first, "Content-Type");
  EXPECT_EQ(fields.value("CONTENT-TYPE"), "text/html");
  EXPECT_EQ(fields.value("accept"), "a/b, c/d");
  fields.remove("content-TYPE");
  EXPECT_FALSE(fields.contains("Content-Type"));
  EXPECT_EQ(fields.value("Missing"), std::nullopt);
}

TEST(HTTPURLResponseTest, ContentTypeAndLengthAreReadLeniently) {
  const URL url = *URL::URLWithString("http://h/");
  struct Case {
    std::optional<std::string> contentType;
    std::optional<std::string> contentLength;
    std::string mime;
    std::optional<std::string> charset;
    int64_t length;
  };
  // Type and charset come back in lower case with quotes removed, and a trailing q=1 parameter is
  // ignored. Content-Length is trimmed of spaces. Text that is not a number, is negative or
  // overflows gives -1. A missing Content-Type gives an empty MIME type, and an empty charset
  // gives none.
  const Case cases[] = {
      {"Text/HTML; Charset=\"UTF-8\"", " 12 ", "text/html", "utf-8", 12},
      {"application/json;charset=gbk;q=1", "0", "application/json", "gbk", 0},
      {"text/plain; format=flowed", "abc", "text/plain", std::nullopt, -1},
      {std::nullopt, "-5", "", std::nullopt, -1},
      {"image/png; charset=", "99999999999999999999", "image/png", std::nullopt, -1},
  };
  for (const auto& c : cases) {
    ns::HTTPHeaderFields headers;
    if (c.contentType) headers.set("Content-Type", *c.contentType);
    if (c.contentLength) headers.set("Content-Length", *c.contentLength);
    ns::HTTPURLResponse response(url, 200, headers);
    SCOPED_TRACE(c.contentType.value_or("(none)"));
    EXPECT_EQ(response.MIMEType(), c.mime);
    EXPECT_EQ(response.textEncodingName(), c.charset);
    EXPECT_EQ(response.expectedContentLength(), c.length);
  }
}

TEST(URLRequestTest, BodyAndBodyStreamReplaceEachOther) {
  ns::URLRequest request(*URL::URLWithString("http://h/"));
  EXPECT_EQ(request.HTTPMethod(), "GET");
  EXPECT_EQ(request.timeoutInterval(), 60);
  // Setting either body form clears the other. Setting a header value to nullopt removes the
  // field, with the name matched regardless of case.
  request.setHTTPBody(ns::dataFromString("x"));
  request.setHTTPBodyStream(std::make_shared<ns::DataInputStream>(ns::dataFromString("y")));
  EXPECT_FALSE(request.HTTPBody());
  request.setHTTPBody(ns::dataFromString("z"));
  EXPECT_FALSE(request.HTTPBodyStream());
  request.setValue("1", "X-A");
  request.setValue(std::nullopt, "x-a");
  EXPECT_FALSE(request.valueForHTTPHeaderField("X-A"));
}

class HTTPCookieTest : public ::testing::Test {
 protected:
  // The clock is fixed, so Max-Age=60 expires at exactly 1700000060.
  ns::ScopedManualClock clock_{1700000000.0};
  const URL url_ = *URL::URLWithString("http://www.example.com/docs/page.html");
};

TEST_F(HTTPCookieTest, SetCookieAttributes) {
  struct Case {
    const char* text;
    const char* domain;
    const char* path;
    std::optional<double> expires;
    bool secure;
    bool httpOnly;
  };
  // By default the domain is the request host with no leading dot, and the path is the directory
  // of "/docs/page.html". A Domain attribute is lowercased and gets one leading dot. Max-Age of
  // zero or less gives expiry 0, and a Max-Age that is not a number is ignored. Max-Age wins over
  // the Expires after it. A Path not starting with "/" and empty or unknown attributes are
  // ignored.
  const Case cases[] = {
      {"a=1", "www.example.com", "/docs", std::nullopt, false, false},
      {"a=1; Domain=example.com; Path=/; Secure; HttpOnly", ".example.com", "/", std::nullopt, true, true},
      {"a=1; domain=.EXAMPLE.com; path=/docs/x", ".example.com", "/docs/x", std::nullopt, false, false},
      {"a=1; Domain=www.example.com", ".www.example.com", "/docs", std::nullopt, false, false},
      {"a=1; Max-Age=60", "www.example.com", "/docs", 1700000060.0, false, false},
      {"a=1; Max-Age=0", "www.example.com", "/docs", 0.0, false, false},
      {"a=1; Max-Age=-3", "www.example.com", "/docs", 0.0, false, false},
      {"a=1; Max-Age=soon", "www.example.com", "/docs", std::nullopt, false, false},
      {"a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT", "www.example.com", "/docs", 1623233894.0, false, false},
      {"a=1; Max-Age=60; Expires=Wed, 09 Jun 2021 10:18:14 GMT", "www.example.com", "/docs", 1700000060.0, false,
       false},
      {"a=1; Expires=garbage", "www.example.com", "/docs", std::nullopt, false, false},
      {"a=1; Path=relative", "www.example.com", "/docs", std::nullopt, false, false},
      {"a=1;;; ; Unknown=x", "www.example.com", "/docs", std::nullopt, false, false},
      // A repeated attribute counts as its last occurrence; an empty last Path is the default.
      {"a=1; Domain=other.com; Domain=example.com", ".example.com", "/docs", std::nullopt, false, false},
      {"a=1; Domain=example.com; Domain=", ".example.com", "/docs", std::nullopt, false, false},
      {"a=1; Path=/x; Path=/y", "www.example.com", "/y", std::nullopt, false, false},
      {"a=1; Path=/x; Path=", "www.example.com", "/docs", std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto cookie = ns::HTTPCookie::cookieWithSetCookieString(c.text, url_);
    ASSERT_TRUE(cookie);
    EXPECT_EQ(cookie->name(), "a");
    EXPECT_EQ(cookie->value(), "1");
    EXPECT_EQ(cookie->domain(), c.domain);
    EXPECT_EQ(cookie->path(), c.path);
    // Presence is compared first and the value only when both exist, so a missing date fails one
    // expectation instead of dereferencing nothing.
    EXPECT_EQ(cookie->expiresDate().has_value(), c.expires.has_value());
    if (c.expires && cookie->expiresDate()) {
      EXPECT_DOUBLE_EQ(cookie->expiresDate()->secondsSince1970, *c.expires);
    }
    EXPECT_EQ(cookie->isSecure(), c.secure);
    EXPECT_EQ(cookie->isHTTPOnly(), c.httpOnly);
  }
}

TEST_F(HTTPCookieTest, CookiesForOtherDomainsAndMalformedPairsAreRefused) {
  // Refused: a Domain that is not the host or a parent of it on a dot boundary ("ample.com" is
  // not), is only a top-level label or has ".."; a last Domain naming another site; a pair with no
  // "=" or no name; and empty text.
  for (const char* text : {"a=1; Domain=other.com", "a=1; Domain=ample.com", "a=1; Domain=com.example.www",
                           "a=1; Domain=com", "a=1; Domain=.com", "a=1; Domain=..example.com",
                           "a=1; Domain=example.com; Domain=other.com",
                           "noequals", "=v", " ; a=1", ""}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ns::HTTPCookie::cookieWithSetCookieString(text, url_));
  }
  // For an IP address host, a Domain equal to the address is kept without a leading dot, and a
  // trailing part of the address is refused. A relative URL has no host, so no cookie can be made
  // for it.
  const URL address = *URL::URLWithString("http://127.0.0.1:8080/");
  auto own = ns::HTTPCookie::cookieWithSetCookieString("a=1; Domain=127.0.0.1", address);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->domain(), "127.0.0.1");
  EXPECT_FALSE(ns::HTTPCookie::cookieWithSetCookieString("a=1; Domain=0.0.1", address));
  EXPECT_FALSE(ns::HTTPCookie::cookieWithSetCookieString("a=1", *URL::URLWithString("relative/path")));
}

TEST_F(HTTPCookieTest, JoinedSetCookieFieldsSplitOutsideExpiresDatesAndQuotedValues) {
  // Set-Cookie fields added in any case are joined, so splitting must skip the commas inside
  // Expires dates and inside the quoted value. "bad" has no "=" and is dropped, leaving 5 of the 6
  // cookies in their order.
  ns::HTTPHeaderFields headers;
  headers.add("Set-Cookie", "a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT; Path=/");
  headers.add("set-cookie", "b= two ");
  headers.add("Set-Cookie", "c=3; Expires=09-Jun-2021 10:18:14 GMT");
  headers.add("Set-Cookie", "d=4; expires=Wednesday, 09-Jun-21 10:18:14 GMT");
  headers.add("Set-Cookie", "bad");
  headers.add("Set-Cookie", "q=\"x,y\"; Path=/");
  headers.set("Other", "x=1");
  auto cookies = ns::HTTPCookie::cookiesWithResponseHeaderFields(headers, url_);
  ASSERT_EQ(cookies.size(), 5u);
  EXPECT_EQ(cookies[4].name(), "q");
  // Quotes stay in the value, and the spaces around " two " are trimmed.
  EXPECT_EQ(cookies[4].value(), "\"x,y\"");
  EXPECT_EQ(cookies[0].name(), "a");
  EXPECT_EQ(cookies[0].path(), "/");
  EXPECT_EQ(cookies[1].name(), "b");
  EXPECT_EQ(cookies[1].value(), "two");
  EXPECT_EQ(cookies[2].name(), "c");
  EXPECT_EQ(cookies[3].name(), "d");
  // The comma form, the dashed form and the two-digit-year form of the same instant all give one
  // time.
  for (size_t i : {0u, 2u, 3u}) {
    ASSERT_TRUE(cookies[i].expiresDate());
    EXPECT_DOUBLE_EQ(cookies[i].expiresDate()->secondsSince1970, 1623233894.0);
  }
}

TEST_F(HTTPCookieTest, CookieRequestFieldListsCookiesInOrder) {
  std::vector<ns::HTTPCookie> cookies{{"a", "1", "h", "/"}, {"b", "x y", "h", "/"}};
  auto fields = ns::HTTPCookie::requestHeaderFieldsWithCookies(cookies);
  // Pairs are written as name=value, joined by "; " in vector order, with the value left
  // unescaped. An empty list gives no Cookie field at all.
  EXPECT_EQ(fields.value("Cookie"), "a=1; b=x y");
  EXPECT_TRUE(ns::HTTPCookie::requestHeaderFieldsWithCookies({}).empty());
}

TEST(CookieDateTest, ReadsTheHTTPDateFormsAndRejectsImpossibleDays) {
  // The three accepted forms are the comma form, the dashed form with a two-digit year, and the
  // form with the year last. Refused: a leap day in a non-leap year, June 31, hour 25, year 1600,
  // a date with no time, and empty text.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"Wed, 09 Jun 2021 10:18:14 GMT", 1623233894.0},
      {"Wednesday, 09-Jun-21 10:18:14 GMT", 1623233894.0},
      {"Wed Jun  9 10:18:14 2021", 1623233894.0},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0.0},
      {"Sat, 29 Feb 2020 23:59:59 GMT", 1583020799.0},
      {"Mon, 29 Feb 2021 10:00:00 GMT", std::nullopt},
      {"Wed, 31 Jun 2021 10:00:00 GMT", std::nullopt},
      {"Wed, 09 Jun 2021 25:00:00 GMT", std::nullopt},
      {"Wed, 09 Jun 1600 10:00:00 GMT", std::nullopt},
      {"09 Jun 2021", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ns::parseCookieDate(text), expected);
  }
}

}  // namespace
