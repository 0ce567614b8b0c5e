// Open-API calls at a loopback server: the parameters sent, the reply as a response, the offer
// of incremental authorisation, cancelling and progress.
#include <gtest/gtest.h>

#include <map>

#include "platform/device/device_facts.h"
#include "platform/ui/device.h"
#include "src/sdk/pemo/request/api_base.h"
#include "src/sdk/pemo/request/rezidar_hosts.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_loop.h"

namespace {

using qmtest::LoopbackReply;

// A call's target that is not the facade.
class RecordingTarget : public ns::Object {
 public:
  // Filled by the recordResponse selector in the order the responses arrive.
  std::vector<std::shared_ptr<APIResponse>> responses;
};

// The facade's part, recorded.
class RecordingFacade : public RecordingTarget, public RezidarOAuthTarget {
 public:
  // Records the permissions the call asks for. The call passes a null oauth object here, as
  // asserted. The returned answer decides what happens: true delivers the reply to the selector,
  // false makes the call ask for its own deletion and deliver nothing.
  bool rezidarNeedPerformIncrAuth(const std::shared_ptr<ns::Object>& oauth,
                                  const std::vector<std::string>& permissions) override {
    EXPECT_EQ(oauth, nullptr);
    asked.push_back(permissions);
    return answer;
  }
  // Erasing the entry drops what may be the call's last strong reference, because the permission
  // test resets its own pointer once the table holds the call.
  void deleteAPIRequestBySeq(const std::string& seq) override {
    deleted.push_back(seq);
    calls.erase(seq);
  }

  bool answer = false;
  std::vector<std::vector<std::string>> asked;
  std::vector<std::string> deleted;
  std::map<std::string, std::shared_ptr<APIBase>> calls;  // as the facade keeps them
};

// Logs each call so the tests can check order. openUrl cancels it first. APIBase::cancel resets
// it. Dropping the call logs "cancel", a cleared key and a cleared oauth. openUrlBySkey resets it
// and detaches it.
class RecordingCGIRequest : public APIBaseCGIRequest {
 public:
  void cancel() override { log.push_back("cancel"); }
  void reset() override { log.push_back("reset"); }
  // An empty key is logged as "key nil".
  void setRequestKey(const std::optional<std::string>& key) override { log.push_back("key " + key.value_or("nil")); }
  void setRezidarOAuth(const std::weak_ptr<RezidarOAuthTarget>& oauth) override {
    log.push_back(oauth.lock() ? "oauth" : "oauth nil");
  }
  std::vector<std::string> log;
};

class RecordingProgress : public APIBaseDelegate {
 public:
  // Keeps only the running totals. The last callback wins, so after a finished upload the fields
  // hold the full body size.
  void apiBaseDidSendBodyData(APIBase&, int32_t, int32_t total, int32_t expected) override {
    sent = total;
    sentExpected = expected;
  }
  void apiBaseDidWriteData(APIBase&, int64_t, int64_t total, int64_t) override { received = total; }
  int64_t sent = 0, sentExpected = 0, received = 0;
};

// The selector casts the target to RecordingTarget, so only RecordingTarget or RecordingFacade
// objects may be passed to call().
APIBase::Selector recordResponse() {
  return [](ns::Object& target, const std::shared_ptr<APIResponse>& response) {
    static_cast<RecordingTarget&>(target).responses.push_back(response);
  };
}

// Splits a query or form body into a map. A piece without '=' is dropped, a repeated key keeps its
// last value and nothing is percent-decoded. For "a=b&c": the first piece "a=b" is kept, then "c"
// (end clamped to size 5) is dropped, and start becomes 6, which ends the loop.
std::map<std::string, std::string> pairs(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find('&', start), text.size());
    const std::string pair = text.substr(start, end - start);
    const size_t equals = pair.find('=');
    if (equals != std::string::npos) out[pair.substr(0, equals)] = pair.substr(equals + 1);
    start = end + 1;
  }
  return out;
}

