// The facade's open-API calls through the script package over loopback, the CGI requests it runs
// itself, the CGI request classes, and the cloud drive's chunked upload and download against a
// storage server that speaks the chunk protocol.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/foundation/assertion.h"
#include "src/sdk/pemo/request/rz_cgi_requests.h"
#include "src/sdk/pemo/request/zudazo_requests.h"
#include "tests/sdk/pemo/kit/kit_fixture.h"
#include "tests/support/fake_cloud_drive.h"
#include "tests/support/loopback_server.h"

// Classes declared against the family's rules, for the assertion texts.
class RZBadTypeRequest : public RZAPIRequest {
  NS_DECLARE_CLASS(RZBadTypeRequest)
};
// Declared this way on purpose: DeclarationsAgainstTheRulesAreReported expects param_count with
// these flags to be reported as not declared as Object.
RZ_DEFINE_CGI_CLASS(RZBadTypeRequest, RZAPIRequest, {"param_count", false, false})
class RZBackedRequest : public RZAPIRequest {
  NS_DECLARE_CLASS(RZBackedRequest)
};
// Expected to be reported as a property not declared with @dynamic.
RZ_DEFINE_CGI_CLASS(RZBackedRequest, RZAPIRequest, {"param_title", true, true})
class Sayo_misnamed : public Sayo_baseRequest {
  NS_DECLARE_CLASS(Sayo_misnamed)
};
// The name has no path part and no method part, so setting the class up reports a name format
// assertion.
RZ_DEFINE_CGI_CLASS(Sayo_misnamed, Sayo_baseRequest)

// An object equal to every other of its kind, so identity and equality part.
class EqualThing : public ns::Object {
  NS_DECLARE_CLASS(EqualThing)
 public:
  // Any EqualThing equals any other, so a cancel that finds its request must be comparing user
  // data by identity.
  bool isEqual(const ns::Object& other) const override { return dynamic_cast<const EqualThing*>(&other) != nullptr; }
};
NS_DEFINE_CLASS(EqualThing, ns::Object)

namespace {

using Callback = RezidarLoginDelegate::Callback;
// Forty hex digits, which is twenty bytes: the digest length that lets an upload start. Thirty-two
// digits start no transfer.
constexpr const char* kSha40 = "00112233445566778899aabbccddeeff00112233";

// Records every delegate call so that tests can poll for them: session answers by selector, and
// CGI replies by request. vetoDownload switches on the download question, which this delegate
// always answers with false.
class AnswerDelegate : public RezidarSessionDelegate, public RZAPIRequestDelegate {
 public:
  bool respondsToResponse(const std::string& selector) const override {
    // Every selector except getVipInfoResponse: is accepted, so a test can check that a callback
    // the delegate lacks is skipped.
    return selector != "getVipInfoResponse:";
  }
  void rezidarResponse(const std::string& selector, const std::shared_ptr<APIResponse>& response) override {
    answers.emplace_back(selector, response);
  }
  void cgiRequestDidResponse(RZAPIRequest& request, const std::shared_ptr<APIResponse>& response) override {
    // Only the request's address is kept, and tests compare it with request.get().
    cgi.emplace_back(&request, response);
  }
  bool respondsToDownloadQuestion() const override { return vetoDownload; }
  bool cgiDownloadRequestShouldBeginDownloadingStorageRequest(RZAPIRequest&, const ns::URLRequest&) override {
    return false;
  }
  std::vector<std::pair<std::string, std::shared_ptr<APIResponse>>> answers;
  std::vector<std::pair<RZAPIRequest*, std::shared_ptr<APIResponse>>> cgi;
  bool vetoDownload = false;
};

// Takes the place of the header image kit: it keeps each dictionary it is given and reports
// success.
class RecordingHeadKit : public SetUserHeaderImageUiKit {
 public:
  bool setViewControllerData(const ns::Value& data) override {
    if (const ns::Dictionary* d = data.asDictionary()) given.push_back(*d);
    return true;
  }
  std::vector<ns::Dictionary> given;
};

class KitApiTest : public qmtest::KitFixture {
 protected:
  // Points the open API origin and the cloud drive origin at the loopback server and creates the
  // facade. It then sets the script package's apiBase to the same server and gives the facade a
  // token that stays valid for an hour. Assertion texts are collected rather than acted on, so
  // tests can compare them.
  KitApiTest() {
    RezidarHosts::setOpenAPIOrigin({"http", "127.0.0.1", server_.port()});
    RezidarHosts::setOrigin(RezidarService::CloudDrive, {"http", "127.0.0.1", server_.port()});
    facade_ = RezidarOAuth::initWithAppId("100", session_);
    run("rezidar.config.apiBase = '" + server_.baseURL() + "'");
    facade_->setAccessToken("TOK");
    facade_->setOpenId("OID");
    facade_->setExpirationDate(ns::Date::now().addingTimeInterval(3600));
    ns::setAssertionHandler([this](const std::string& text) { assertions_.push_back(text); });
  }
  ~KitApiTest() override {
    // The handler captures this, so it is cleared before the members it writes to are destroyed.
    ns::setAssertionHandler(nullptr);
    // Calls still on the wire end before the servers go.
    server_.releaseHeld();
    pumpUntil([] { return RezidarRequest::loadingCount() == 0; });
    // Members are destroyed in the reverse order of declaration, which would destroy server_
    // before facade_. Resetting here releases the facade while the server still exists.
    facade_.reset();
  }

