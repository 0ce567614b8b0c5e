// The Sayo kit's HTTP request and its two web calls, against the loopback server.
#include <gtest/gtest.h>

#include <set>

#include "platform/foundation/log.h"
#include "platform/foundation/url_error.h"
#include "platform/graphics/bitmap.h"
#include "src/sdk/sayo/sayo_sdk.h"
#include "src/sdk/sayo/sy_http_request.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_loop.h"

namespace {

using Selector = SYHttpRequestDelegate::Selector;
using qmtest::LoopbackReply;
using qmtest::LoopbackRequest;

// The boundary is copied from SYHttpRequest, so the expected bodies use the same string.
const std::string kBoundary = SYHttpRequest::kBoundary;

// Records what reaches it, implementing only the methods it is told to.
class RecordingDelegate : public SYHttpRequestDelegate {
 public:
  // All four selectors are implemented by default. responds() answers from this set, so a test can
  // drop methods by editing it.
  std::set<Selector> implemented{Selector::DidReceiveResponse, Selector::DidFailWithError,
                                 Selector::DidFinishLoadingWithDataResult, Selector::DidFinishLoadingWithResult};
  std::vector<std::string> calls;
  int status = 0;
  ns::Data data;
  std::optional<std::string> text;
  ns::ErrorPtr error;

  bool responds(Selector selector) const override { return implemented.count(selector) != 0; }
  void requestDidReceiveResponse(SYHttpRequest&, const ns::HTTPURLResponse& response) override {
    calls.push_back("response");
    status = response.statusCode();
  }
  void requestDidFailWithError(SYHttpRequest&, const ns::ErrorPtr& e) override {
    calls.push_back("error");
    error = e;
  }
  void requestDidFinishLoadingWithDataResult(SYHttpRequest&, const ns::Data& d) override {
    calls.push_back("data");
    data = d;
  }
  void requestDidFinishLoadingWithResult(SYHttpRequest&, const std::optional<std::string>& t) override {
    calls.push_back("text");
    text = t;
  }
  // "data" also counts as an end, so a delegate that implements only the data method still stops
  // the wait.
  bool ended() const {
    return !calls.empty() && (calls.back() == "error" || calls.back() == "text" || calls.back() == "data");
  }
};

// By default the server replies "ok" to any method and path. Tests that call reply("*", "*", ...)
// replace that reply.
class SYHttpRequestTest : public qmtest::MainLoopTest {
 protected:
  SYHttpRequestTest() {
    SayoSDK::resetForTesting();
    server_.reply("*", "*", LoopbackReply::text("ok"));
  }
  ~SYHttpRequestTest() override { SayoSDK::resetForTesting(); }

  // Sends and waits for the load to end; the one request the server received.
  LoopbackRequest send(const std::string& method, const ns::Dictionary& params, const std::string& path = "/call") {
    auto request = SYHttpRequest::requestWithURL(server_.url(path), method, params, delegate_, "tag");
    EXPECT_TRUE(pumpUntil([&] { return delegate_->ended(); }));
    EXPECT_EQ(server_.requestCount(), 1u);
    return server_.requests().at(0);
  }

  qmtest::LoopbackServer server_;
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

// The text parts come first in the given order, then the data part. The query holds only text
// values, encoded so that "a b@'" becomes a%20b%40%27 and 7 becomes "7". The raw bytes, including
// CR and LF, are sent unchanged. The delegate sees response, data and then text.
TEST_F(SYHttpRequestTest, PostWithADataPartSendsTheMultipartBodyByteForByte) {
  const ns::Data bytes{0x00, 0xff, 0x0d, 0x0a, 0x41};
  auto received = send("post", ns::Dictionary{{"title", "a b@'"}, {"blob", bytes}, {"count", 7}});

  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.header("Content-Type"), "multipart/form-data; boundary=" + kBoundary);
  EXPECT_EQ(received.query, "title=a%20b%40%27&count=7");
  // The explicit length of 5 keeps the NUL byte, which a plain C string would cut off.
  const std::string expected = "--" + kBoundary + "\r\n" +
                               "Content-Disposition: form-data; name=\"title\"\r\n\r\na b@'\r\n" +
                               "--" + kBoundary + "\r\n" +
                               "Content-Disposition: form-data; name=\"count\"\r\n\r\n7\r\n" +
                               "--" + kBoundary + "\r\n" +
                               "Content-Disposition: form-data; name=\"blob\"; filename=\"file\"\r\n"
                               "Content-Type: content/unknown\r\nContent-Transfer-Encoding: binary\r\n\r\n" +
                               std::string("\x00\xff\r\nA", 5) + "\r\n--" + kBoundary + "--\r\n";
  EXPECT_EQ(received.body, expected);
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"response", "data", "text"}));
  EXPECT_EQ(delegate_->text, "ok");
}

