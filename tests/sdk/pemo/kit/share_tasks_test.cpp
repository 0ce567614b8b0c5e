// The share fallbacks and tasks: the one task slot, the preview download and upload on the manual
// clock against loopback servers, the H5 share page's answers and its web window.
#include "src/sdk/pemo/kit/pemo_preview_tasks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image.h"
#include "src/sdk/pemo/kit/pemo_api_interface.h"
#include "src/sdk/pemo/share/pemo_api.h"
#include "src/sdk/pemo/share/pemo_open_api_utility.h"
#include "src/sdk/pemo/share/pemo_web_view_kit.h"
#include "tests/sdk/pemo/kit/kit_fixture.h"
#include "tests/sdk/pemo/kit/test_package.h"
#include "tests/support/loopback_server.h"

namespace {

using qmtest::LoopbackReply;

// A share function that notes, for each share, whether the bytes of a preview came with it and
// what "resendUrlObjectSyncShare" answers then.
constexpr const char* kTaskShareScript = R"JS(
var shareTest = {shares: [], resends: []};
rezidar.share.shareMessageToPemo = function (d) {
  shareTest.shares.push(d.key_ImageDataArray ? 'bytes' : 'none');
  shareTest.resends.push(String(nativeApi.resendUrlObjectSyncShare()));
  return '0';
};
)JS";

// Encodes a width × height PNG with a gradient, so decoding yields a real picture; the dereference
// relies on encoding succeeding.
ns::Data pictureBytes(int width, int height) {
  gfx::Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap.setPixel(x, y, gfx::Pixel{uint8_t(x), uint8_t(y), 90, 255});
  return *gfx::PNGRepresentation(gfx::Image(bitmap));
}

// The bytes as a string, used for reply bodies and for reading the multipart request.
std::string textOf(const ns::Data& data) { return std::string(data.begin(), data.end()); }

// A task that only notes its runs and ends when the test says so.
class ProbeTask : public PemoApiTask {
 public:
  // main only counts runs and never finishes by itself, so the task keeps the slot until end or
  // destruction.
  void main() override { ++runs; }
  // finish releases the slot if this task holds it.
  void end() { finish(); }
  int runs = 0;
};

// Keeps only answers; the tasks' failures and the H5 page answers arrive through onResp.
class Recorder : public PemoApiInterfaceDelegate {
 public:
  void onReq(const std::shared_ptr<PemoBaseReq>&) override {}
  void onResp(const std::shared_ptr<PemoBaseResp>& resp) override { answers.push_back(resp); }
  std::vector<std::shared_ptr<PemoBaseResp>> answers;
};

class Session : public RezidarSessionDelegate {};

class ShareTasksTest : public qmtest::KitFixture {
 protected:
  // The server answers a PNG, a non-picture and a held reply, and the OpenCGI origin points at it,
  // so uploads also reach this server.
  ShareTasksTest() {
    server_.reply("GET", "/p.png", LoopbackReply{200, {{"Content-Type", "image/png"}}, textOf(png_)});
    // "false" is no picture, and the request layer then also reports it as a failure.
    server_.reply("GET", "/junk", LoopbackReply::text("false"));
    // A held reply never answers until released, which lets the manual clock drive timeouts.
    server_.reply("GET", "/silent", LoopbackReply::held());
    RezidarHosts::setOrigin(RezidarService::OpenCGI, {"http", "127.0.0.1", server_.port()});
  }
  ~ShareTasksTest() override {
    // Stops the server and then pumps with a limit of 2 until no request is loading, so no load
    // outlives its test.
    server_.stop();
    pumpUntil([] { return RezidarRequest::loadingCount() == 0; }, 2);
  }

  // The facade over the test's share function.
  void startWithTestScript() {
    // The package goes in before the facade is built, so the facade loads the test's share
    // function.
    qmtest::installTestPackage(home_.path(), kTaskShareScript);
    facade_ = RezidarOAuth::initWithAppId("100735921", session_);
  }