  // Returns pumpUntil's result for the condition that the facade holds no pending API requests and
  // no pending callbacks.
  bool waitForCalm() {
    return pumpUntil([&] { return facade_->apiRequests().empty() && facade_->callbacks().empty(); });
  }

  std::shared_ptr<AnswerDelegate> session_ = std::make_shared<AnswerDelegate>();
  std::shared_ptr<RezidarOAuth> facade_;
  qmtest::LoopbackServer server_;
  std::vector<std::string> assertions_;
};

// ---- Calls through the script ----

TEST_F(KitApiTest, GetUserInfoRunsThroughThePackageAndReachesTheDelegate) {
  server_.reply("GET", "/user/get_user_info",
                qmtest::LoopbackReply::text("{\"ret\":0,\"nickname\":\"A&lt;b&gt; &amp; c\"}"));
  ASSERT_TRUE(facade_->getUserInfo());
  ASSERT_TRUE(pumpUntil([&] { return !session_->answers.empty(); }));
  EXPECT_EQ(session_->answers[0].first, "getUserInfoResponse:");
  EXPECT_EQ(session_->answers[0].second->retCode(), 0);
  // &lt; and &gt; are replaced, but &amp; is kept, as HtmlEscapesAreReplacedInOrder also requires.
  EXPECT_EQ(facade_->userNick(), "A<b> &amp; c");
  const auto request = server_.requests().at(0);
  // The query must carry the token, the open id, the app id as the consumer key, the sdk version
  // and the format.
  for (const char* part : {"access_token=TOK", "openid=OID", "oauth_consumer_key=100", "sdkv=2.2", "format=json"}) {
    EXPECT_NE(request.query.find(part), std::string::npos) << part << " in " << request.query;
  }
  EXPECT_TRUE(waitForCalm()) << "the call is forgotten once the script has reported";
}

TEST_F(KitApiTest, ParametersWaitUnderTheCallbackNameAndAreReplaced) {
  // Held replies keep both calls open, so the stored parameters can be read between the two calls.
  server_.reply("POST", "/photo/list_photo", qmtest::LoopbackReply::held());
  ASSERT_TRUE(facade_->getListPhotoWithParams({{"albumid", "1"}}));
  // The parameters are stored under the callback selector, and the second call replaces the first
  // call's entry.
  EXPECT_EQ(VAVIRUJSBridge::getUserDictionary("getListPhotoResponse:"), ns::Value(ns::Dictionary{{"albumid", "1"}}));
  ASSERT_TRUE(facade_->getListPhotoWithParams({{"albumid", "2"}}));
  EXPECT_EQ(VAVIRUJSBridge::getUserDictionary("getListPhotoResponse:"), ns::Value(ns::Dictionary{{"albumid", "2"}}));
  ASSERT_TRUE(server_.waitForHeld(2));
  // Each call went with the parameters stored when it was made; the two may arrive in any order.
  std::vector<std::string> bodies;
  for (const auto& request : server_.requests()) {
    const size_t at = request.body.find("albumid=");
    // Takes the single character after albumid=, or ? when that text is absent; 8 is the length of
    // albumid=.
    bodies.push_back(at == std::string::npos ? "?" : request.body.substr(at + 8, 1));
  }
  std::sort(bodies.begin(), bodies.end());
  EXPECT_EQ(bodies, (std::vector<std::string>{"1", "2"}));
  // Both held calls are still pending in the facade.
  EXPECT_EQ(facade_->apiRequests().size(), 2u);
  server_.releaseHeld();
}

// The server's ret of 100030 reaches the delegate converted to detail code 3, with a fixed
// message.
TEST_F(KitApiTest, TypeTwoConvertsTheServersCode) {
  server_.reply("POST", "/photo/list_photo", qmtest::LoopbackReply::text("{\"ret\":100030}"));
  ASSERT_TRUE(facade_->getListPhotoWithParams({{"albumid", "1"}}));
  ASSERT_TRUE(pumpUntil([&] { return !session_->answers.empty(); }));
  EXPECT_EQ(session_->answers[0].first, "getListPhotoResponse:");
  EXPECT_EQ(session_->answers[0].second->detailRetCode(), 3);
  EXPECT_EQ(session_->answers[0].second->errorMsg(), "请重新登录");

  // A delegate without the callback hears nothing, and the call is still forgotten.
  server_.reply("GET", "/user/get_vip_info", qmtest::LoopbackReply::text("{\"ret\":0}"));
  ASSERT_TRUE(facade_->getVipInfo());
  EXPECT_TRUE(waitForCalm());
  EXPECT_EQ(session_->answers.size(), 1u);
  EXPECT_FALSE(facade_->sendAPIJS({}, "k")) << "no package function of that name";
}

// getUserInfoNotShow reports to no delegate, and the nickname stays as it was. The header kit is
// given a nick only when the reply carries one, with &#39; already turned into an apostrophe.
TEST_F(KitApiTest, UserInformationNobodyAskedFor) {
  auto kit = std::make_shared<RecordingHeadKit>();
  facade_->setSetUserHeaderImageKit(kit);
  facade_->setUserNick("before");
  server_.reply("GET", "/user/get_user_info", qmtest::LoopbackReply::text("{\"ret\":0}"));
  ASSERT_TRUE(facade_->getUserInfoNotShow());
  ASSERT_TRUE(waitForCalm());
  EXPECT_TRUE(kit->given.empty());
  EXPECT_TRUE(session_->answers.empty());
  EXPECT_EQ(facade_->userNick(), "before");

  server_.reply("GET", "/user/get_user_info", qmtest::LoopbackReply::text("{\"ret\":0,\"nickname\":\"N&#39;s\"}"));
  ASSERT_TRUE(facade_->getUserInfoNotShow());
  ASSERT_TRUE(waitForCalm());
  ASSERT_EQ(kit->given.size(), 1u);
  EXPECT_EQ(kit->given[0], (ns::Dictionary{{"nick", "N's"}}));
  EXPECT_TRUE(session_->answers.empty());
}

// A named callback runs only when its key has a stored response and its name is one the script may
// call. rezidarDidLogout is refused despite a stored response, and a missing key is refused
// despite a declared name.
TEST_F(KitApiTest, ScriptNamedCallbacksAreOnlyTheDeclaredOnes) {
  auto response = std::make_shared<APIResponse>();
  response->setSeq(77);
  VAVIRUJSBridge::addResponseDictionary(response, "k");
  facade_->httpJsResponseCallback(ns::Dictionary{{"key", "k"}, {"callback", "rezidarDidLogout"}});
  facade_->httpJsResponseCallback(ns::Dictionary{{"key", "missing"}, {"callback", "addTopicResponse:"}});
  EXPECT_TRUE(session_->answers.empty());
  facade_->httpJsResponseCallback(ns::Dictionary{{"key", "k"}, {"callback", "addTopicResponse:"}});
  ASSERT_EQ(session_->answers.size(), 1u);
  // The delegate receives the very response object stored under the key.
  EXPECT_EQ(session_->answers[0].second, response);
}

// Type 3 looks up the request stored as user data under onCGIRequestDidResponse and answers it
// through the CGI delegate, converting ret 100030 to detail code 3 on the way.
TEST_F(KitApiTest, TypeThreeAnswersTheCGIRequestTheScriptNamed) {
  auto request = RZAPIRequest::initWithURL("http://x/", "GET");
  VAVIRUJSBridge::addUserDictionary(ns::Value(std::static_pointer_cast<ns::Object>(request)), "onCGIRequestDidResponse");
  auto response = std::make_shared<APIResponse>();
  response->setJsonResponse(ns::Dictionary{{"ret", int64_t{100030}}});
  VAVIRUJSBridge::addResponseDictionary(response, "k3");
  facade_->httpJsResponseCallbackType3(ns::Dictionary{{"key", "k3"}});
  ASSERT_EQ(session_->cgi.size(), 1u);
  EXPECT_EQ(session_->cgi[0].first, request.get());
  EXPECT_EQ(session_->cgi[0].second->detailRetCode(), 3) << "converted";
}

// Answers only the body-sent callback, and keeps the latest total and expected byte counts
// together with the user data.
class ProgressDelegate : public AnswerDelegate {
 public:
  bool responds(Callback c) const override { return c == Callback::DidSendBodyData; }
  void rezidarOAuthDidSendBodyData(RezidarOAuth&, int64_t, int64_t total, int64_t expected,
                                   const ns::Value& userData) override {
    last = {total, expected};
    data = userData;
  }
  std::pair<int64_t, int64_t> last;
  ns::Value data;
};

// The 4096-byte part plus the rest of the form makes the total sent exceed 4096. At the last
// report the total equals the expected size.
TEST_F(KitApiTest, UploadProgressReachesTheDelegateWithTheUserData) {
  auto progress = std::make_shared<ProgressDelegate>();
  facade_->setSessionDelegate(progress);
  server_.reply("POST", "/cgi/up", qmtest::LoopbackReply::text("{\"ret\":0}"));
  auto request = RZAPIRequest::initWithURL(server_.url("/cgi/up"), "POST");
  request->setObject(ns::Data(4096, 1), "pic");
  request->setParamUserData(ns::Value("mine"));
  ASSERT_TRUE(facade_->sendAPIRequest(request, progress));
  ASSERT_TRUE(pumpUntil([&] { return !progress->cgi.empty(); }));
  EXPECT_GT(progress->last.first, 4096);
  EXPECT_EQ(progress->last.first, progress->last.second);
  EXPECT_EQ(progress->data, ns::Value("mine"));
}

// Order matters: the backslash-n pair is turned into a newline before &#92; becomes a backslash,
// so &#92;n ends as a backslash followed by n, not a newline. &amp; is left as it is, so &amp;lt;
// does not turn into &lt;.
TEST_F(KitApiTest, HtmlEscapesAreReplacedInOrder) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"a\\nb", "a\nb"}, Case{"&#92;&#39;&quot;&lt;&gt;", "\\'\"<>"},
                        Case{"&amp;lt;", "&amp;lt;"}, Case{"&#92;n", "\\n"}, Case{"&lt;&lt;", "<<"}}) {
    EXPECT_EQ(RezidarOAuth::stringByVAVIRUReplacingHtmlEscapes(std::string(c.in)), c.out) << c.in;
  }
  // A null input gives null back.
  EXPECT_EQ(RezidarOAuth::stringByVAVIRUReplacingHtmlEscapes(std::nullopt), std::nullopt);
}

