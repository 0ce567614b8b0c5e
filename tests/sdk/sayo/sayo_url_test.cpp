// The Sayo kit's URL query functions.
#include <gtest/gtest.h>

#include "src/sdk/sayo/sayo_sdk.h"

namespace {

// The cases show the name matched case-insensitively, and a trailing "=" on the name is accepted.
// A match must start at a boundary, so "xid" never matches "id". A string with no "?" or a value
// in the fragment is still searched. The value ends at "&" or "#" and is percent-decoded. An empty
// value gives "", and an undecodable one gives nullopt.
TEST(SayoQueryValue, FindsTheParameterAtABoundaryIgnoringCase) {
  struct Case {
    std::string name;
    std::string url;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"ID", "sy418305927://response?id=abc&sdkversion=2.4", "abc"},
      {"id", "sy418305927://response?ID=abc#frag", "abc"},
      {"sdkversion", "sy418305927://response?id=abc&sdkversion=2.4", "2.4"},
      {"id=", "x://h?id=1", "1"},
      {"id", "x://h?xid=1&id=2", "2"},
      {"id", "x://h?xid=1", std::nullopt},
      {"id", "id=7&a=1", "7"},
      {"token", "x://h#token=a%20b&e=1", "a b"},
      {"id", "x://h?id=", ""},
      {"id", "x://h?a=1", std::nullopt},
      {"id", "x://h?id=%E4%BD%A0", "你"},
      {"id", "x://h?id=%ZZ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " in " + c.url);
    EXPECT_EQ(SayoSDK::queryValueWithName(c.name, c.url), c.expected);
  }
}

TEST(SayoSerializeURL, AppendsParametersBeforeTheFragment) {
  struct Case {
    std::string base;
    ns::Dictionary params;
    std::string expected;
  };
  const Case cases[] = {
      {"https://h/oauth2/authorize", {{"client_id", "1"}, {"scope", "a b"}}, "https://h/oauth2/authorize?client_id=1&scope=a%20b"},
      {"https://h/p?x=1", {{"y", "2"}}, "https://h/p?x=1&y=2"},
      {"https://h/p#top", {{"y", "http://r/"}}, "https://h/p?y=http%3A%2F%2Fr%2F#top"},
      {"https://h/p?x=1#top", {{"y", "2"}}, "https://h/p?x=1&y=2#top"},
      {"https://h/p", {}, "https://h/p?"},
      {"https://h/p?x", {}, "https://h/p?x&"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(SayoSDK::serializeURLString(c.base, c.params), c.expected);
  }
}

// Runs of ";" and "&" separate pairs, and the later of two duplicate keys wins. A piece without
// exactly one "=" (such as "c" or "a=b=c") is dropped, as is any pair whose value fails to decode.
// An empty key or an empty value is kept.
TEST(SayoQueryDictionary, TakesPairsBetweenRunsOfSeparators) {
  struct Case {
    std::string query;
    ns::Dictionary expected;
  };
  const Case cases[] = {
      {"a=1;b=2&&c", {{"a", "1"}, {"b", "2"}}},
      {"", {}},
      {"a=1&a=2", {{"a", "2"}}},
      {"a=b=c&d=%41", {{"d", "A"}}},
      {"a=%E4%BD%A0&bad=%ZZ&worse=%FF", {{"a", "你"}}},
      {"&;k=;=v", {{"k", ""}, {"", "v"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(SayoSDK::queryDictionaryOfURLQuery(c.query), c.expected);
  }
}

// The address is the configured host followed by "/oauth2/authorize", and hashKey() is 32
// characters long. resetForTesting() puts back the default host.
TEST(SayoWebAuthorize, AddressFollowsTheConfiguredHost) {
  SayoSDK::setHosts({.webAuthorize = "https://auth.example.invalid"});
  EXPECT_EQ(SayoSDK::webAuthorizeURL(), "https://auth.example.invalid/oauth2/authorize");
  EXPECT_EQ(SayoSDK::hashKey().size(), 32u);
  SayoSDK::resetForTesting();
  EXPECT_EQ(SayoSDK::webAuthorizeHost(), "https://open.sayo.invalid");
}

}  // namespace