  // A news link with only a preview URL on the loopback server.
  std::shared_ptr<PemoApiNewsObject> linkTo(const std::string& previewPath) {
    // The link has a preview URL but no preview bytes, so a share of it starts a download.
    return PemoApiNewsObject::objectWithURL(ns::URL::URLWithString("https://example.com/s"), "title", "text",
                                            ns::URL::URLWithString(server_.url(previewPath)));
  }

  static std::string shares() { return run("shareTest.shares.join(',')"); }
  static std::string resends() { return run("shareTest.resends.join(',')"); }

  // Wraps the object as a share-to-Pemo message, the message type the preview tasks handle.
  static std::shared_ptr<PemoApiMessage> message(const std::shared_ptr<PemoApiObject>& object) {
    return PemoApiMessage::messageWithObject(object, kPemoApiMessageTypeShareToPemo);
  }

  // Lets the posted tasks start and the loopback server see count requests.
  void waitForRequests(size_t count) {
    // Pumps until the server has seen count requests, then runs one more zero-wait pass of the
    // main loop.
    ASSERT_TRUE(pumpUntil([&] { return server_.requestCount() >= count; }));
    ns::RunLoop::main().runOnce(0);
  }

  qmtest::LoopbackServer server_;
  // A 300×200 picture, so the upload test can see it reduced to 140×140.
  ns::Data png_ = pictureBytes(300, 200);
  std::shared_ptr<RezidarSessionDelegate> session_ = std::make_shared<Session>();
  std::shared_ptr<RezidarOAuth> facade_;
};

// ---- The one task slot ----

TEST_F(ShareTasksTest, OneTaskAtATimeAndTheSlotIsFreedWhenTheTaskEnds) {
  auto first = std::make_shared<ProbeTask>();
  auto second = std::make_shared<ProbeTask>();
  // Posting only queues; the task runs on the next pass of the main loop.
  first->postOnMainThread();
  second->postOnMainThread();
  EXPECT_EQ(first->runs, 0) << "posted, not run at once";
  // On that pass the first task takes the slot and runs; the second finds the slot taken and is
  // dropped without running.
  ns::RunLoop::main().runOnce(0);
  EXPECT_EQ(first->runs, 1);
  EXPECT_EQ(second->runs, 0) << "dropped while the first holds the slot";
  EXPECT_TRUE(first->holdsSlot());
  EXPECT_FALSE(second->holdsSlot());

  // A dropped task going away leaves the slot to its holder.
  second.reset();
  // Destroying the dropped task leaves the slot with its holder.
  EXPECT_TRUE(PemoApiTask::isRunning());

  // The first ends while something still holds it: the slot is free at once.
  first->end();
  EXPECT_FALSE(PemoApiTask::isRunning());
  auto third = std::make_shared<ProbeTask>();
  third->postOnMainThread();
  ns::RunLoop::main().runOnce(0);
  EXPECT_EQ(third->runs, 1);
  // A second end on a task that no longer holds the slot leaves the third's slot alone.
  first->end();
  EXPECT_TRUE(third->holdsSlot()) << "ending twice frees nobody else's slot";

  // Destroying the holder frees the slot too.
  third.reset();
  // Destroying the holder releases the slot as well.
  EXPECT_FALSE(PemoApiTask::isRunning());
}