class APIBaseTest : public qmtest::MainLoopTest {
 protected:
  // Resets the sequence counter so the first call gets 1001. It also fixes the device facts that
  // feed status_os ("7.1") and status_machine, and the query test expects status_version "7"
  // alongside them.
  APIBaseTest() {
    APIBase::resetApiBaseSeqForTesting();
    ui::Device::currentDevice()->setSystemVersion("7.1");
    dev::DeviceFacts::shared().setMachine("iPhone6,1");
  }
  // Restores the shared singletons. The origin test expects the default open-API origin even
  // though the permission test points it at the loopback server.
  ~APIBaseTest() override {
    RezidarHosts::resetForTesting();
    ui::Device::resetForTesting();
    dev::DeviceFacts::resetForTesting();
  }

  // Every call made here carries an empty ns::Value and delivers its response through
  // recordResponse.
  std::shared_ptr<APIBase> call(const std::shared_ptr<ns::Object>& target, const char* method = "GET") {
    return APIBase::initWithTarget(target, recordResponse(), method, ns::Value());
  }

  // The one response the target received.
  std::shared_ptr<APIResponse> awaitResponse(RecordingTarget& target) {
    // Waits for the first response and returns it, or null when the wait times out, so callers
    // ASSERT_NE before using it.
    EXPECT_TRUE(pumpUntil([&] { return !target.responses.empty(); }));
    return target.responses.empty() ? nullptr : target.responses.front();
  }

  // A call with a CGI request whose reply the server holds until released.
  struct HeldCall {
    std::shared_ptr<APIBase> api;
    std::shared_ptr<RecordingCGIRequest> cgi;
    std::shared_ptr<RezidarRequest> request;
  };
  HeldCall startHeldCall(const std::shared_ptr<RecordingTarget>& target) {
    // The server keeps this request open until releaseHeld, so the call stays in flight.
    server_.reply("GET", "/v3/slow", LoopbackReply::held());
    HeldCall held{call(target), std::make_shared<RecordingCGIRequest>(), nullptr};
    // The CGI request is attached before openUrl, so the cancel that openUrl issues is logged.
    held.api->setCgiRequest(held.cgi);
    held.request = held.api->openUrl(server_.url("/v3/slow"), std::nullopt, std::nullopt, std::nullopt, {});
    // Returns only once the server holds the request, so the call is really in flight.
    EXPECT_TRUE(server_.waitForHeld(1));
    return held;
  }

  qmtest::LoopbackServer server_;
};

TEST_F(APIBaseTest, SequenceNumbersStartAfter1000) {
  auto target = std::make_shared<RecordingTarget>();
  EXPECT_EQ(call(target)->seq(), 1001);
  EXPECT_EQ(call(target)->seq(), 1002);
}

TEST_F(APIBaseTest, StandardParametersAndTheCallersValue) {
  server_.reply("GET", "/v3/user/get_user_info", LoopbackReply::text("{\"ret\":0,\"nickname\":\"n\"}"));
  auto target = std::make_shared<RecordingTarget>();
  auto api = call(target);
  // Of the caller's pairs, userData is not sent but comes back as the response's userData. sdkv is
  // replaced by the standard "2.2" and x is passed through. Token, open id and app id are sent as
  // access_token, openid and oauth_consumer_key, and format=json is added.
  api->openUrl(server_.url("/v3/user/get_user_info"), std::string("TOKEN"), std::string("OPENID"),
               std::string("100"), {{"userData", "mine"}, {"sdkv", "overridden"}, {"x", "y"}});
  auto response = awaitResponse(*target);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->retCode(), 0);
  EXPECT_EQ(response->seq(), api->seq());
  EXPECT_EQ(response->userData(), ns::Value("mine"));
  EXPECT_EQ(response->jsonResponse(), (ns::Dictionary{{"ret", 0}, {"nickname", "n"}}));
  EXPECT_EQ(response->message(), "{\"ret\":0,\"nickname\":\"n\"}");

  const auto sent = server_.requests().at(0);
  EXPECT_EQ(sent.header("User-Agent"), "RederirIzidazo");
  // The comma in "iPhone6,1" stays encoded as %2C because pairs() does not decode.
  EXPECT_EQ(pairs(sent.query), (std::map<std::string, std::string>{{"sdkv", "2.2"},
                                                                     {"sdkp", "i"},
                                                                     {"status_os", "7.1"},
                                                                     {"status_machine", "iPhone6%2C1"},
                                                                     {"status_version", "7"},
                                                                     {"x", "y"},
                                                                     {"format", "json"},
                                                                     {"oauth_consumer_key", "100"},
                                                                     {"access_token", "TOKEN"},
                                                                     {"openid", "OPENID"}}));
}