// ---- CGI requests run by the facade ----

TEST_F(KitApiTest, CGIRequestsNeedASessionAndGetOrPost) {
  // The method may be given in lower case and goes out in upper case. The returned request is the
  // one that gets answered, and once answered it is no longer held by the facade.
  server_.reply("POST", "/cgi/x", qmtest::LoopbackReply::text("{\"ret\":0,\"v\":1}"));
  auto request = facade_->cgiRequestWithURL(server_.url("/cgi/x"), "post", {{"a", "b"}}, session_);
  ASSERT_TRUE(request);
  ASSERT_TRUE(pumpUntil([&] { return !session_->cgi.empty(); }));
  EXPECT_EQ(session_->cgi[0].first, request.get());
  EXPECT_EQ(request->state(), RZAPIRequest::kAnswered);
  EXPECT_EQ(server_.requests().at(0).method, "POST");
  EXPECT_NE(server_.requests().at(0).body.find("a=b"), std::string::npos);
  EXPECT_TRUE(facade_->apiRequests().empty());

  // PUT is refused both ways: cgiRequestWithURL returns null, and sendAPIRequest returns false and
  // leaves the request idle.
  EXPECT_EQ(facade_->cgiRequestWithURL(server_.url("/cgi/x"), "PUT", {}, session_), nullptr);
  auto refused = RZAPIRequest::initWithURL(server_.url("/cgi/x"), "PUT");
  EXPECT_FALSE(facade_->sendAPIRequest(refused, session_));
  EXPECT_EQ(refused->state(), RZAPIRequest::kIdle) << "a refused request may be sent again";
  // After logout there is no session, so even GET is refused.
  facade_->logout(nullptr);
  EXPECT_EQ(facade_->cgiRequestWithURL(server_.url("/cgi/x"), "GET", {}, session_), nullptr);
}