TEST_F(ShareTasksTest, AFailedOnlineStatusQueryFreesTheSlot) {
  class Online : public PemoApiInterfaceDelegate {
   public:
    void onReq(const std::shared_ptr<PemoBaseReq>&) override {}
    void onResp(const std::shared_ptr<PemoBaseResp>&) override {}
    bool respondsToIsOnlineResponse() const override { return true; }
    void isOnlineResponse(const ns::Dictionary&) override { ++answers; }
    int answers = 0;
  };
  // Points the online status query at the loopback server, whose closed connection makes the load
  // fail.
  PemoOpenApiUtility::setOnlineStatusHost("127.0.0.1:" + std::to_string(server_.port()));
  server_.reply("GET", "/getonline", LoopbackReply::closed());
  auto delegate = std::make_shared<Online>();
  PemoApi::getPemoUinOnlineStatues({"123"}, delegate);
  waitForRequests(1);
  ASSERT_TRUE(pumpUntil([] { return !PemoApiTask::isRunning(); }));
  EXPECT_EQ(delegate->answers, 0) << "a failed load tells nobody";

  // The next task runs.
  auto next = std::make_shared<ProbeTask>();
  next->postOnMainThread();
  ns::RunLoop::main().runOnce(0);
  EXPECT_EQ(next->runs, 1);
  // Restores the default host so later tests are unaffected.
  PemoOpenApiUtility::setOnlineStatusHost(std::nullopt);
}

// ---- Preview download ----

TEST_F(ShareTasksTest, ALinkWithOnlyAPreviewURLIsSharedAgainOnceWithThePicture) {
  // sendReq shares once without bytes; inside that share resend answers 7 and starts a download;
  // once the picture arrives the message is shared again with bytes, and resend then answers 123.
  startWithTestScript();
  auto link = linkTo("/p.png");
  EXPECT_EQ(PemoApiInterface::sendReq(SendMessageToPemoReq::reqWithContent(link)), 0);
  EXPECT_EQ(resends(), "7");
  ASSERT_TRUE(pumpUntil([] { return shares() == "none,bytes"; })) << shares();
  EXPECT_EQ(resends(), "7,123") << "the message shared again needs no second download";
  // The downloaded bytes are kept on the link object itself.
  EXPECT_EQ(link->previewImageData(), png_);
  EXPECT_EQ(server_.requestCount(), 1u);
  EXPECT_EQ(server_.requests()[0].method, "GET");
  ASSERT_TRUE(pumpUntil([] { return !PemoApiTask::isRunning(); }));

  // A later run of the native for the same message, and for links that need nothing, posts nothing.
  EXPECT_EQ(JSPemoApi::js_resendUrlObjectSyncShare(), JSPemoApi::kResendNotNeeded);
  struct Case {
    const char* name;
    std::shared_ptr<PemoApiObject> object;
  };
  // A link that already has bytes, a link without a preview URL and a text object all need no
  // download.
  auto withBytes = linkTo("/p.png");
  withBytes->setPreviewImageData(png_);
  const Case cases[] = {
      {"preview bytes already", withBytes},
      {"no preview URL", PemoApiNewsObject::objectWithURL(ns::URL::URLWithString("https://e.com"), "t", "d",
                                                          std::optional<ns::URL>())},
      {"no link", PemoApiTextObject::objectWithText("x")},
  };
  for (const Case& c : cases) {
    VAVIRUJSBridge::shareInstance()->setPoolObject(kShareToPemoMessageKey, message(c.object));
    EXPECT_EQ(JSPemoApi::js_resendUrlObjectSyncShare(), JSPemoApi::kResendNotNeeded) << c.name;
  }
  ns::RunLoop::main().runOnce(0);
  // The server count is still 1, so none of the cases started a download.
  EXPECT_EQ(server_.requestCount(), 1u);
  EXPECT_FALSE(PemoApiTask::isRunning());
}

TEST_F(ShareTasksTest, BytesThatAreNoPictureAreSharedAgainWithoutPreview) {
  startWithTestScript();
  // "/junk" answers "false", which is no picture, so the second share goes out without a preview.
  auto link = linkTo("/junk");
  PemoApiInterface::sendReq(SendMessageToPemoReq::reqWithContent(link));
  ASSERT_TRUE(pumpUntil([] { return shares() == "none,none"; })) << shares();
  // The failure the request layer reports after the reply finds nothing left to share.
  ASSERT_TRUE(pumpUntil([] { return !PemoApiTask::isRunning() && RezidarRequest::loadingCount() == 0; }));
  // An extra pass catches any late share; the failure reported after the reply must not add a
  // third.
  ns::RunLoop::main().runOnce(0);
  EXPECT_EQ(shares(), "none,none");
  EXPECT_EQ(link->previewImageData(), std::nullopt);
}

