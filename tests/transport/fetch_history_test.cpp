// The cookie jar, the ETag cache and the fetch history, without a network.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "platform/foundation/clock.h"
#include "src/transport/grv_cookie_storage.h"
#include "src/transport/grv_http_fetch_history.h"
#include "src/transport/grv_url_cache.h"

namespace {

using ns::HTTPCookie;

// Dereferences the parse result without checking it, so every URL text given to these helpers must
// parse.
ns::URL url(std::string_view text) { return *ns::URL::URLWithString(text); }
ns::URLRequest request(std::string_view text) { return ns::URLRequest(url(text)); }

// Builds a cookie straight from its parts, as code would, rather than from a Set-Cookie line; the
// path defaults to "/" and the value to "v".
HTTPCookie cookie(std::string name, std::string domain, std::string path = "/", std::string value = "v") {
  return HTTPCookie(std::move(name), std::move(value), std::move(domain), std::move(path));
}

// Reduces cookies to their names, so one expectation can compare both the contents of a jar and
// their order.
std::vector<std::string> names(const std::vector<HTTPCookie>& cookies) {
  std::vector<std::string> out;
  for (const auto& c : cookies) out.push_back(c.name());
  return out;
}

// Each test starts with the clock held at a fixed second, and time moves only through
// clock_->advance; expiry and use order are driven that way.
class CookieJarTest : public ::testing::Test {
 protected:
  ns::ScopedManualClock clock_{1700000000};
  GRVCookieStorage jar_;
};

TEST_F(CookieJarTest, DomainsMatchOnLabelBoundaries) {
  struct Case {
    const char* domain;
    const char* url;
    bool sent;
  };
  // A leading dot lets a cookie reach the domain and its subdomains, cut on label boundaries, so
  // ".example.com" reaches a.b.example.com but not badexample.com. Case is ignored on both sides.
  // Addresses match only as a whole, so a dotted tail such as ".0.0.1" never reaches 127.0.0.1.
  const Case cases[] = {
      {".example.com", "http://example.com/", true},
      {".example.com", "http://www.example.com/", true},
      {".example.com", "http://a.b.example.com/", true},
      {".example.com", "http://badexample.com/", false},
      {"example.com", "http://example.com/", true},
      {"example.com", "http://www.example.com/", false},  // host-only: never to a subdomain
      {"example.com", "http://badexample.com/", false},
      {"example.com", "http://example.com.evil.org/", false},
      {"www.example.com", "http://example.com/", false},
      {"EXAMPLE.com", "http://Example.COM/", true},
      {".EXAMPLE.com", "http://WWW.example.COM/", true},
      {"localhost", "http://localhost/", true},
      {"localhost.local", "http://localhost/", true},
      {".localhost", "http://localhost/", false},
      {"127.0.0.1", "http://127.0.0.1:8080/", true},
      {"0.0.1", "http://127.0.0.1/", false},
      {".0.0.1", "http://127.0.0.1/", false},
      {"::1", "http://[::1]/", true},
  };
  for (const Case& c : cases) {
    // A fresh jar per case keeps one case's cookie from answering another.
    GRVCookieStorage jar;
    jar.setCookies({cookie("a", c.domain)});
    EXPECT_EQ(jar.cookiesForURL(url(c.url)).size(), c.sent ? 1u : 0u) << c.domain << " -> " << c.url;
  }
}

TEST_F(CookieJarTest, PathsMatchOnSlashBoundariesAndSecureCookiesNeedHTTPS) {
  struct Case {
    const char* path;
    bool secure;
    const char* url;
    bool sent;
  };
  // A cookie path matches when it equals the request path or ends at a slash boundary of it: "/a"
  // reaches "/a/b" but not "/ab", and a longer cookie path never reaches a shorter request path. A
  // URL with no path counts as "/".
  const Case cases[] = {
      {"/", false, "http://h.com", true},
      {"/", false, "http://h.com/any/where", true},
      {"/a", false, "http://h.com/a", true},
      {"/a", false, "http://h.com/a/b", true},
      {"/a", false, "http://h.com/ab", false},
      {"/a", false, "http://h.com/", false},
      {"/a/", false, "http://h.com/a/b", true},
      {"/a/", false, "http://h.com/a/", true},
      {"/a/b", false, "http://h.com/a", false},
      {"/", true, "http://h.com/", false},
      {"/", true, "https://h.com/", true},
      {"/", true, "HTTPS://h.com/", false},  // the scheme must be exactly "https"
  };
  for (const Case& c : cases) {
    GRVCookieStorage jar;
    HTTPCookie k = cookie("a", "h.com", c.path);
    k.setSecure(c.secure);
    jar.setCookies({k});
    EXPECT_EQ(jar.cookiesForURL(url(c.url)).size(), c.sent ? 1u : 0u) << c.path << " -> " << c.url;
  }
}

TEST_F(CookieJarTest, StoringReplacesByNameDomainAndPathAndSkipsIncompleteCookies) {
  // Identity is name, domain and path, so "a" at "/" and "a" at "/x" are two separate cookies.
  jar_.setCookies({cookie("a", ".h.com", "/", "1"), cookie("b", ".h.com"), cookie("a", ".h.com", "/x", "2")});
  // This batch replaces "a" at "/" with value "3" and skips the cookies with an empty name, domain
  // or path, so the jar still holds three cookies.
  jar_.setCookies({cookie("a", ".h.com", "/", "3"), cookie("", ".h.com"), cookie("c", ""), cookie("d", ".h.com", "")});
  EXPECT_EQ(names(jar_.cookies()), (std::vector<std::string>{"b", "a", "a"}));
  EXPECT_EQ(jar_.cookies()[2].value(), "3");  // replaced ones move to the end
  // Lookup by twin matches on name, domain and path only.
  EXPECT_EQ(jar_.cookieMatchingCookie(cookie("a", ".h.com", "/x"))->value(), "2");
  EXPECT_FALSE(jar_.cookieMatchingCookie(cookie("a", ".other.com", "/x")));

  // Lookup keeps jar order.
  EXPECT_EQ(names(jar_.cookiesForURL(url("http://h.com/x/y"))), (std::vector<std::string>{"b", "a", "a"}));

  // Deleting also matches only the identity, so the differing value still removes the "/x" cookie.
  jar_.deleteCookie(cookie("a", ".h.com", "/x", "whatever"));
  EXPECT_EQ(names(jar_.cookies()), (std::vector<std::string>{"b", "a"}));
  jar_.removeAllCookies();
  EXPECT_TRUE(jar_.cookiesForURL(url("http://h.com/")).empty());
}

// Storing a cookie whose expiry has passed removes its stored twin, and the expired cookie itself
// is never kept.
TEST_F(CookieJarTest, ExpiredCookiesDeleteTheirTwinAndLapseWithTheClock) {
  HTTPCookie lasting = cookie("a", "h.com");
  lasting.setExpiresDate(ns::Date{clock_->now() + 100});
  HTTPCookie session = cookie("s", "h.com");
  jar_.setCookies({lasting, session});
  ASSERT_EQ(jar_.cookies().size(), 2u);

  HTTPCookie expired = cookie("s", "h.com");
  expired.setExpiresDate(ns::Date{clock_->now() - 1});
  jar_.setCookies({expired});
  EXPECT_EQ(names(jar_.cookies()), (std::vector<std::string>{"a"}));

  // The lasting cookie expires 100 s after the start. At 99 s it is still sent. At exactly 100 s
  // it counts as expired, so it is neither sent nor listed.
  clock_->advance(99);
  EXPECT_EQ(jar_.cookiesForURL(url("http://h.com/")).size(), 1u);
  clock_->advance(1);
  EXPECT_TRUE(jar_.cookiesForURL(url("http://h.com/")).empty());
  EXPECT_TRUE(jar_.cookies().empty());
}

TEST_F(CookieJarTest, AHostOnlyCookieFromAReplyStaysOnItsHost) {
  const ns::HTTPHeaderFields headers{{"Set-Cookie", "own=1, shared=2; Domain=example.com"}};
  jar_.setCookies(HTTPCookie::cookiesWithResponseHeaderFields(headers, url("http://example.com/")));
  EXPECT_EQ(names(jar_.cookiesForURL(url("http://example.com/"))), (std::vector<std::string>{"own", "shared"}));
  EXPECT_EQ(names(jar_.cookiesForURL(url("http://www.example.com/"))), (std::vector<std::string>{"shared"}));
}

TEST_F(CookieJarTest, TheJarKeepsItsBoundsDroppingTheLeastRecentlyUsed) {
  // A server that sets 800 cookies gets 50 back, not an 85 KB Cookie header.
  ns::HTTPHeaderFields flood;
  // Each cookie has a 90-byte value. Only the 50 most recently stored, c750 to c799, survive, and
  // "early", stored first, is dropped along with c0 to c749.
  for (int i = 0; i < 800; ++i)
    flood.add("Set-Cookie", "c" + std::to_string(i) + "=" + std::string(90, 'v') + "; Path=/");
  const ns::URL site = url("http://flood.example.com/");
  jar_.setCookies({cookie("early", "flood.example.com")});
  jar_.setCookies(HTTPCookie::cookiesWithResponseHeaderFields(flood, site));
  auto sent = jar_.cookiesForURL(site);
  EXPECT_EQ(sent.size(), GRVCookieStorage::kMaximumCookiesPerDomain);
  EXPECT_LT(HTTPCookie::requestHeaderFieldsWithCookies(sent).value("Cookie")->size(), 8192u);
  EXPECT_EQ(sent.back().name(), "c799");
  EXPECT_EQ(sent.front().name(), "c750");

  // Sending a cookie counts as a use: the one just sent outlives one stored later but never sent.
  jar_.setCookies({cookie("kept", "other.com")});
  // "kept" is stored first, then 49 more cookies with distinct paths fill other.com to its bound
  // of 50. The lookup of "/" matches only "kept" and counts as its use. So when "newest" makes 51,
  // the least recently used cookie is new0, not kept.
  for (int i = 0; i < 49; ++i) jar_.setCookies({cookie("new" + std::to_string(i), "other.com", "/only/" + std::to_string(i))});
  EXPECT_EQ(jar_.cookiesForURL(url("http://other.com/")).size(), 1u);
  jar_.setCookies({cookie("newest", "other.com", "/only/newest")});
  auto other = names(jar_.cookies());
  EXPECT_NE(std::find(other.begin(), other.end(), "kept"), other.end());
  EXPECT_EQ(std::find(other.begin(), other.end(), "new0"), other.end());

  // One cookie over 4096 bytes is not stored; one of exactly 4096 is.
  const std::string domain = "big.com";
  // Size counts name, value, domain and path. With the 7-byte "big.com" this value is 4088 bytes,
  // giving 1 + 4088 + 7 + 1 = 4097, one byte over. The next cookie's 4087-byte value makes exactly
  // 4096 and is stored.
  jar_.setCookies({cookie("a", domain, "/", std::string(4096 - 1 - domain.size() - 1 + 1, 'x'))});
  jar_.setCookies({cookie("b", domain, "/", std::string(4096 - 1 - domain.size() - 1, 'x'))});
  EXPECT_EQ(names(jar_.cookiesForURL(url("http://big.com/"))), (std::vector<std::string>{"b"}));

  // 3000 cookies in all, over many domains.
  GRVCookieStorage jar;
  // 61 domains of 50 cookies make 3050. The overall bound drops the least recently used, which are
  // d0's, while the newest domain stays whole.
  for (int d = 0; d < 61; ++d)
    for (int i = 0; i < 50; ++i) jar.setCookies({cookie("c" + std::to_string(i), "d" + std::to_string(d) + ".com")});
  EXPECT_EQ(jar.cookies().size(), GRVCookieStorage::kMaximumCookies);
  EXPECT_TRUE(jar.cookiesForURL(url("http://d0.com/")).empty());
  EXPECT_EQ(jar.cookiesForURL(url("http://d60.com/")).size(), 50u);
}

// RFC 6265 asks a jar to keep 4096 bytes of name, value and attributes: what the server sent is
// what counts, not a default domain or path the jar fills in.
TEST_F(CookieJarTest, TheSizeLimitCountsWhatTheSetCookieFieldCarried) {
  const ns::URL page = url("http://www.example.com/a/long/path/to/the/page");
  // Builds a Set-Cookie line whose name and value together take nameAndValue bytes: the name "n"
  // plus nameAndValue - 1 value bytes, followed by any attribute text.
  auto line = [](size_t nameAndValue, const std::string& attributes = "") {
    return "n=" + std::string(nameAndValue - 1, 'v') + attributes;
  };
  // Only the attribute values the server sent add to the count. "Path=/" adds 1, so 4095 + 1 fits,
  // while "/a" adds 2 and overflows. "Domain=example.com" adds 11, so 4085 + 11 = 4096 fits and
  // 4086 does not. The last case, at 4095, must still fit despite its nonsense path, flags and
  // Max-Age.
  struct Case {
    std::string line;
    bool stored;
  } cases[] = {
      {line(4095), true},
      {line(4096), true},
      {line(4097), false},
      {line(4095, "; Path=/"), true},
      {line(4095, "; Path=/a"), false},
      {line(4084, "; Domain=example.com"), true},
      {line(4085, "; Domain=example.com"), true},
      {line(4086, "; Domain=example.com"), false},
      {line(4095, "; Path=nonsense; Secure; HttpOnly; Max-Age=60"), true},
  };
  for (const Case& c : cases) {
    GRVCookieStorage jar;
    // Parsing against a page URL lets the cookie take that page's host and default path when the
    // line names none. Each case must parse for its size check to mean anything.
    auto parsed = HTTPCookie::cookieWithSetCookieString(c.line, page);
    ASSERT_TRUE(parsed) << c.line.size();
    jar.setCookies({*parsed});
    EXPECT_EQ(jar.cookies().size(), c.stored ? 1u : 0u) << c.line.size() << ": ..." << c.line.substr(c.line.size() - 24);
  }

  // A cookie changed in code is counted as one made in code: with its domain and path.
  auto changed = *HTTPCookie::cookieWithSetCookieString(line(4095), page);
  // Setting even the same value makes this a cookie changed in code, so sizeAsSent is cleared. The
  // jar-filled host and default path then push the 4095 bytes past 4096.
  changed.setValue(changed.value());
  EXPECT_FALSE(changed.sizeAsSent());
  jar_.setCookies({changed});
  EXPECT_TRUE(jar_.cookies().empty());
}

// The jar keeps its cookies in indexes; a plain list that scans everything is the reference it
// must agree with, cookie for cookie and in the same order, through a long random run that fills
// domains past their bound (the jar's own bound is TheJarKeepsItsBounds's).
TEST_F(CookieJarTest, IndexedJarAgreesWithAScanOfEveryCookie) {
  // A plain-list model of the jar's rules. Identity is name, domain and path, and a cookie expires
  // at or before now. The bound is 50 per domain, ignoring a leading dot, and 3000 overall.
  // Eviction takes the least recently used, where storing and each lookup match count as a use.
  struct Reference {
    struct Kept {
      HTTPCookie cookie;
      // The value of the shared uses counter at the cookie's last store or match; the smallest
      // value is evicted first.
      uint64_t use;
      // The domain without its leading dot, so "h.com" and ".h.com" cookies share one per-domain
      // bound.
      std::string limit;
    };
    std::vector<Kept> kept;
    uint64_t uses = 0;
    static bool same(const HTTPCookie& a, const HTTPCookie& b) {
      return a.name() == b.name() && a.domain() == b.domain() && a.path() == b.path();
    }
    static bool expired(const HTTPCookie& c, double now) {
      return c.expiresDate() && c.expiresDate()->secondsSince1970 <= now;
    }
    void purge(double now) {
      std::erase_if(kept, [&](const Kept& k) { return expired(k.cookie, now); });
    }
    // Erases, among the cookies that counts selects, the one with the lowest use.
    void evict(const std::function<bool(const Kept&)>& counts) {
      auto oldest = kept.end();
      for (auto it = kept.begin(); it != kept.end(); ++it)
        if (counts(*it) && (oldest == kept.end() || it->use < oldest->use)) oldest = it;
      kept.erase(oldest);
    }
    // Expired cookies go first. The twin is removed even when the new cookie is already expired,
    // which is how an expired cookie deletes. Then the domain bound and the overall bound are
    // enforced on the list that includes the newcomer.
    void store(const HTTPCookie& c, double now) {
      purge(now);
      std::erase_if(kept, [&](const Kept& k) { return same(k.cookie, c); });
      if (expired(c, now)) return;
      std::string limit = c.domain();
      if (limit.front() == '.') limit.erase(limit.begin());
      kept.push_back({c, ++uses, limit});
      auto inDomain = [&](const Kept& k) { return k.limit == limit; };
      while (std::count_if(kept.begin(), kept.end(), inDomain) > 50) evict(inDomain);
      while (kept.size() > 3000) evict([](const Kept&) { return true; });
    }
    // Cookies are for "/" or "/a", requests for "/" or "/a/b".
    std::vector<HTTPCookie> lookUp(const std::string& host, const std::string& path, double now) {
      // Cookie paths are only "/" or "/a" and request paths only "/" or "/a/b". Path matching
      // therefore reduces to this: a "/" cookie always matches, and an "/a" cookie matches only
      // "/a/b". A dotted domain matches when "." + host ends with it, so ".p1.com" reaches
      // h0.p1.com; otherwise the host must be equal.
      purge(now);
      std::vector<HTTPCookie> found;
      for (Kept& k : kept) {
        const std::string& d = k.cookie.domain();
        const std::string dotted = "." + host;
        const bool match = d.front() == '.' ? dotted.ends_with(d) : d == host;
        if (match && (k.cookie.path() == "/" || path != "/")) {
          found.push_back(k.cookie);
          // Each match is a use, taken in list order, so later evictions follow the same
          // least-recently-used order the jar must keep.
          k.use = ++uses;
        }
      }
      return found;
    }
    std::vector<HTTPCookie> all() const {
      std::vector<HTTPCookie> out;
      for (const Kept& k : kept) out.push_back(k.cookie);
      return out;
    }
  } reference;

  // A fixed seed makes the run repeatable, so a failing step number always points at the same
  // sequence.
  std::mt19937 random(6265);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  // Three host labels under five parents give 15 hosts and five parent domains, few enough that
  // names collide and domains fill.
  auto host = [&] { return "h" + std::to_string(pick(3)) + ".p" + std::to_string(pick(5)) + ".com"; };
  for (int step = 0; step < 3000; ++step) {
    const double now = clock_->now();
    // Of 20 outcomes, 14 store a cookie, 5 look one up and 1 advances the clock by 0 to 3 s.
    const int what = pick(20);
    if (what < 14) {
      const std::string h = host();
      // Half the cookies are host-only for the host and half are dotted for its parent, e.g.
      // ".p3.com" cut from "h1.p3.com" at the first dot.
      const std::string domain = pick(2) ? h : h.substr(h.find('.'));
      // 80 names and two paths make replacements common, and the step number as value shows which
      // store survived.
      HTTPCookie c("c" + std::to_string(pick(80)), std::to_string(step), domain, pick(2) ? "/" : "/a");
      // One cookie in eight gets an expiry from 5 s in the past to 34 s ahead. Some therefore
      // arrive expired and delete their twin, while others lapse as the clock moves.
      if (pick(8) == 0) c.setExpiresDate(ns::Date{now + pick(40) - 5});
      jar_.setCookies({c});
      reference.store(c, now);
    } else if (what < 19) {
      const std::string h = host();
      const std::string path = pick(2) ? "/" : "/a/b";
      ASSERT_EQ(jar_.cookiesForURL(url("http://" + h + path)), reference.lookUp(h, path, now)) << "step " << step;
    } else {
      clock_->advance(pick(4));
    }
    // Comparing the whole list every 500 steps catches order drift that lookups alone might not
    // show.
    if (step % 500 == 0) ASSERT_EQ(jar_.cookies(), reference.all()) << "step " << step;
  }
  EXPECT_EQ(jar_.cookies(), reference.all());
  // Counts cookies by domain as stored, to confirm the random run actually reaches the per-domain
  // bound it is meant to test.
  std::map<std::string, int> perDomain;
  for (const HTTPCookie& c : jar_.cookies()) ++perDomain[c.domain()];
  EXPECT_TRUE(std::any_of(perDomain.begin(), perDomain.end(), [](const auto& d) { return d.second == 50; }))
      << "the run fills domains to their bound";
}

// Builds a 200 reply with a body of the given size and, unless etag is null, an Etag header. The
// cache key comes from the request passed when storing, not from this reply's URL.
std::shared_ptr<GRVCachedURLResponse> entry(size_t bytes, const char* etag = "\"e\"") {
  ns::HTTPHeaderFields headers;
  if (etag) headers.set("Etag", etag);
  return std::make_shared<GRVCachedURLResponse>(ns::HTTPURLResponse(url("http://h.com/"), 200, headers),
                                                ns::Data(bytes, 'x'));
}

class URLCacheTest : public ::testing::Test {
 protected:
  ns::ScopedManualClock clock_{1700000000};
};

TEST_F(URLCacheTest, ABodyOfTheWholeCapacityIsNotStored) {
  GRVURLCache cache(100);
  // A body smaller than the capacity fits: 99 of 100.
  cache.storeCachedResponse(entry(99), request("http://h.com/a"));
  EXPECT_EQ(cache.totalDataSize(), 99u);
  cache.storeCachedResponse(entry(100), request("http://h.com/a"));  // also drops the old one
  EXPECT_EQ(cache.responses().size(), 0u);
  EXPECT_EQ(cache.totalDataSize(), 0u);

  // However large the capacity, one entry stays within the cache's own limit.
  GRVURLCache roomy(256u << 20);
  // kMaximumEntrySize caps an entry whatever the capacity: one byte over is refused, and exactly
  // the limit is stored.
  roomy.storeCachedResponse(entry(GRVURLCache::kMaximumEntrySize + 1), request("http://h.com/big"));
  EXPECT_EQ(roomy.responses().size(), 0u);
  roomy.storeCachedResponse(entry(GRVURLCache::kMaximumEntrySize), request("http://h.com/big"));
  EXPECT_EQ(roomy.totalDataSize(), GRVURLCache::kMaximumEntrySize);
}

TEST_F(URLCacheTest, PruningDropsTheLeastRecentlyUsedAndSparesFreshReservations) {
  // Each store and read happens at a distinct second, so use dates order strictly.
  GRVURLCache cache(100);
  cache.storeCachedResponse(entry(40), request("http://h.com/a"));
  clock_->advance(1);
  cache.storeCachedResponse(entry(40), request("http://h.com/b"));
  clock_->advance(1);
  ASSERT_TRUE(cache.cachedResponseForRequest(request("http://h.com/a")));  // a is now the most recent
  clock_->advance(1);
  // Storing c brings the total to 120, over 100. After a's read, b has the oldest use date, so
  // only b goes, leaving 80.
  cache.storeCachedResponse(entry(40), request("http://h.com/c"));
  auto kept = cache.responses();
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_FALSE(kept.count("http://h.com/b"));
  EXPECT_EQ(cache.totalDataSize(), 80u);

  // A reservation younger than the interval protects an entry, even past the capacity.
  kept["http://h.com/a"]->setReservationDate(ns::Date::now());
  kept["http://h.com/c"]->setReservationDate(ns::Date::now());
  // 59 s keeps both reservations inside the 60 s interval.
  clock_->advance(59);
  // The total is 120 again. With a and c protected, pruning can only drop d.
  cache.storeCachedResponse(entry(40), request("http://h.com/d"));
  EXPECT_EQ(cache.responses().size(), 2u);  // d itself went: it was the only unreserved entry
  EXPECT_FALSE(cache.responses().count("http://h.com/d"));

  clock_->advance(1);
  cache.setMemoryCapacity(50);  // shrinking prunes; reservations of 60 s no longer protect
  // Shrinking to 50 leaves room for just one 40-byte entry.
  EXPECT_EQ(cache.responses().size(), 1u);
  EXPECT_LE(cache.totalDataSize(), 50u);

  cache.removeAllCachedResponses();
  EXPECT_EQ(cache.totalDataSize(), 0u);
}

TEST_F(URLCacheTest, DescriptionsShowSizesAndDates) {
  auto withData = entry(3);
  // An entry without data shows its bytes as (null), and resDate appears only for an entry with a
  // reservation date.
  auto without = std::make_shared<GRVCachedURLResponse>(ns::HTTPURLResponse(url("http://h.com/"), 200, {}), std::nullopt);
  without->setReservationDate(ns::Date{1700000005});
  EXPECT_NE(withData->description().find("GRVCachedURLResponse 0x"), std::string::npos);
  // useDate is the clock's fixed start, taken when the entry was made.
  EXPECT_NE(withData->description().find(": {bytes:3 useDate:2023-11-14 22:13:20 +0000}"), std::string::npos)
      << withData->description();
  EXPECT_NE(without->description().find(": {bytes:(null) useDate:2023-11-14 22:13:20 +0000 resDate:2023-11-14 22:13:25 +0000}"), std::string::npos)
      << without->description();
  GRVURLCache cache;
  cache.storeCachedResponse(withData, request("http://h.com/a"));
  // The cache's description nests each response under its URL key.
  EXPECT_NE(cache.description().find(": {responses:{\n    http://h.com/a = GRVCachedURLResponse"),
            std::string::npos)
      << cache.description();
}

class FetchHistoryTest : public ::testing::Test {
 protected:
  ns::HTTPURLResponse reply(int status, const char* etag) {
    ns::HTTPHeaderFields headers{{"Content-Type", "text/plain"}};
    if (etag) headers.set("Etag", etag);
    return ns::HTTPURLResponse(url("http://h.com/r"), status, headers);
  }
  // The "If-None-Match" a fresh GET (or other method) for the URL would carry.
  std::optional<std::string> conditional(GRVHTTPFetchHistory& history, bool isGet = true) {
    ns::URLRequest r = request("http://h.com/r");
    // The header is read back after updateRequest to see whether the history added a tag.
    history.updateRequest(r, isGet);
    return r.valueForHTTPHeaderField("If-None-Match");
  }