// cancel removes only the call whose user data is the same object, not merely an equal one. The
// cancelled call then never reports, even after its held reply is released.
TEST_F(KitApiTest, CancelTakesTheIdenticalUserDataOnly) {
  server_.reply("GET", "/cgi/slow", qmtest::LoopbackReply::held());
  auto mine = std::make_shared<EqualThing>();
  auto request = RZAPIRequest::initWithURL(server_.url("/cgi/slow"), "GET");
  request->setParamUserData(ns::Value(std::static_pointer_cast<ns::Object>(mine)));
  ASSERT_TRUE(facade_->sendAPIRequest(request, session_));
  EXPECT_FALSE(facade_->cancel(ns::Value(std::static_pointer_cast<ns::Object>(std::make_shared<EqualThing>()))));
  EXPECT_EQ(facade_->apiRequests().size(), 1u);
  EXPECT_TRUE(facade_->cancel(ns::Value(std::static_pointer_cast<ns::Object>(mine))));
  EXPECT_TRUE(facade_->apiRequests().empty());
  server_.releaseHeld();
  EXPECT_TRUE(session_->cgi.empty());
}

// With the body already on the wire, cancel marks the request cancelled and the facade drops it.
TEST_F(KitApiTest, ACancelWhileLoadingMeansTheResultIsNotReported) {
  server_.reply("POST", "/t/add_t", qmtest::LoopbackReply::held());
  auto request = RZAPIRequest::request<Sayo_add_t_POST>();
  request->setParam_content(ns::Value("hello"));
  ASSERT_TRUE(facade_->sendAPIRequest(request, session_));
  // The facade keys its pending calls by each request's own requestKey.
  for (const auto& [key, value] : facade_->apiRequests()) EXPECT_EQ(request->requestKey(), key.stringValue());
  ASSERT_TRUE(server_.waitForHeld(1));
  EXPECT_NE(server_.requests().at(0).body.find("content=hello"), std::string::npos);
  request->cancel();
  EXPECT_EQ(request->state(), RZAPIRequest::kCancelled);
  EXPECT_TRUE(facade_->apiRequests().empty()) << "the facade let go of the call";
  // Cancelling clears the callback, and a late response handed straight to the request reaches no
  // delegate.
  EXPECT_EQ(request->callback(), nullptr);
  request->apiBaseDidResponse(nullptr, std::make_shared<APIResponse>());
  EXPECT_TRUE(session_->cgi.empty());
  EXPECT_FALSE(request->tryLoad()) << "a cancelled request cannot load again";
  server_.releaseHeld();
}