// The image is sent as PNG with type image/png, while raw data goes as content/unknown. Both parts
// use the filename "file". The query is empty because there are no text parameters.
TEST_F(SYHttpRequestTest, FilePartsFollowOneAnotherAndAPictureGoesAsPNG) {
  gfx::Bitmap pixels(2, 1);
  auto image = std::make_shared<gfx::Image>(pixels);
  const ns::Data png = gfx::PNGRepresentation(*image).value();
  auto received = send("POST", ns::Dictionary{{"pic", gfx::ImageObject::value(image)}, {"raw", ns::Data{'x'}}});

  const std::string expected = "--" + kBoundary + "\r\n" +
                               "Content-Disposition: form-data; name=\"pic\"; filename=\"file\"\r\n"
                               "Content-Type: image/png\r\nContent-Transfer-Encoding: binary\r\n\r\n" +
                               ns::stringFromData(png) + "\r\n--" + kBoundary + "\r\n" +
                               "Content-Disposition: form-data; name=\"raw\"; filename=\"file\"\r\n"
                               "Content-Type: content/unknown\r\nContent-Transfer-Encoding: binary\r\n\r\n"
                               "x\r\n--" + kBoundary + "--\r\n";
  EXPECT_EQ(received.body, expected);
  EXPECT_EQ(received.query, "");
}

// Without any data part, the body still has form parts but ends with "--boundary\r\n" rather than
// the closing "--boundary--". The parameters also go in the query.
TEST_F(SYHttpRequestTest, TextOnlyPostCarriesItsParametersInUrlAndBodyWithoutMultipartType) {
  auto received = send("POST", ns::Dictionary{{"a", "1"}, {"b", "x&y"}});

  EXPECT_EQ(received.query, "a=1&b=x%26y");
  EXPECT_EQ(received.body, "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--" + kBoundary +
                               "\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\nx&y\r\n--" + kBoundary + "\r\n");
  // value_or("") lets an absent Content-Type header pass as well.
  const std::string type = received.header("Content-Type").value_or("");
  EXPECT_EQ(type.find("multipart"), std::string::npos) << type;
}

// A lowercase "get" is sent as GET. Data parameters are left out of both the query and the body,
// and in debug mode a log line is written.
TEST_F(SYHttpRequestTest, GetLeavesOutDataWithALogLineInDebugMode) {
  SayoSDK::enableDebugMode(true);
  ns::LogCapture log;
  auto received = send("get", ns::Dictionary{{"file", ns::Data{1, 2}}, {"q", "v"}});

  EXPECT_EQ(received.method, "GET");
  EXPECT_EQ(received.query, "q=v");
  EXPECT_EQ(received.body, "");
  EXPECT_TRUE(log.contains("can not use GET to upload a file"));
}

// An absent token still appends "access_token=", joined with "&" because the address already has
// "?x=1".
TEST_F(SYHttpRequestTest, NilTokenSendsAnEmptyAccessToken) {
  auto request = SYHttpRequest::requestWithAccessToken(std::nullopt, server_.url("/t?x=1"), "GET", {}, delegate_, "");
  ASSERT_TRUE(pumpUntil([&] { return delegate_->ended(); }));
  EXPECT_EQ(server_.requests().at(0).query, "x=1&access_token=");
}

