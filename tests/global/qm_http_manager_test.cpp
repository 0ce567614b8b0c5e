// The service client's MRP calls against the operator's server on loopback: what each request
// carries (identity, ids, ranges, coordinates), what the handlers receive from real replies, from
// scripted failures and from a closed port, the launch GUID, and the toast table.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "platform/ui/window.h"
#include "src/global/qm_push_identity.h"
#include "tests/global/service_fixture.h"

namespace {

using qmtest::ServiceTest;
using Secrets = QMHTTPManager::Secrets;

// Runs the client's MRP calls against a loopback server that decodes each request into typed
// objects, so tests read back the fields the client sent through lastRequest<T> and callsOf.
// Values stored beforehand (token, user id, location, GUID) feed the caller identity and the
// requests. contains searches raw request bytes for an encoded sub-structure, which distinguishes
// a field that was left out from one sent with its default. runFailingCalls issues five calls at
// once and records into Outcomes what each handler saw. It is shared by the scripted-failure test
// and the closed-port test.
bool contains(const ns::Data& haystack, const ns::Data& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

ns::Data bytes(const std::string& text) { return ns::Data(text.begin(), text.end()); }

TEST_F(ServiceTest, FeedPageCarriesTypeCountRangeCoordinatesAndTheCaller) {
  store()->setObjectForever(ns::Value("tok-1"), kFetchToken);
  store()->setObjectForever(ns::Value("42"), kUserID);
  store()->setObjectForever(ns::Value("31.230400,121.473700"), kCurrentLocation);

  bool answered = false;
  // The arguments are begin id -1, end id 0 and feed type 1; the request below must carry them
  // along with a fixed page size of 20.
  client().loadSecretListWithBeginID(-1, 0, 1, [&](int32_t status, int64_t next, int32_t, const auto& secrets, const auto& error) {
    answered = true;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(next, 0);
    ASSERT_TRUE(secrets.has_value());
    EXPECT_TRUE(secrets->empty());
    EXPECT_EQ(error, nullptr);
  });
  waitFor([&] { return answered; });

  auto request = server().lastRequest<ZARNSecretListReq>("getSecretList");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->tbe_iType(), 1);
  EXPECT_EQ(request->tbe_iCount(), 20);
  ASSERT_NE(request->tbe_tRange(), nullptr);
  EXPECT_EQ(request->tbe_tRange()->tbe_lBeginId(), -1);
  EXPECT_EQ(request->tbe_tRange()->tbe_lEndId(), 0);
  EXPECT_EQ(request->tbe_sCoord(), "31.230400,121.473700");
  ASSERT_NE(request->tbe_tUserId(), nullptr);
  EXPECT_EQ(request->tbe_tUserId()->tbe_sToken(), "tok-1");
  EXPECT_EQ(request->tbe_tUserId()->tbe_lUId(), 42);
  // The caller identity is built from the stored token, the stored user id parsed from text, and a
  // fixed UA string.
  EXPECT_EQ(request->tbe_tUserId()->tbe_sUA(), "ios&110&store");

  const auto call = server().callsOf("getSecretList").back();
  EXPECT_EQ(call.servant, "zarn");
  EXPECT_EQ(call.requestType, "ZARN.SecretListReq");
  // MRP calls go as one POST to "/" with this content type, and the servant and request type
  // travel inside the envelope.
  const auto http = operator_.http().requests().back();
  EXPECT_EQ(http.method, "POST");
  EXPECT_EQ(http.path, "/");
  EXPECT_EQ(http.header("Content-Type"), "application/multipart-formdata");

  // The same page without a stored location sends the empty text.
  store()->removeObjectForKey(kCurrentLocation);
  answered = false;
  // The notification page uses the same page size, and also sends the empty text when no location
  // is stored.
  client().loadNotificationListWithBeginID(-1, 0, [&](int64_t, const auto&, const auto&) { answered = true; });
  waitFor([&] { return answered; });
  auto notifications = server().lastRequest<ZARNPushMsgReq>("getPushMsg");
  ASSERT_NE(notifications, nullptr);
  EXPECT_EQ(notifications->tbe_sCoord(), "");
  EXPECT_EQ(notifications->tbe_iCount(), 20);
}

TEST_F(ServiceTest, WithoutATokenTheCallerGoesOutWithoutSTokenAndUserZero) {
  // expected sets sToken to nullopt, while withEmptyToken leaves the type's default. The sent
  // bytes must contain only the first encoding, so a missing token is left out rather than sent as
  // the default.
  auto expected = std::make_shared<ZARNUserId>();
  expected->setTbe_sUA("ios&110&store");
  expected->setTbe_sToken(std::nullopt);
  auto withEmptyToken = std::make_shared<ZARNUserId>();
  withEmptyToken->setTbe_sUA("ios&110&store");

  bool answered = false;
  client().getNotificationCountWithCompleteHandle([&](int32_t, int32_t, int32_t, const auto&) { answered = true; });
  waitFor([&] { return answered; });
  const ns::Data sent = server().callsOf("getMsgNum").back().requestBytes;
  EXPECT_TRUE(contains(sent, *expected->toData()));
  EXPECT_FALSE(contains(sent, *withEmptyToken->toData()));
  // Without a stored user id, lUId is 0.
  EXPECT_EQ(server().lastRequest<ZARNGetMsgNumReq>("getMsgNum")->tbe_tUserId()->tbe_lUId(), 0);

  // A stored number counts as the user id just as its text does.
  store()->setObjectForever(ns::Value(int64_t{-7}), kUserID);
  // getUserID reads the store directly, so no request is needed to see the numeric value.
  EXPECT_EQ(QMHTTPManager::getUserID()->tbe_lUId(), -7);
}

TEST_F(ServiceTest, PostingThenListingReturnsTheNewSecret) {
  store()->setObjectForever(ns::Value("9"), kUserID);
  QMPostSecretInfo post;
  post.setContent("今天很开心");
  post.setColorID(3);
  post.setCity("上海市");
  post.setLocation("31.230400,121.473700");
  post.setPictureURL("");
  int32_t posted = 99;
  // A successful post reports status 0 and value 0, and sends the color, city and coordinates as
  // they were set.
  client().postSecretWithInfo(post, [&](int32_t status, int32_t value, const auto& error) {
    posted = status;
    EXPECT_EQ(value, 0);
    EXPECT_EQ(error, nullptr);
  });
  waitFor([&] { return posted != 99; });
  EXPECT_EQ(posted, 0);
  auto sent = server().lastRequest<ZARNPostSecretReq>("postSecret");
  EXPECT_EQ(sent->tbe_iColorId(), 3);
  EXPECT_EQ(sent->tbe_sLocal(), "上海市");
  EXPECT_EQ(sent->tbe_sCoord(), "31.230400,121.473700");

  std::optional<Secrets> page;
  client().loadSecretListWithBeginID(-1, 0, 0, [&](int32_t, int64_t, int32_t, const auto& secrets, const auto&) {
    // value_or ensures page is set even when rows are absent, so the wait ends and the size check
    // reports the failure.
    page = secrets.value_or(Secrets{});
  });
  waitFor([&] { return page.has_value(); });
  ASSERT_EQ(page->size(), 1u);
  EXPECT_EQ((*page)[0]->content(), "今天很开心");
  EXPECT_EQ((*page)[0]->colorID(), 3);
  EXPECT_EQ((*page)[0]->localCity(), "上海市");
  EXPECT_EQ((*page)[0]->type(), 4);  // the viewer's own
  // The listed id equals the id of the server's newest secret, so the page shows the post just
  // made.
  EXPECT_EQ((*page)[0]->secretID(), server().secrets().back().id);
}

TEST_F(ServiceTest, LikesOfCommentsAndOfSecretsSendTheirIds) {
  const int64_t secretID = server().addSecret({.authorID = 5, .content = "s"});
  bool commented = false;
  QMPostCommentInfo comment;
  comment.setPostID(secretID);
  comment.setFirstId(5);
  comment.setCommentString("第一");
  std::shared_ptr<QMCommentInfo> made;
  client().postCommentWithInfo(comment, [&](int32_t status, const auto& info, const auto&) {
    EXPECT_EQ(status, 0);
    made = info;
    commented = true;
  });
  waitFor([&] { return commented; });
  ASSERT_NE(made, nullptr);
  // The first comment on a secret gets floor 1, and its commentID is the target of the type 1 like
  // below.
  EXPECT_EQ(made->floorNum(), 1);
  const int64_t commentID = made->commentID();

  const struct {
    int32_t type;
    int64_t lId;
    int64_t lSId;
  } cases[] = {{1, commentID, secretID}, {0, secretID, 0}};
  for (const auto& c : cases) {
    QMPostFavorInfo like;
    like.setType(c.type);
    like.setSecretID(secretID);
    like.setCommentID(commentID);
    like.setFavoredAuthorID(5);
    int32_t status = 99;
    client().postFavorWithInfo(like, [&](int32_t s, int32_t, const auto&) { status = s; });
    waitFor([&] { return status != 99; });
    EXPECT_EQ(status, 0);
    auto sent = server().lastRequest<ZARNPostFavorReq>("postFavor");
    EXPECT_EQ(sent->tbe_lId(), c.lId) << c.type;
    EXPECT_EQ(sent->tbe_lSId(), c.lSId) << c.type;
    EXPECT_EQ(sent->tbe_iType(), c.type);
    EXPECT_EQ(sent->tbe_iOp(), 0);
    EXPECT_EQ(sent->tbe_lFavoredId(), 5);
  }
  // Each target received exactly one like, so neither like was applied to the wrong object.
  EXPECT_EQ(server().secrets().back().likedBy.size(), 1u);
  EXPECT_EQ(server().comments().back().likedBy.size(), 1u);
}

TEST_F(ServiceTest, DetailSendsTheAuthorAndBuildsTheThread) {
  const int64_t secretID = server().addSecret({.authorID = 77, .content = "detail"});
  bool done = false;
  QMPostCommentInfo comment;
  comment.setPostID(secretID);
  comment.setCommentString("hi");
  client().postCommentWithInfo(comment, [&](int32_t, const auto&, const auto&) { done = true; });
  waitFor([&] { return done; });

  done = false;
  // The second argument is the author id, and it travels as lFirstId in the content request.
  client().loadSecretDetailWithSecretID(secretID, 77, [&](int32_t status, int32_t favors, int32_t count,
                                                          const auto& comments, const auto& secret, const auto& error) {
    done = true;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(favors, 0);
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(comments.has_value());
    ASSERT_EQ(comments->size(), 1u);
    EXPECT_EQ((*comments)[0]->commentContent(), "hi");
    ASSERT_NE(secret, nullptr);
    EXPECT_EQ(secret->content(), "detail");
    EXPECT_EQ(error, nullptr);
  });
  waitFor([&] { return done; });
  auto sent = server().lastRequest<ZARNContentListReq>("getSecretContent");
  EXPECT_EQ(sent->tbe_lSId(), secretID);
  EXPECT_EQ(sent->tbe_lFirstId(), 77);
}

TEST_F(ServiceTest, ServerStatusesPassThroughUnchanged) {
  // Scripted negative statuses reach the handlers unchanged with no error object, and the list
  // handler still receives rows.
  server().script("postSecret", {.status = -112});
  server().script("getSecretList", {.status = -119});
  int32_t posted = 99, listed = 99;
  client().postSecretWithInfo(QMPostSecretInfo(), [&](int32_t s, int32_t, const auto& error) {
    posted = s;
    EXPECT_EQ(error, nullptr);
  });
  client().loadSecretListWithBeginID(-1, 0, 0, [&](int32_t s, int64_t, int32_t, const auto& rows, const auto&) {
    listed = s;
    EXPECT_TRUE(rows.has_value());
  });
  waitFor([&] { return posted != 99 && listed != 99; });
  EXPECT_EQ(posted, -112);
  EXPECT_EQ(listed, -119);
  // The refused post left nothing on the server.
  EXPECT_TRUE(server().secrets().empty());
}

// What every kind of handler receives when the answer is no usable reply.
struct Outcomes {
  // Each field starts at 99 or true, values that no failure produces. A handler that never ran
  // therefore fails the checks, which expect -1, 0 or false.
  int32_t pageStatus = 99;
  int64_t pageNext = 99;
  bool pageRows = true;
  ns::ErrorPtr pageError;
  int64_t notificationNext = 99;
  bool notificationRows = true;
  // A count rather than a flag, so a launch handler that runs twice shows as 2.
  int launchCalls = 0;
  bool launchReply = true;
  int32_t launchValue = 99;
  ns::ErrorPtr launchError;
  int32_t bindStatus = 99;
  int32_t detailStatus = 99;
  bool detailSecret = true;
};

// All five calls are in flight before pump runs. The handlers write into o by reference, so pump
// must see every one finish before o is returned.
Outcomes runFailingCalls(const std::function<bool(const std::function<bool()>&)>& pump) {
  Outcomes o;
  auto& client = *QMHTTPManager::defaultManager();
  client.loadSecretListWithBeginID(-1, 0, 0, [&](int32_t s, int64_t next, int32_t, const auto& rows, const auto& e) {
    o.pageStatus = s;
    o.pageNext = next;
    o.pageRows = rows.has_value();
    o.pageError = e;
  });
  client.loadNotificationListWithBeginID(-1, 0, [&](int64_t next, const auto& rows, const auto&) {
    o.notificationNext = next;
    o.notificationRows = rows.has_value();
  });
  client.updateServerWithCompleteHandle([&](const auto& upgrade, int32_t value, const auto& e) {
    ++o.launchCalls;
    o.launchReply = upgrade != nullptr;
    o.launchValue = value;
    o.launchError = e;
  });
  client.loadSecretDetailWithSecretID(1, 2, [&](int32_t s, int32_t, int32_t, const auto&, const auto& secret, const auto&) {
    o.detailStatus = s;
    o.detailSecret = secret != nullptr;
  });
  client.bindPushServiceWithCompleteHandle([&](int32_t s, int32_t, const auto&) { o.bindStatus = s; });
  // The wait covers all five handlers; if any never runs, pump reports failure and the untouched
  // sentinels fail the caller's checks.
  EXPECT_TRUE(pump([&] {
    return o.pageStatus != 99 && o.notificationNext != 99 && o.launchCalls > 0 && o.detailStatus != 99 &&
           o.bindStatus != 99;
  }));
  return o;
}

TEST_F(ServiceTest, UnusableRepliesReachTheHandlersAsFailures) {
  const struct {
    const char* name;
    qmop::CallScript script;
    // HTTP 500 and a closed connection are transport errors that bring an error object. Garbled
    // envelopes or payloads give the same -1 results with no error.
    bool transportError;
  } cases[] = {
      {"garbage", {.rawBody = std::string("\x01\x02 not an envelope")}, false},
      {"missing tRsp", {.omitResponse = true}, false},
      {"tRsp that does not decode", {.garbleResponse = true}, false},
      {"HTTP 500", {.httpStatus = 500}, true},
      {"closed connection", {.closeWithoutReply = true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The "*" script applies to every call, so all five requests get the same unusable reply.
    server().script("*", c.script);
    const Outcomes o = runFailingCalls([](const std::function<bool()>& done) { return pumpUntil(done); });
    EXPECT_EQ(o.pageStatus, -1);
    EXPECT_EQ(o.pageNext, -1);
    EXPECT_FALSE(o.pageRows);
    EXPECT_EQ(o.pageError != nullptr, c.transportError);
    EXPECT_EQ(o.notificationNext, -1);
    EXPECT_FALSE(o.notificationRows);
    EXPECT_EQ(o.launchCalls, 1);
    EXPECT_FALSE(o.launchReply);
    // The launch handler receives a null reply and value 0, not -1.
    EXPECT_EQ(o.launchValue, 0);
    EXPECT_EQ(o.launchError != nullptr, c.transportError);
    EXPECT_EQ(o.detailStatus, -1);
    EXPECT_FALSE(o.detailSecret);
    // Bind reads no reply: only the transport's failure counts.
    EXPECT_EQ(o.bindStatus, c.transportError ? -1 : 0);
  }
  // Failed launches stored no GUID.
  EXPECT_TRUE(QMDatabaseOperator::defaultOperator()->objectForKey(kGUID).isNil());
}

TEST_F(ServiceTest, AClosedPortGivesMinusOneWithTheError) {
  const std::string closedURL = "http://127.0.0.1:" + std::to_string(qmtest::refusedPort());
  QMServerHosts hosts = QMServerHosts::current();
  hosts.mrpEndpoint = closedURL;
  // Only the MRP endpoint is pointed at the refused port, so every call fails to connect.
  QMServerHosts::set(hosts);
  const Outcomes o = runFailingCalls([](const std::function<bool()>& done) { return pumpUntil(done); });
  EXPECT_EQ(o.pageStatus, -1);
  EXPECT_EQ(o.pageNext, -1);
  EXPECT_FALSE(o.pageRows);
  EXPECT_NE(o.pageError, nullptr);
  EXPECT_EQ(o.notificationNext, -1);
  EXPECT_NE(o.launchError, nullptr);
  EXPECT_EQ(o.bindStatus, -1);
  // No call reached the loopback server.
  EXPECT_TRUE(server().calls().empty());
}

TEST_F(ServiceTest, LaunchStoresTheGUIDAndSendsItBack) {
  server().setLaunchGUID(bytes("guid-0001"));
  server().setUpgrade(1, "新版本", "更新说明", "http://example.invalid/app", "2014-06-01");
  std::shared_ptr<CommUpgradeRsp> upgrade;
  int calls = 0;
  client().updateServerWithCompleteHandle([&](const auto& reply, int32_t, const auto&) {
    upgrade = reply;
    ++calls;
  });
  waitFor([&] { return calls == 1; });
  ASSERT_NE(upgrade, nullptr);
  EXPECT_EQ(upgrade->tbe_sTitle(), "新版本");
  const ns::Value stored = store()->objectForKey(kGUID);
  // The GUID is stored as raw bytes and is returned byte for byte.
  ASSERT_NE(stored.asData(), nullptr);
  EXPECT_EQ(*stored.asData(), bytes("guid-0001"));

  auto first = server().lastRequest<CommLaunchReq>("doLaunch");
  EXPECT_EQ(server().callsOf("doLaunch").back().requestType, "Comm.LaunchReq");
  auto ua = first->tbe_tUB()->tbe_tUA();
  EXPECT_EQ(ua->tbe_sChannel(), "ios");
  EXPECT_EQ(ua->tbe_sVersion(), "1.0");
  EXPECT_EQ(ua->tbe_ePlat(), 2);
  EXPECT_EQ(ua->tbe_iWidth(), 320);
  EXPECT_EQ(first->tbe_tUB()->tbe_eType(), 3);
  // The first launch has no stored GUID, so vGuid is left out.
  EXPECT_FALSE(first->tbe_tUB()->tbe_vGuid().has_value());

  // An upgrade check sends its type and the GUID that the launch stored, under a different channel
  // from the launch's.
  client().checkUpgrade(2, [&](const auto& reply, int32_t, const auto&) {
    upgrade = reply;
    ++calls;
  });
  waitFor([&] { return calls == 2; });
  EXPECT_EQ(upgrade->tbe_iStatus(), 1);
  auto second = server().lastRequest<CommUpgradeReq>("doUpgrade");
  EXPECT_EQ(server().callsOf("doUpgrade").back().requestType, "Comm.UpgradeReq");
  EXPECT_EQ(second->tbe_iUpgradeType(), 2);
  EXPECT_EQ(second->tbe_tUB()->tbe_tUA()->tbe_sChannel(), "velmor");
  EXPECT_EQ(second->tbe_tUB()->tbe_vGuid(), bytes("guid-0001"));
}

// The client reads the push ids from whatever application delegate also implements QMPushIdentity.
class PushDelegate : public ui::ApplicationDelegate, public QMPushIdentity {
 public:
  std::optional<std::string> userId() const override { return "push-user"; }
  std::optional<std::string> channelId() const override { return "channel-9"; }
};

TEST_F(ServiceTest, BindAndUnbindSendThePushIdsOfTheApplicationDelegate) {
  auto delegate = std::make_shared<PushDelegate>();
  ui::Application::sharedApplication()->setDelegate(delegate);
  int done = 0;
  client().bindPushServiceWithCompleteHandle([&](int32_t status, int32_t, const auto&) {
    EXPECT_EQ(status, 0);
    ++done;
  });
  waitFor([&] { return done == 1; });
  client().unbindPushServiceWithCompleteHandle([&](int32_t, int32_t, const auto&) { ++done; });
  waitFor([&] { return done == 2; });
  const auto bindings = server().bindings();
  ASSERT_EQ(bindings.size(), 2u);
  EXPECT_EQ(bindings[0].pushUserID, "push-user");
  EXPECT_EQ(bindings[0].channelID, "channel-9");
  // Bind is recorded as type 0 and unbind as type 1, and both carry the same ids.
  EXPECT_EQ(bindings[0].type, 0);
  EXPECT_EQ(bindings[1].type, 1);

  // A delegate without the push ids leaves both fields out.
  ui::Application::sharedApplication()->setDelegate(nullptr);
  client().bindPushServiceWithCompleteHandle([&](int32_t, int32_t, const auto&) { ++done; });
  waitFor([&] { return done == 3; });
  // The expected bind request is built with both ids left out and the current user id, then looked
  // up among the raw bytes that were sent.
  auto plain = std::make_shared<ZARNBindMsgReq>();
  plain->setTbe_sId(std::nullopt);
  plain->setTbe_channelid(std::nullopt);
  plain->setTbe_tUserId(QMHTTPManager::getUserID());
  EXPECT_TRUE(contains(server().callsOf("bindMsg").back().requestBytes, *plain->toData()));
}

TEST_F(ServiceTest, EveryHandlerRunsOnceOnTheMainThread) {
  const int64_t secretID = server().addSecret({.authorID = 3, .content = "x"});
  server().setGuides({{.id = 1, .content = "欢迎"}});
  std::map<std::string, int> calls;
  // Atomic because hit counts calls made from a thread other than the main one, and those must be
  // counted reliably.
  std::atomic<int> offMain{0};
  auto hit = [&](const char* name) {
    ++calls[name];
    if (!ns::RunLoop::isMainThread()) ++offMain;
  };
  // name is captured by value, because the string pointer passed to status must outlive the
  // factory call.
  auto status = [&](const char* name) { return [&, name](int32_t, int32_t, const ns::ErrorPtr&) { hit(name); }; };
  client().postSecretWithInfo(QMPostSecretInfo(), status("postSecret"));
  client().loadSecretListWithBeginID(-1, 0, 0, [&](auto...) { hit("getSecretList"); });
  client().loadSecretDetailWithSecretID(secretID, 3, [&](auto...) { hit("getSecretContent"); });
  client().postCommentWithInfo(QMPostCommentInfo(), [&](auto...) { hit("postContent"); });
  client().postFavorWithInfo(QMPostFavorInfo(), status("postFavor"));
  client().postReportWithSecretID(secretID, 1, 3, status("postReport"));
  client().removeSecrettWithSecretID(secretID, 3, status("removeSecret"));
  client().cleanTrailWithSecretID(0, 0, status("cleanTrail"));
  client().loadNotificationListWithBeginID(-1, 0, [&](auto...) { hit("getPushMsg"); });
  client().getNotificationCountWithCompleteHandle([&](auto...) { hit("getMsgNum"); });
  client().feedbackWithContent("意见", status("feedBack"));
  client().shareFetchWithSecretID(secretID, status("setUserSecretShare"));
  client().bindPushServiceWithCompleteHandle(status("bind"));
  client().unbindPushServiceWithCompleteHandle(status("unbind"));
  client().getSystemGuideWithCompleteHandle([&](int32_t s, int32_t, const auto& guides, const auto&) {
    hit("getSystemList");
    EXPECT_EQ(s, 0);
    ASSERT_TRUE(guides.has_value());
    ASSERT_EQ(guides->size(), 1u);
    EXPECT_EQ((*guides)[0]->type(), 3);
  });
  client().updateServerWithCompleteHandle([&](auto...) { hit("doLaunch"); });
  client().checkUpgrade(1, [&](auto...) { hit("doUpgrade"); });
  // Seventeen distinct names have been hit, which means every handler has run at least once.
  waitFor([&] { return calls.size() == 17; });
  // Every call's reply has arrived; none may come twice.
  EXPECT_EQ(server().calls().size(), 17u);
  for (const auto& [name, count] : calls) EXPECT_EQ(count, 1) << name;
  EXPECT_EQ(offMain.load(), 0);
  EXPECT_EQ(server().feedback(), std::vector<std::string>{"意见"});
  auto feedback = server().lastRequest<ZARNFeedBackReq>("feedBack");
  // Feedback carries the version "1.0" and a non-empty platform.
  EXPECT_EQ(feedback->tbe_sVersion(), "1.0");
  EXPECT_FALSE(feedback->tbe_sPlatform().value_or("").empty());
  // Handlers may be absent.
  client().postSecretWithInfo(QMPostSecretInfo(), nullptr);
  client().loadSecretListWithBeginID(-1, 0, 0, nullptr);
  // Nineteen is the 17 calls above plus the two without handlers; those can only be waited on
  // through the server.
  waitFor([&] { return server().calls().size() == 19u; });
}

// Only the known negative codes raise a toast; the other negative codes, 0 and 5 raise none.
TEST_F(ServiceTest, ToastsOnlyForTheKnownNegativeCodes) {
  auto window = std::make_shared<ui::Window>(gfx::Rect(0, 0, 320, 568));
  window->makeKeyAndVisible();
  auto global = QMGlobal::shareInstance();
  const struct {
    int32_t code;
    const char* message;
  } cases[] = {
      {-112, "发送失败，内容包含敏感词"}, {-109, "该注册账号已存在"}, {-108, "账号密码不正确"},
      {-107, "该账号不存在"},             {-104, "该秘密已被删除"},   {-99, "输入验证码不正确"},
      {-98, "验证码未生成"},              {-97, "验证码已过期"},      {-96, "验证码获取次数过多，请稍候重试"},
      {-89, "请求失败"},                  {-111, nullptr},            {-100, nullptr},
      {-119, nullptr},                    {0, nullptr},               {5, nullptr},
  };
  for (const auto& c : cases) {
    client().notifyMessageWithErrorType(c.code);
    if (c.message) {
      ASSERT_EQ(global->messagesArray().size(), 1u) << c.code;
      EXPECT_EQ(global->messagesArray().back(), c.message);
      EXPECT_EQ(global->toastHUD()->labelText(), c.message);
      // Advancing past the toast's duration and its animation clears it, which the check after
      // each case relies on.
      clock_->advance(QMGlobal::kToastDuration + PGProgressHUD::kAnimationDuration);
    }
    EXPECT_TRUE(global->messagesArray().empty()) << c.code;
  }
}

}  // namespace