// ---- The request classes ----

TEST_F(KitApiTest, ClassNamesGivePathAndMethod) {
  // Classes named Sayo_<path>_<method> take their path and method from the name. The path goes
  // under /t/ of the API base, and ZudAzo classes go under /zudazo/. The bare base class has no
  // path.
  auto pic = RZAPIRequest::request<Sayo_add_pic_t_POST>();
  EXPECT_EQ(pic->APIPath(), "add_pic_t");
  EXPECT_EQ(pic->APIMethod(), "POST");
  EXPECT_EQ(pic->apiURL(), server_.baseURL() + "/t/add_pic_t");
  EXPECT_EQ(RZAPIRequest::request<Sayo_add_t_POST>()->APIPath(), "add_t");
  EXPECT_EQ(RZAPIRequest::request<Sayo_baseRequest>()->APIPath(), std::nullopt);
  EXPECT_EQ(RZAPIRequest::request<ZudAzo_get_photo_thumb_GET>()->apiURL(),
            server_.baseURL() + "/zudazo/get_photo_thumb");
  EXPECT_EQ(RZAPIRequest::request<ZudAzo_modify_record_POST>()->APIMethod(), "POST");

  // Setting a param_ property stores the value under the name after the prefix, and setting nil
  // removes that key. The same holds for the user data.
  pic->setParam_content(ns::Value("c"));
  EXPECT_EQ(pic->objectForKey("content"), ns::Value("c"));
  pic->setParam_content(ns::Value());
  EXPECT_FALSE(pic->params().contains("content"));
  EXPECT_TRUE(pic->param_pic().isNil());
  // The accessors are installed by name too, as the declarations say.
  const auto* setter = Sayo_add_t_POST::staticClass().method("setParam_clientip:");
  ASSERT_NE(setter, nullptr);
  (*setter)(*pic, {ns::Value("1.2.3.4")});
  EXPECT_EQ(pic->param_clientip(), ns::Value("1.2.3.4"));
  // The bare prefix names no property, so the generic getter gives nil.
  EXPECT_EQ(RZAPIRequest::uniformPropertyGetIMP(*pic, "param_"), ns::Value());

  pic->setParamUserData(ns::Value("u"));
  EXPECT_EQ(pic->objectForKey("userData"), ns::Value("u"));
  pic->setParamUserData(ns::Value());
  EXPECT_FALSE(pic->params().contains("userData"));

  // A request loads only once; a second tryLoad is refused.
  EXPECT_TRUE(pic->tryLoad());
  EXPECT_FALSE(pic->tryLoad());

  // The story dictionary starts with an act value, and clearing that value removes the key.
  auto story = RZSendStoryDic::dictionary();
  EXPECT_EQ(story->objectForKey("act"), ns::Value("进入应用"));
  story->setParamAct(ns::Value());
  EXPECT_FALSE(story->params().contains("act"));
}