// A connection closed without a reply gives only the failure call, with an error in
// kURLErrorDomain and no response call.
TEST_F(SYHttpRequestTest, ClosedConnectionReachesOnlyTheFailure) {
  server_.reply("*", "*", LoopbackReply::closed());
  send("GET", {});
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"error"});
  ASSERT_NE(delegate_->error, nullptr);
  EXPECT_EQ(delegate_->error->domain(), ns::kURLErrorDomain);
}

// A 500 status still finishes through the result methods rather than the failure. The bytes ff fe
// are not valid text, so the text result is nullopt, while a delegate with every method gets the
// status and the raw bytes.
TEST_F(SYHttpRequestTest, OnlyTheMethodsTheDelegateImplementsAreSent) {
  server_.reply("*", "*", LoopbackReply::text(std::string("\xff\xfe", 2), 500));
  delegate_->implemented = {Selector::DidFinishLoadingWithResult};
  send("GET", {});
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"text"});
  EXPECT_EQ(delegate_->text, std::nullopt);

  auto both = std::make_shared<RecordingDelegate>();
  auto request = SYHttpRequest::requestWithURL(server_.url("/again"), "GET", {}, both, "");
  ASSERT_TRUE(pumpUntil([&] { return both->ended(); }));
  EXPECT_EQ(both->status, 500);
  EXPECT_EQ(both->data, (ns::Data{0xff, 0xfe}));
}

// The hosts point at the loopback server. Revoking is a GET to api + "/oauth2/revokeoauth2" with
// the token. Inviting is a POST to mobileApi + "/2/messages/invite.json" with uid, data and token
// in the query and data in the body.
TEST_F(SYHttpRequestTest, RevokeAndInviteCallTheirAddresses) {
  const std::string base = server_.baseURL();
  SayoSDK::setHosts({.webAuthorize = base, .api = base + "/api", .mobileApi = base + "/m"});

  SayoSDK::logOutWithToken(std::string("tok"), delegate_, "revoke");
  ASSERT_TRUE(pumpUntil([&] { return delegate_->ended(); }));
  // Without clearing calls, ended() would already be true and the second wait would return at
  // once.
  delegate_->calls.clear();
  SayoSDK::inviteFriend("hello", "42", std::string("tok"), delegate_, "invite");
  ASSERT_TRUE(pumpUntil([&] { return delegate_->ended(); }));

  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/api/oauth2/revokeoauth2");
  EXPECT_EQ(requests[0].query, "access_token=tok");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].path, "/m/2/messages/invite.json");
  EXPECT_EQ(requests[1].query, "uid=42&data=hello&access_token=tok");
  EXPECT_NE(requests[1].body.find("name=\"data\"\r\n\r\nhello\r\n"), std::string::npos);
}

// An existing "?" makes the separator "&", and an empty parameter set still appends a separator.
// 1.5 is written as "1.5" and true as "1". Data is skipped. Reserved characters are
// percent-encoded, and é becomes its UTF-8 bytes, %C3%A9.
TEST(SYHttpRequestSerializing, UrlCarriesTextParametersOnly) {
  struct Case {
    std::string url;
    ns::Dictionary params;
    std::string method;
    std::string expected;
  };
  const Case cases[] = {
      {"http://h/p?a=1", {{"b", "2"}}, "GET", "http://h/p?a=1&b=2"},
      {"http://h/p?a=1", {}, "GET", "http://h/p?a=1&"},
      {"http://h/p", {}, "GET", "http://h/p?"},
      {"http://h/p", {{"m", "x@y's"}, {"n", 1.5}, {"f", true}}, "GET", "http://h/p?m=x%40y%27s&n=1.5&f=1"},
      {"http://h/p", {{"d", ns::Data{1}}, {"k", "v"}}, "POST", "http://h/p?k=v"},
      {"http://h/p", {{"s", "!*'();:@&=+$,/?%#[] é"}}, "GET", "http://h/p?s=%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20%C3%A9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(SYHttpRequest::serializeURL(c.url, c.params, c.method), c.expected);
  }
}

}  // namespace