// A silent server is given 5 s; after that the link is shared again without bytes and the slot is
// freed, while a download posted meanwhile is dropped and never attached to its message.
TEST_F(ShareTasksTest, ASilentServerIsGivenFiveSecondsAndLaterTasksWaitTheirTurn) {
  startWithTestScript();
  auto link = linkTo("/silent");
  PemoApiInterface::sendReq(SendMessageToPemoReq::reqWithContent(link));
  waitForRequests(1);
  ASSERT_TRUE(server_.waitForHeld(1));

  // A second download posted while the first waits does nothing.
  auto other = message(linkTo("/p.png"));
  // Posted while the first download holds the slot, so it is dropped.
  PemoApiTaskDownloadURLObjectPreviewData::initWithURLMessage(other)->postOnMainThread();
  ns::RunLoop::main().runOnce(0);
  // 4.999 s on the manual clock: still waiting, no second share.
  clock_->advance(4.999);
  ns::RunLoop::main().runOnce(0);
  EXPECT_EQ(shares(), "none") << "not before 5 s";
  EXPECT_EQ(server_.requestCount(), 1u);
  EXPECT_FALSE(other->isAssociatedWithTask());

  // The remaining 0.001 s reaches 5 s; the timeout fires inside advance, so the second share is
  // visible without another loop pass.
  clock_->advance(0.001);
  EXPECT_EQ(shares(), "none,none");
  EXPECT_EQ(resends(), "7,123");
  EXPECT_FALSE(PemoApiTask::isRunning());
  EXPECT_EQ(link->previewImageData(), std::nullopt);

  // Once the first has ended, the next one runs.
  PemoApiTaskDownloadURLObjectPreviewData::initWithURLMessage(other)->postOnMainThread();
  // The slot is free now, so this post runs and makes the second request, for the PNG.
  waitForRequests(2);
  EXPECT_EQ(server_.requests()[1].path, "/p.png");
  // isAssociatedWithTask turns true once a task has finished with that message.
  ASSERT_TRUE(pumpUntil([&] { return other->isAssociatedWithTask(); }));
  EXPECT_EQ(shares(), "none,none,bytes");
  // Releases the held reply so the server can stop.
  server_.releaseHeld();
}

// ---- Preview upload ----