// Asking for each class's static object sets the class up and checks its declarations, giving one
// assertion per class in this order. A repeated call adds none.
TEST_F(KitApiTest, DeclarationsAgainstTheRulesAreReported) {
  RZBadTypeRequest::staticClass();
  RZBackedRequest::staticClass();
  Sayo_misnamed::staticClass();
  EXPECT_EQ(assertions_, (std::vector<std::string>{
                             "Property[param_count] in class[RZBadTypeRequest] should be declared as Object",
                             "Property[param_title] in class[RZBackedRequest] should be declared with @dynamic",
                             "Class name[Sayo_misnamed] isn't compatible with format: Sayo_(cgi path)_(POST|GET)"}));
  RZBackedRequest::staticClass();
  EXPECT_EQ(assertions_.size(), 3u) << "a class is set up once";
}

// ---- The cloud drive ----

class CloudDriveTest : public KitApiTest {
 protected:
  // Serves a CGI reply of the form {"ret":0,"data":{...}}, with string values quoted and every
  // other value written as an integer. Keys and strings are not escaped, so they must contain no
  // quotes or backslashes.
  void ticket(const std::string& path, const ns::Dictionary& data) {
    std::string json = "{\"ret\":0,\"data\":{";
    bool first = true;
    for (const auto& [key, value] : data) {
      json += (first ? "\"" : ",\"") + key.stringValue() + "\":";
      json += value.isString() ? "\"" + value.stringValue() + "\"" : std::to_string(value.int64Value());
      first = false;
    }
    server_.reply("GET", path, qmtest::LoopbackReply::text(json + "}}"));
  }

  // Serves an upload ticket that points at the fake storage server, then starts an upload of size
  // bytes, so the contents of each chunk can be predicted.
  std::shared_ptr<ZudAzo_upload_photo_GET> upload(size_t size, const char* sha = kSha40, const char* csum = "0a 0B") {
    ticket("/zudazo/upload_photo", {{"file_id", "F"}, {"csum", csum}, {"host", storage_.hostPort()}, {"port", 80}});
    auto request = RZAPIRequest::request<ZudAzo_upload_photo_GET>();
    request->setParam_sha(ns::Value(sha));
    ns::Data file(size);
    // Byte i is i*7 cut to eight bits. Byte 524288, the first of a second chunk, is 3670016 mod
    // 256, which is 0.
    for (size_t i = 0; i < size; ++i) file[i] = static_cast<uint8_t>(i * 7);
    request->setParamUploadData(file);
    EXPECT_TRUE(facade_->sendAPIRequest(request, session_));
    return request;
  }

  // Waits for a CGI reply and returns the latest one. If none came, it returns null after EXPECT
  // has recorded the failed wait.
  std::shared_ptr<APIResponse> result() {
    EXPECT_TRUE(pumpUntil([&] { return !session_->cgi.empty(); }));
    return session_->cgi.empty() ? nullptr : session_->cgi.back().second;
  }

  qmtest::FakeStorageServer storage_;
};