  ns::ScopedManualClock clock_{1700000000};
};

TEST_F(FetchHistoryTest, TheDefaultHistoryRemembersNothing) {
  GRVHTTPFetchHistory history;
  // Even with a tagged 200 and a body, the default history keeps nothing and leaves the request's
  // cache policy unchanged.
  history.updateFetchHistoryWithRequest(request("http://h.com/r"), reply(200, "\"t1\""), ns::dataFromString("body"));
  EXPECT_FALSE(conditional(history));
  EXPECT_TRUE(history.etaggedDataCache()->responses().empty());
  ns::URLRequest r = request("http://h.com/r");
  history.updateRequest(r, true);
  EXPECT_EQ(r.cachePolicy(), ns::URLRequest::CachePolicy::UseProtocolCachePolicy);
}

TEST_F(FetchHistoryTest, RememberedTagsMakeRepeatedGetsConditional) {
  GRVHTTPFetchHistory history;
  // Remembering tags alone stores the tag without the body.
  history.setShouldRememberETags(true);
  const auto get = request("http://h.com/r");
  history.updateFetchHistoryWithRequest(get, reply(200, "\"t1\""), ns::dataFromString("body"));
  EXPECT_EQ(conditional(history), "\"t1\"");
  // Only GETs become conditional; another method gets no If-None-Match.
  EXPECT_FALSE(conditional(history, false));
  // Without body caching the tag-only entry is reserved, and the cache's pruning spares a fresh
  // reservation.
  EXPECT_TRUE(history.etaggedDataCache()->responses().begin()->second->reservationDate());
  EXPECT_FALSE(history.cachedDataForRequest(get)) << "bodies are kept only when asked";

  history.updateFetchHistoryWithRequest(get, reply(304, nullptr), std::nullopt);  // a 304 keeps the tag
  EXPECT_EQ(conditional(history), "\"t1\"");
  // An error status drops the remembered tag, even when it carries a new one.
  history.updateFetchHistoryWithRequest(get, reply(404, "\"t2\""), ns::dataFromString("gone"));
  EXPECT_FALSE(conditional(history));

  history.updateFetchHistoryWithRequest(get, reply(200, "\"t3\""), std::nullopt);
  ns::URLRequest own = request("http://h.com/r");
  // A request that already carries its own If-None-Match is left as it is, and the remembered tag
  // is removed.
  own.setValue("\"mine\"", "If-None-Match");
  history.updateRequest(own, true);
  EXPECT_EQ(own.valueForHTTPHeaderField("If-None-Match"), "\"mine\"");
  EXPECT_FALSE(conditional(history)) << "a caller's own tag drops ours";

  history.updateFetchHistoryWithRequest(get, reply(200, "\"t4\""), std::nullopt);
  history.updateFetchHistoryWithRequest(get, reply(200, nullptr), std::nullopt);
  EXPECT_FALSE(conditional(history)) << "a reply without a tag forgets the old one";
}

TEST_F(FetchHistoryTest, CachedBodiesAnswerUntilTheSwitchesGoOff) {
  // Capacity 1000 with body caching on; caching bodies implies remembering tags.
  GRVHTTPFetchHistory history(1000, true);
  EXPECT_TRUE(history.shouldRememberETags());
  const auto get = request("http://h.com/r");
  history.updateFetchHistoryWithRequest(get, reply(200, "\"t1\""), ns::dataFromString("body"));
  ASSERT_EQ(conditional(history), "\"t1\"");
  auto cached = history.cachedDataForRequest(get);
  ASSERT_TRUE(cached);
  EXPECT_EQ(ns::stringFromData(*cached), "body");
  // With the body cached, the entry carries no reservation date, unlike the tag-only entry.
  EXPECT_FALSE(history.etaggedDataCache()->responses().begin()->second->reservationDate());

  // Turning body caching off hides cached bodies but keeps tags remembered.
  history.setShouldCacheETaggedData(false);
  EXPECT_FALSE(history.cachedDataForRequest(get));
  EXPECT_TRUE(history.shouldRememberETags());

  history.setShouldCacheETaggedData(true);
  history.updateFetchHistoryWithRequest(get, reply(200, "\"t1\""), ns::dataFromString("body"));
  // Turning tag remembering off empties the cache, bodies included.
  history.setShouldRememberETags(false);
  EXPECT_TRUE(history.etaggedDataCache()->responses().empty());

  GRVHTTPFetchHistory other;
  // Turning on body caching also turns on tag remembering for a default history.
  other.setShouldCacheETaggedData(true);
  EXPECT_TRUE(other.shouldRememberETags());
  other.cookieJar()->setCookies({cookie("a", "h.com")});
  other.updateFetchHistoryWithRequest(get, reply(200, "\"t1\""), ns::dataFromString("body"));
  // clearHistory empties both the tag cache and the history's cookie jar.
  other.clearHistory();
  EXPECT_TRUE(other.etaggedDataCache()->responses().empty());
  EXPECT_TRUE(other.cookieJar()->cookies().empty());
}

}  // namespace