TEST_F(ShareTasksTest, AnUploadSendsA140SquareJPEGAndTakesTheURLItGetsBack) {
  startWithTestScript();
  // The reply carries the new URL under result.url, the shape the upload reads.
  server_.reply("POST", PemoApiTaskUploadURLObjectPreviewData::kPath,
                LoopbackReply::text(R"({"result":{"url":"http://h/p.jpg"}})"));
  // A link with preview bytes and no preview URL, which is what the upload handles.
  auto link = PemoApiNewsObject::objectWithURL(ns::URL::URLWithString("https://example.com/s"), "t", "d", png_);
  auto sent = message(link);
  PemoApiTaskUploadURLObjectPreviewData::initWithURLMessage(sent)->postOnMainThread();
  // After the upload the link is shared with bytes and holds the returned URL.
  ASSERT_TRUE(pumpUntil([] { return shares() == "bytes"; })) << shares();
  ASSERT_TRUE(link->previewImageURL());
  EXPECT_EQ(link->previewImageURL()->absoluteString(), "http://h/p.jpg");
  EXPECT_TRUE(sent->isAssociatedWithTask());

  ASSERT_EQ(server_.requestCount(), 1u);
  const qmtest::LoopbackRequest request = server_.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/pemoconnectopen/upload_share_image");
  // The one file part, named "share_image", holds the JPEG.
  const size_t part = request.body.find("name=\"share_image\"");
  ASSERT_NE(part, std::string::npos);
  // The part's bytes run from the blank line after its headers (+4 skips CRLF CRLF) to the closing
  // boundary.
  const size_t start = request.body.find("\r\n\r\n", part) + 4;
  const size_t end = request.body.rfind(std::string("\r\n--") + kRezidarMultipartBoundary);
  ASSERT_LT(start, end);
  const ns::Data jpeg(request.body.begin() + static_cast<long>(start), request.body.begin() + static_cast<long>(end));
  // FF D8 is the JPEG start-of-image marker.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  auto picture = gfx::Image::imageWithData(jpeg);
  ASSERT_TRUE(picture);
  // The 300×200 PNG arrives as a 140×140 picture.
  EXPECT_EQ(picture->size(), (gfx::Size{140, 140}));
}

TEST_F(ShareTasksTest, UploadsThatCannotHelpShareAgainWithoutTheChange) {
  startWithTestScript();
  // Bytes that are no picture are dropped; nothing goes up.
  auto junk = PemoApiNewsObject::objectWithURL(ns::URL::URLWithString("https://example.com/s"), "t", "d",
                                               ns::Data{'a', 'b', 'c'});
  // Bytes that cannot be decoded are dropped before any request, and the link is shared once
  // without a preview.
  PemoApiTaskUploadURLObjectPreviewData::initWithURLMessage(message(junk))->postOnMainThread();
  ASSERT_TRUE(pumpUntil([] { return shares() == "none"; })) << shares();
  EXPECT_EQ(junk->previewImageData(), std::nullopt);
  EXPECT_EQ(server_.requestCount(), 0u);
  EXPECT_FALSE(PemoApiTask::isRunning());

  // A reply of another shape leaves the preview URL alone; a silent server is left after 5 s.
  struct Case {
    const char* name;
    LoopbackReply reply;
    bool advance;
  };
  // A reply without a result URL leaves previewImageURL unset; a held reply is abandoned after
  // kTimeout.
  const Case cases[] = {
      {"another shape", LoopbackReply::text(R"({"result":"ok"})"), false},
      {"silent", LoopbackReply::held(), true},
  };
  // Each case adds one share with bytes, since the link keeps its bytes when no URL comes back.
  std::string expected = "none";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.reply("POST", PemoApiTaskUploadURLObjectPreviewData::kPath, c.reply);
    auto link = PemoApiNewsObject::objectWithURL(ns::URL::URLWithString("https://example.com/s"), "t", "d", png_);
    const size_t before = server_.requestCount();
    PemoApiTaskUploadURLObjectPreviewData::initWithURLMessage(message(link))->postOnMainThread();
    waitForRequests(before + 1);
    if (c.advance) {
      ASSERT_TRUE(server_.waitForHeld(1));
      // Before the timeout, no new share has happened.
      EXPECT_EQ(shares(), expected);
      clock_->advance(PemoApiTaskURLObjectPreviewData::kTimeout);
    }
    expected += ",bytes";
    ASSERT_TRUE(pumpUntil([&] { return shares() == expected; })) << shares();
    EXPECT_EQ(link->previewImageURL(), std::nullopt);
    EXPECT_FALSE(PemoApiTask::isRunning());
  }
  server_.releaseHeld();
}

// ---- The H5 share page ----

TEST_F(ShareTasksTest, AnswersOfTheH5SharePageReachTheDelegate) {
  // Page answers are recognised only under "rezidar" plus the app id, followed by the page host
  // and "/?#".
  PemoApiDatastore::instance()->setAppId("100735921");
  const std::string page = "rezidar100735921://" + PemoWebViewKit::h5PageHost() + "/?#";
  struct Case {
    std::string url;
    bool handled;
    std::optional<std::string> result;
    std::optional<std::string> description;
  };
  // cancel gives -4; a complete page gives the ret code, numeric or text, with msg as description;
  // failed or missing result gives -5 "unknown error"; a complete page without ret or with bad
  // JSON gives -5 without description.
  const Case cases[] = {
      {page + "action=share&result=cancel", true, "-4", "the user give up the current operation"},
      {page + "action=shareToPemo&result=complete&response=%7B%22ret%22%3A0%2C%22msg%22%3A%22ok%22%7D", true, "0",
       "ok"},
      {page + "action=share&result=complete&response=%7B%22ret%22%3A%22110%22%7D", true, "110", std::nullopt},
      {page + "action=share&result=failed", true, "-5", "unknown error"},
      {page + "action=share", true, "-5", "unknown error"},
      // A completed page that states no code is not counted a success.
      {page + "action=share&result=complete&response=%7B%22msg%22%3A%22ok%22%7D", true, "-5", std::nullopt},
      {page + "action=share&result=complete&response=not%20json", true, "-5", std::nullopt},
      // A piece with two "=" is skipped, so this answer has no result.
      {page + "action=share&result=cancel=1", true, "-5", "unknown error"},
      {page + "action=login&result=cancel", false, std::nullopt, std::nullopt},
      {page + "result=cancel", false, std::nullopt, std::nullopt},
      // Without "rezidar100735921" the URL is read as any other: here an answer of the Pemo application.
      {"rezidar999://response_from_pemo?error=0&from=" + PemoWebViewKit::h5PageHost() + "&x=?#action=share", true, "0",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto delegate = std::make_shared<Recorder>();
    // Any action other than share or shareToPemo, or no action, leaves the URL unhandled.
    EXPECT_EQ(PemoApiInterface::handleOpenURL(ns::URL::URLWithString(c.url), delegate), c.handled);
    if (!c.handled) {
      EXPECT_TRUE(delegate->answers.empty());
      continue;
    }
    ASSERT_EQ(delegate->answers.size(), 1u);
    auto answer = std::dynamic_pointer_cast<SendMessageToPemoResp>(delegate->answers[0]);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result(), c.result);
    EXPECT_EQ(answer->errorDescription(), c.description);
    EXPECT_EQ(answer->extendInfo(), std::nullopt);
  }

  // Without an application id no URL is an answer of the page.
  PemoApiDatastore::instance()->setAppId(std::nullopt);
  // With no app id, or an empty one, no URL counts as a page answer, and neither does a null URL.
  EXPECT_FALSE(PemoWebViewKit::canHanleOpenUrlFromSafari(ns::URL::URLWithString(page + "action=share&result=cancel")));
  PemoApiDatastore::instance()->setAppId("");
  EXPECT_FALSE(PemoWebViewKit::canHanleOpenUrlFromSafari(ns::URL::URLWithString("rezidar://" +
                                                                                PemoWebViewKit::h5PageHost())));
  EXPECT_FALSE(PemoWebViewKit::canHanleOpenUrlFromSafari(std::nullopt));
}

TEST_F(ShareTasksTest, ParametersAfterTheSeparator) {
  struct Case {
    std::string text;
    ns::Dictionary parameters;
  };
  const Case cases[] = {
      {"x://h/?#a=1&b=%E7%A7%98&a=2", {{"a", "2"}, {"b", "秘"}}},
      {"x://h/?#a=b=c&d=1", {{"d", "1"}}},
      {"x://h/?#=v&k=&&z", {{"k", ""}}},
      {"x://h/?#a=%ZZ&b=%FF&%E7%A7%98=3", {{"秘", "3"}}},
      {"x://h/?#a=1?#b=2", {}},
      {"x://h/?a=1#b=2", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // After the separator, a later duplicate key wins; pieces without exactly one "=", or with an
    // empty key, are skipped; bad escapes or invalid UTF-8 drop a piece; a second separator or
    // none gives nothing.
    EXPECT_EQ(PemoWebViewKit::dictionaryByParseUrlFromSeparator(c.text, "?#"), c.parameters) << c.text;
  }
  // A null text gives an empty value; JSON numbers come back as int64.
  EXPECT_EQ(PemoWebViewKit::JSONValue(std::nullopt), ns::Value());
  EXPECT_EQ(PemoWebViewKit::JSONValue("{\"a\":[1]}"), ns::Value(ns::Dictionary{{"a", ns::Array{int64_t{1}}}}));
}

TEST_F(ShareTasksTest, TheWebWindowClosesOnTheSharePagesAnswer) {
  auto kit = PemoWebViewKit::instance();
  // instance returns one shared kit.
  EXPECT_EQ(PemoWebViewKit::instance(), kit);
  // shareToFriend with an empty value returns 1.
  EXPECT_EQ(kit->shareToFriend(ns::Value()), 1);

  // Opening runs on the main thread without waiting on itself, and drops the timer.
  auto window = RZWebViewKit::initWithUrl("about:blank", "分享", kit);
  bool fired = false;
  // openWebKit drops a timer set beforehand, so it does not fire even after 2 s.
  kit->setTimer(ns::RunLoop::main().performAfter(1, [&] { fired = true; }));
  kit->setWebViewKit(window);
  kit->openWebKit();
  EXPECT_TRUE(window->window());
  EXPECT_FALSE(kit->timer());
  clock_->advance(2);
  EXPECT_FALSE(fired);

  PemoApiDatastore::instance()->setAppId("100735921");
  PemoApiDatastore::instance()->setScheme("Pemo06011BB1");
  const std::string host = PemoWebViewKit::h5PageHost();
  // Asks the kit whether a clicked link in the window may load.
  const auto ask = [&](const std::string& url) {
    return kit->webViewKitShouldStartLoadWithRequest(*window, ns::URLRequest(*ns::URL::URLWithString(url)),
                                                     ui::WebViewNavigationType::LinkClicked);
  };
  // These are allowed and leave the window open: a path on the host, an appid without the "?#"
  // separator, action share, or another host.
  for (const std::string& url : std::vector<std::string>{"https://" + host + "/share?#action=shareToPemo",
                                 "https://" + host + "/?appid=100735921#action=shareToPemo",
                                 "https://" + host + "/?appid=100735921?#action=share",
                                 "https://elsewhere.invalid/?appid=100735921?#action=shareToPemo"}) {
    EXPECT_TRUE(ask(url)) << url;
    EXPECT_FALSE(window->isClosing()) << url;
  }
  // These close the window: the host with the app id or the app's scheme as src before
  // "?#action=shareToPemo", or the app's own page answer; the window is gone 1 s later.
  for (const std::string& url : std::vector<std::string>{"https://" + host + "/?appid=100735921?#action=shareToPemo",
                                 "https://" + host + "/?src=Pemo06011BB1?#action=shareToPemo",
                                 "rezidar100735921://" + host + "/?#action=shareToPemo&result=complete"}) {
    // Reopened for each URL because the previous one closed it.
    window->open();
    EXPECT_TRUE(ask(url)) << url;
    EXPECT_TRUE(window->isClosing()) << url;
    clock_->advance(1);
    EXPECT_FALSE(window->window()) << url;
  }
}

TEST_F(ShareTasksTest, BrowserProbes) {
  EXPECT_FALSE(PemoWebViewKit::isNewPemoBrowserInstall());
  EXPECT_FALSE(PemoWebViewKit::isOldPemoBrowserInstall());
  // A peer declaring "mpbrowser" counts as the old browser only; "mpemobrowser" then makes the
  // new-browser probe true.
  installPeer("com.pemo.browser", {"mpbrowser"});
  EXPECT_FALSE(PemoWebViewKit::isNewPemoBrowserInstall());
  EXPECT_TRUE(PemoWebViewKit::isOldPemoBrowserInstall());
  EXPECT_EQ(JSPemoApi::isOldPemoBrowserInstall(), true);
  installPeer("com.pemo.browser2", {"mpemobrowser"});
  EXPECT_TRUE(PemoWebViewKit::isNewPemoBrowserInstall());
}

}  // namespace