// The chunk header as the storage server reads it, written out by hand.
std::string header(uint32_t rest, uint32_t size, uint32_t offset, uint32_t length) {
  // Writes v as four bytes, most significant first.
  auto be = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // Only rest, size, offset and length change between chunks; everything else is compared byte for
  // byte. The whole header comes to 356 bytes.
  std::string out = "\xAB\xCD\x98\x76" + be(1000) + be(0) + be(rest) + std::string("\x01\x30", 2);
  out += std::string("\x0A\x0B", 2) + std::string(302, '\0');
  out += std::string("\x00\x14", 2);
  out += std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF\x00\x11\x22\x33", 20);
  return out + be(size) + be(offset) + be(length);
}

// 524288 bytes fit in one chunk. One byte more makes a second chunk that holds that single byte at
// offset 524288. The rest field is 340 plus the chunk's data length, so 340 + 524288 for a full
// chunk and 341 for the last one.
TEST_F(CloudDriveTest, FilesGoInChunksOfHalfAMebibyte) {
  auto one = upload(524288);
  auto done = result();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->detailRetCode(), 0);
  ASSERT_EQ(storage_.chunks().size(), 1u);
  EXPECT_EQ(storage_.chunks()[0].body.substr(0, 356), header(340 + 524288, 524288, 0, 524288));
  EXPECT_EQ(storage_.chunks()[0].userAgent, "DE_RIR_ADI");
  ASSERT_TRUE(done->jsonResponse());
  EXPECT_TRUE(done->jsonResponse()->get("jsonResponse").isDictionary()) << "the CGI reply comes nested";

  session_->cgi.clear();
  auto two = upload(524289);
  ASSERT_TRUE(result());
  const auto chunks = storage_.chunks();
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[1].body.substr(0, 356), header(340 + 524288, 524289, 0, 524288));
  EXPECT_EQ(chunks[2].body, header(341, 524289, 524288, 1) + std::string(1, static_cast<char>(524288 * 7 & 0xFF)));
}

// Each case queues storage replies for a 1000-byte upload. It then checks the detail code, that
// ret stays 0, how many chunks were sent, that each chunk started at offset 0, and that the upload
// was reported once.
TEST_F(CloudDriveTest, StorageRepliesOutsideTheProtocolEndTheUpload) {
  using S = qmtest::FakeStorageServer;
  struct Case {
    const char* what;
    std::vector<std::string> replies;
    int32_t code;
    size_t chunks;
  };
  // Code 7 ends any reply outside the protocol, code 1 comes with the server's own ret for a
  // server error, and code 0 comes with a completion. A resend repeats offset 0. Four resend
  // requests, or four offsets that do not move, end the upload after four chunks.
  const Case cases[] = {
      {"status 0 at the end of the file", {S::sendMore(1000)}, 7, 1},
      {"status 2 resends the same offset", {S::sendAgain()}, 0, 2},
      {"no status byte", {S::reply(0, "")}, 7, 1},
      {"status 0 without its offset", {S::reply(0, std::string(1, '\0'))}, 7, 1},
      {"a body longer than the reply says", {S::reply(0, std::string(1, '\1'), 9)}, 7, 1},
      {"a 17-byte completion", {S::complete()}, 0, 1},
      {"wrong magic", {S::reply(0, std::string(1, '\1'), std::nullopt, false)}, 7, 1},
      {"short", {std::string("\xAB\xCD")}, 7, 1},
      {"a server error", {S::reply(42, "")}, 1, 1},
      {"an unknown status", {S::reply(0, std::string(1, '\7'))}, 7, 1},
      {"asked again and again", {S::sendAgain(), S::sendAgain(), S::sendAgain(), S::sendAgain()}, 7, 4},
      {"an offset that does not move", {S::sendMore(0), S::sendMore(0), S::sendMore(0), S::sendMore(0)}, 7, 4},
  };
  for (const Case& c : cases) {
    session_->cgi.clear();
    // Chunks accumulate on the server across cases, so only those sent after this count belong to
    // the current case.
    const size_t before = storage_.chunks().size();
    storage_.queueReplies(c.replies);
    auto request = upload(1000);
    const auto done = result();
    ASSERT_TRUE(done) << c.what;
    EXPECT_EQ(done->detailRetCode(), c.code) << c.what;
    EXPECT_EQ(done->retCode(), 0) << c.what;
    const auto chunks = storage_.chunks();
    ASSERT_EQ(chunks.size() - before, c.chunks) << c.what;
    for (size_t i = before; i < chunks.size(); ++i) EXPECT_EQ(chunks[i].offset, 0u) << c.what;
    if (c.code == 1) EXPECT_EQ(done->jsonResponse()->get("ret"), ns::Value(int64_t{42})) << c.what;
    EXPECT_EQ(session_->cgi.size(), 1u) << "one report: " << c.what;
  }
}