TEST_F(APIBaseTest, SkeyCallsSendTheCookieAndAPostForm) {
  server_.reply("POST", "/cgi/add", LoopbackReply::text("true"));
  auto target = std::make_shared<RecordingTarget>();
  auto api = call(target, "POST");
  auto cgi = std::make_shared<RecordingCGIRequest>();
  api->setCgiRequest(cgi);
  // The key "k" and uin "1" become the Cookie "_uin=1;_oskey=k" and the form fields skey and uin.
  // oauth_consumer_key is left out and the query stays empty.
  api->openUrlBySkey(server_.url("/cgi/add"), std::string("k"), std::string("1"), std::nullopt, {{"a", "b"}});
  // The CGI request was reset and detached before any reply arrived.
  EXPECT_EQ(cgi->log, (std::vector<std::string>{"reset"}));
  EXPECT_EQ(api->cgiRequest(), nullptr);
  auto response = awaitResponse(*target);
  ASSERT_NE(response, nullptr);
  const auto sent = server_.requests().at(0);
  EXPECT_EQ(sent.header("Cookie"), "_uin=1;_oskey=k");
  EXPECT_EQ(sent.query, "");
  const auto form = pairs(sent.body);
  EXPECT_EQ(form.at("a"), "b");
  EXPECT_EQ(form.at("skey"), "k");
  EXPECT_EQ(form.at("uin"), "1");
  EXPECT_EQ(form.count("oauth_consumer_key"), 0u);
}

TEST_F(APIBaseTest, RepliesBecomeResponses) {
  struct Case {
    const char* what;
    LoopbackReply reply;
    int32_t retCode;
    std::optional<std::string> errorMsg;
  };
  const ns::Value domain(std::string("rezidarErrDomain"));
  // "true" gives 0. "false" and error_code 7 give 1 with the rezidarErrDomain code in the message.
  // An empty object, an array and bytes that are not text give 1 with the fixed message. The GB
  // 18030 body gives 0 although the HTTP status is 500.
  const Case cases[] = {
      {"true", LoopbackReply::text("true"), 0, std::nullopt},
      {"false", LoopbackReply::text("false"), 1,
       "The operation couldn't be completed. (rezidarErrDomain error 10000.)"},
      {"error_code", LoopbackReply::text("{\"error_code\":7}"), 1,
       "The operation couldn't be completed. (rezidarErrDomain error 7.)"},
      {"an empty object", LoopbackReply::text("{}"), 1, "服务器返回内容不正确"},
      {"an array", LoopbackReply::text("[1]"), 1, "服务器返回内容不正确"},
      {"not text", LoopbackReply::text("\xFF\xFE\xFF"), 1, "服务器返回内容不正确"},
      {"a GB 18030 body", LoopbackReply::text("{\"msg\":\"\xD6\xD0\xCE\xC4\"}", 500), 0, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case replaces the /v3/call reply. The last one stays registered, which is why the call
    // after the loop gets the GB 18030 body again.
    server_.reply("GET", "/v3/call", c.reply);
    auto target = std::make_shared<RecordingTarget>();
    auto api = call(target);
    api->openUrl(server_.url("/v3/call"), std::nullopt, std::nullopt, std::nullopt, {});
    auto response = awaitResponse(*target);
    ASSERT_NE(response, nullptr) << c.what;
    EXPECT_EQ(response->retCode(), c.retCode) << c.what;
    if (c.errorMsg) EXPECT_EQ(response->errorMsg(), c.errorMsg) << c.what;
  }
  auto target = std::make_shared<RecordingTarget>();
  auto api = call(target);
  api->openUrl(server_.url("/v3/call"), std::nullopt, std::nullopt, std::nullopt, {});
  auto chinese = awaitResponse(*target);
  EXPECT_EQ(chinese->jsonResponse(), (ns::Dictionary{{"msg", "中文"}}));
  EXPECT_EQ(chinese->message(), "{\"msg\":\"中文\"}");
  // A single call delivers exactly one response.
  EXPECT_EQ(target->responses.size(), 1u);
}

TEST_F(APIBaseTest, AClosedPortArrivesAsAFailure) {
  // Takes a URL from a server that is then stopped, so the connection is refused.
  qmtest::LoopbackServer closed;
  const std::string url = closed.url("/v3/call");
  closed.stop();
  auto target = std::make_shared<RecordingTarget>();
  auto api = call(target);
  // The userData 5 still comes back on a failed call.
  api->openUrl(url, std::nullopt, std::nullopt, std::nullopt, {{"userData", 5}});
  auto response = awaitResponse(*target);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->retCode(), 1);
  EXPECT_EQ(response->userData(), ns::Value(5));
  EXPECT_TRUE(response->errorMsg().has_value() && !response->errorMsg()->empty());
}