// A csum that is not hex text, or a sha of only 32 hex digits, sends no chunk. The CGI reply is
// then reported as it is, with no nested jsonResponse.
TEST_F(CloudDriveTest, ADigestThatIsNotTwentyBytesStartsNoTransfer) {
  auto unreadableKey = upload(10, kSha40, "0G");
  ASSERT_TRUE(result());
  EXPECT_TRUE(storage_.chunks().empty()) << "a key that is no hex text";
  session_->cgi.clear();

  auto request = upload(10, "00112233445566778899aabbccddeeff");
  const auto done = result();
  ASSERT_TRUE(done);
  EXPECT_TRUE(storage_.chunks().empty());
  const ns::Value data = done->jsonResponse()->get("data");
  ASSERT_TRUE(data.isDictionary());
  EXPECT_EQ(data.asDictionary()->get("file_id"), ns::Value("F")) << "the CGI reply itself";
  EXPECT_FALSE(done->jsonResponse()->contains("jsonResponse"));
}

// The ticket's encrypted URL, cookie name, cookie value, host and port lead to a GET of
// /fts_handler/ENC/ that carries the cookie. The body comes back as data under kZudazoParamData.
TEST_F(CloudDriveTest, DownloadsCarryTheTicketsCookie) {
  storage_.serveDownload("/fts_handler/ENC/", "FTN5K=abc", "file bytes, any length but sixteen");
  ticket("/zudazo/download_photo", {{"dl_encrypt_url", "ENC"},
                                    {"dl_cookie_name", "FTN5K"},
                                    {"dl_cookie_value", "abc"},
                                    {"dl_svr_host", "127.0.0.1"},
                                    {"dl_svr_port", storage_.port()}});
  auto request = RZAPIRequest::request<ZudAzo_download_photo_GET>();
  request->setParam_file_id(ns::Value("F"));
  ASSERT_TRUE(facade_->sendAPIRequest(request, session_));
  auto done = result();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->detailRetCode(), 0);
  const ns::Value bytes = done->jsonResponse()->get(kZudazoParamData);
  ASSERT_TRUE(bytes.isData());
  EXPECT_EQ(ns::stringFromData(*bytes.asData()), "file bytes, any length but sixteen");
  EXPECT_EQ(storage_.downloads().at(0).header("Cookie"), "FTN5K=abc");

  // Sixteen bytes are the error header, whatever its code.
  session_->cgi.clear();
  storage_.serveDownload("/fts_handler/ENC/", "FTN5K=abc", qmtest::FakeStorageServer::reply(0, ""));
  auto again = RZAPIRequest::request<ZudAzo_download_photo_GET>();
  ASSERT_TRUE(facade_->sendAPIRequest(again, session_));
  done = result();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->detailRetCode(), 1);
  EXPECT_EQ(done->jsonResponse()->get("ret"), ns::Value(int64_t{0}));

  // A callback that declines the transfer gets the CGI reply.
  session_->cgi.clear();
  session_->vetoDownload = true;
  auto vetoed = RZAPIRequest::request<ZudAzo_download_photo_GET>();
  ASSERT_TRUE(facade_->sendAPIRequest(vetoed, session_));
  done = result();
  ASSERT_TRUE(done);
  const ns::Value data = done->jsonResponse()->get("data");
  ASSERT_TRUE(data.isDictionary());
  EXPECT_EQ(data.asDictionary()->get("dl_encrypt_url"), ns::Value("ENC"));
  // The vetoed request made no download, so the count stays at the two made before.
  EXPECT_EQ(storage_.downloads().size(), 2u);
}

// Hex text is read two digits at a time in either case, and a space between pairs is allowed. An
// odd number of digits or any non-hex character gives null, and empty text gives empty data.
TEST(HexTextTest, PairsOfHexDigits) {
  struct Case {
    const char* text;
    std::optional<ns::Data> bytes;
  };
  const Case cases[] = {
      {"0a ff", ns::Data{0x0A, 0xFF}}, {"0AFF", ns::Data{0x0A, 0xFF}}, {"", ns::Data{}},
      {"abc", std::nullopt},          {"0G", std::nullopt},           {"0x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RZ_NSDataFromHex16String(std::string(c.text)), c.bytes) << c.text;
  EXPECT_EQ(RZ_NSDataFromHex16String(std::nullopt), std::nullopt);
}

}  // namespace