TEST_F(APIBaseTest, AMissingPermissionIsOfferedToTheFacade) {
  // Points the open-API origin at the loopback server so openAPIURL reaches it; the destructor
  // restores it.
  RezidarHosts::setOpenAPIOrigin(*RezidarOrigin::fromText(server_.baseURL()));
  server_.reply("GET", "/v3/user/set_user_face", LoopbackReply::text("{\"ret\":100030,\"msg\":\"no right\"}"));
  for (bool answer : {false, true}) {
    auto facade = std::make_shared<RecordingFacade>();
    facade->answer = answer;
    auto api = call(facade);
    // The facade's table is keyed by the sequence number as text, for example "1001".
    facade->calls[std::to_string(api->seq())] = api;
    const std::string seq = std::to_string(api->seq());
    api->openUrl(RezidarHosts::openAPIURL("v3/user/set_user_face"), std::string("t"), std::string("o"), std::string("1"), {});
    // From here on the call lives only through facade->calls. A declined offer erases it, which
    // ends the call.
    api.reset();  // the facade's table holds the call
    ASSERT_TRUE(pumpUntil([&] { return !facade->asked.empty(); }));
    // The offered permission is the last path component of the URL.
    EXPECT_EQ(facade->asked.at(0), (std::vector<std::string>{"set_user_face"}));
    if (answer) {
      auto response = awaitResponse(*facade);
      ASSERT_NE(response, nullptr);
      // An accepted offer delivers the original reply unchanged.
      EXPECT_EQ(response->jsonResponse()->get("ret"), ns::Value(100030));
      EXPECT_TRUE(facade->deleted.empty());
    } else {
      EXPECT_EQ(facade->deleted, (std::vector<std::string>{seq}));
      EXPECT_TRUE(facade->responses.empty()) << "a declined offer delivers nothing";
    }
  }

  // A target that is not the facade gets the reply as it is; a facade without a selector forgets
  // the call.
  auto plain = std::make_shared<RecordingTarget>();
  // The same reply sent to a plain target, which is not a RezidarOAuthTarget, is delivered as it
  // stands and offers nothing.
  auto plainCall = call(plain);
  plainCall->openUrl(server_.url("/v3/user/set_user_face"), std::nullopt, std::nullopt, std::nullopt, {});
  EXPECT_NE(awaitResponse(*plain), nullptr);
  server_.reply("GET", "/v3/other", LoopbackReply::text("true"));
  auto facade = std::make_shared<RecordingFacade>();
  // With a null selector there is nothing to deliver to, and the facade is asked to delete the
  // call by its sequence number.
  auto silent = APIBase::initWithTarget(facade, nullptr, "GET", ns::Value());
  silent->openUrl(server_.url("/v3/other"), std::nullopt, std::nullopt, std::nullopt, {});
  ASSERT_TRUE(pumpUntil([&] { return !facade->deleted.empty(); }));
  EXPECT_EQ(facade->deleted.at(0), std::to_string(silent->seq()));
}

TEST_F(APIBaseTest, TheAPIOriginIsConfiguration) {
  // A leading slash on the path is not doubled.
  EXPECT_EQ(RezidarHosts::openAPIURL("/user/set_user_face"), "https://openapi.pemo.invalid/user/set_user_face");
  // fromText keeps scheme, host and port and drops the path and query. IPv6 brackets survive, and
  // text that is not a URL gives nothing.
  const auto loopback = RezidarOrigin::fromText("http://127.0.0.1:8123/ignored?x=1");
  ASSERT_TRUE(loopback);
  EXPECT_EQ(loopback->text(), "http://127.0.0.1:8123");
  EXPECT_EQ(RezidarOrigin::fromText("http://[::1]:80")->text(), "http://[::1]:80");
  EXPECT_FALSE(RezidarOrigin::fromText("no origin"));
  RezidarHosts::setOpenAPIOrigin(*loopback);
  EXPECT_EQ(RezidarHosts::openAPIURL("oauth2.0/m_me"), "http://127.0.0.1:8123/oauth2.0/m_me");
}

TEST_F(APIBaseTest, PermissionOfAURL) {
  // Surrounding whitespace and a trailing slash are ignored ("add_topic"). A URL with no path
  // gives its host. Text with no scheme, "/ /" and a null URL give nothing.
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {"https://openapi.example.invalid/v3/user/set_user_face", "set_user_face"},
      {" https://openapi.example.invalid/v3/user/add_topic/ \n", "add_topic"},
      {"https://openapi.example.invalid", "openapi.example.invalid"},
      {"set_user_face", std::nullopt},
      {"/ /", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [url, permission] : cases) {
    EXPECT_EQ(APIBase::parsePermissionFromURL(url), permission) << url.value_or("nil");
  }
}

TEST_F(APIBaseTest, ACancelledCallReportsNothing) {
  auto target = std::make_shared<RecordingTarget>();
  auto [api, cgi, request] = startHeldCall(target);
  // openUrl cancelled the attached CGI request before sending.
  EXPECT_EQ(cgi->log, (std::vector<std::string>{"cancel"}));
  EXPECT_TRUE(request->loading());
  // cancel stops the request and resets the CGI request.
  api->cancel();
  EXPECT_FALSE(request->loading());
  EXPECT_EQ(cgi->log, (std::vector<std::string>{"cancel", "reset"}));
  server_.releaseHeld();

  // A later call answered on the same loop: the released reply had its chance to arrive.
  server_.reply("GET", "/v3/fast", LoopbackReply::text("true"));
  auto other = std::make_shared<RecordingTarget>();
  auto otherCall = call(other);
  otherCall->openUrl(server_.url("/v3/fast"), std::nullopt, std::nullopt, std::nullopt, {});
  ASSERT_NE(awaitResponse(*other), nullptr);
  EXPECT_TRUE(target->responses.empty());
}

TEST_F(APIBaseTest, ACallItsHolderLetGoOfReportsNothingAndFreesItsCGIRequest) {
  auto target = std::make_shared<RecordingTarget>();
  auto [api, cgi, request] = startHeldCall(target);
  // Dropping the only reference cancels the CGI request and clears its key and oauth. The HTTP
  // request itself keeps running until the reply comes, but nothing is delivered.
  api.reset();
  EXPECT_EQ(cgi->log, (std::vector<std::string>{"cancel", "key nil", "oauth nil"}));
  server_.releaseHeld();
  ASSERT_TRUE(pumpUntil([&] { return !request->loading(); }));
  EXPECT_TRUE(target->responses.empty());
}

TEST_F(APIBaseTest, ProgressReachesTheDelegate) {
  // A reply of over 5000 bytes gives the download progress something to count.
  const std::string reply = "{\"ret\":0,\"data\":\"" + std::string(5000, 'x') + "\"}";
  server_.reply("POST", "/v3/upload", LoopbackReply::text(reply));
  auto target = std::make_shared<RecordingTarget>();
  auto progress = std::make_shared<RecordingProgress>();
  auto api = APIBase::initWithTarget(target, recordResponse(), "POST", progress, ns::Value());
  auto request = api->openUrl(server_.url("/v3/upload"), std::nullopt, std::nullopt, std::nullopt,
                              {{"pic", ns::Data(20000, 7)}});
  ASSERT_NE(awaitResponse(*target), nullptr);
  // The body is built again from the same request and compared with the delegate's totals. This
  // works because the boundary is fixed, so the same parameters give the same bytes.
  const int64_t bodySize = static_cast<int64_t>(request->makeURLRequest()->HTTPBody()->size());
  EXPECT_EQ(progress->sent, bodySize);
  EXPECT_EQ(progress->sentExpected, bodySize);
  EXPECT_EQ(progress->received, static_cast<int64_t>(reply.size()));
  // With no "filename" parameter the file part is named "picture".
  EXPECT_NE(server_.requests().at(0).body.find("filename=\"picture\""), std::string::npos);
}

}  // namespace
