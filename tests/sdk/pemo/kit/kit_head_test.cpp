// The Pemo kit's dialog pages and head picture: the toast, the framing editor, its window and the
// facade's invitation, challenge, gift, story and head-picture upload. Everything timed runs on
// the manual clock; the report server and the open-platform API are one loopback server.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/device/reachability_flags.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/image_object.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "src/sdk/pemo/headpic/set_user_header_image_ui_kit.h"
#include "src/sdk/pemo/headpic/ui_notify_view.h"
#include "src/sdk/pemo/report/config_manager.h"
#include "src/sdk/pemo/report/rz_data_report.h"
#include "src/sdk/pemo/request/rezidar_request.h"
#include "tests/sdk/pemo/kit/kit_fixture.h"
#include "tests/support/fake_sso_apps.h"
#include "tests/support/loopback_server.h"
#include "tests/support/telemetry_collector.h"

namespace {

using qmtest::LoopbackReply;

// Reads the background's alpha as the animation presents it at time t, so the fade can be sampled
// mid-flight without moving the clock.
double backgroundAlphaAt(UINotifyView& toast, double t) {
  return std::get<gfx::Color>(toast.backgroundView()->presentationValue("backgroundColor", t)).alpha();
}

// A picture filled with one colour, so encoders and the editor have real pixels to work on, unlike
// the size-only images used elsewhere.
gfx::ImagePtr pixels(double width, double height) {
  gfx::BitmapContext context(gfx::Size{width, height}, 1);
  context.setFillColor(gfx::Color::rgba(0.2, 0.5, 0.8));
  context.fillRect({0, 0, width, height});
  return context.image();
}

// Claims every selector. It records what the editor hands over, with an empty size for a missing
// picture, and returns seq 7, which the editor keeps (SuccessToastEndsTheEditorAboutASecondLater
// checks it). cancelled records the sequence each close reports.
class EditorDelegate : public setHeadImageDelegate {
 public:
  bool responds(Selector) const override { return true; }
  int32_t didFinishedSetUserLocalPic(SetHeadImageViewController&, const gfx::ImagePtr& image,
                                     const std::string& fileName) override {
    pictures.push_back(image ? image->size() : gfx::Size{});
    fileNames.push_back(fileName);
    return seq;
  }
  bool didCancelled(int32_t s) override {
    cancelled.push_back(s);
    return true;
  }
  int32_t seq = 7;
  std::vector<gfx::Size> pictures;
  std::vector<std::string> fileNames;
  std::vector<int32_t> cancelled;
};

// Claims only two callbacks and two response selectors. Both response paths append a pair of
// selector or message and the response to answers, and closed counts the requests to close a view
// controller.
class SessionDelegate : public RezidarSessionDelegate {
 public:
  bool responds(Callback callback) const override {
    return callback == Callback::ResponseDidReceived || callback == Callback::DoCloseViewController;
  }
  bool respondsToResponse(const std::string& selector) const override {
    return selector == "sendStoryResponse:" || selector == "setUserHeadpicResponse:";
  }
  void rezidarResponse(const std::string& selector, const std::shared_ptr<APIResponse>& response) override {
    answers.emplace_back(selector, response);
  }
  void responseDidReceived(const std::shared_ptr<APIResponse>& response, const std::string& message) override {
    answers.emplace_back(message, response);
  }
  void rezidarOAuthDoCloseViewController(RezidarOAuth&, const std::shared_ptr<ui::ViewController>&) override {
    ++closed;
  }
  std::vector<std::pair<std::string, std::shared_ptr<APIResponse>>> answers;
  int closed = 0;
};

// The screen is set to 320 by 568. The report, policy and open-platform origins all point at the
// loopback server, which answers the report path with "ok" and the upload path with ret 0.
class KitHeadTest : public qmtest::KitFixture {
 protected:
  KitHeadTest() {
    ui::Screen::mainScreen()->setSizeForTesting({320, 568});
    const auto origin = *RezidarOrigin::fromText(server_.baseURL());
    RezidarHosts::setOrigin(RezidarService::Report, origin);
    RezidarHosts::setOrigin(RezidarService::Policy, origin);
    ConfigManager::resetForTesting();
    RezidarHosts::setOpenAPIOrigin(origin);
    server_.reply("GET", kRZReportPath, LoopbackReply::text("ok"));
    server_.reply("POST", "/user/set_user_face", LoopbackReply::text(R"({"ret":0})"));
  }
  ~KitHeadTest() override {
    // Reports end with their exchange: let each end before the server goes.
    EXPECT_TRUE(pumpUntil([] { return RezidarRequest::loadingCount() == 0; }));
    // The facade is released before the policy is reset, after all report exchanges have ended.
    facade_.reset();
    // The policy the usage report refreshed lives in a process-wide object: let it go with the test.
    ConfigManager::resetForTesting();
    ui::Screen::resetForTesting();
  }

  // A session valid for an hour. The token and open id reappear in the REdov requests as keystr
  // "TOK" and hopenid "OID".
  void startFacade() {
    facade_ = RezidarOAuth::initWithAppId("100", session_);
    facade_->setAccessToken("TOK");
    facade_->setOpenId("OID");
    facade_->setExpirationDate(ns::Date::now().addingTimeInterval(3600));
  }

  // The report actions that have reached the server once count of them have, sorted: each report
  // is an exchange of its own, so they may arrive in any order.
  std::vector<std::string> reportedActions(size_t count) {
    std::vector<std::string> actions;
    pumpUntil([&] {
      actions.clear();
      for (const auto& request : server_.requests()) {
        if (request.path != kRZReportPath) continue;
        // The action of each report is the nValue parameter of its query; a report without a text
        // value is skipped.
        const auto query = RezidarOAuth::parseURLParams(request.query);
        const ns::Value action = query.get("nValue");
        if (const std::string* text = action.asString()) actions.push_back(*text);
      }
      // Pumps until at least count actions have arrived. The result of pumpUntil is ignored, so a
      // shortfall shows up as the wrong vector in the caller's expectation.
      return actions.size() >= count;
    });
    std::sort(actions.begin(), actions.end());
    return actions;
  }

  // An editor opened in the kit's window with picture and nick handed over.
  std::shared_ptr<SetHeadImageViewController> openEditor(SetUserHeaderImageUiKit& kit, const gfx::ImagePtr& image,
                                                         std::optional<std::string> nick = std::nullopt) {
    // After a successful open, a short clock step lets the window take the editor as its root. The
    // cast gives null when the root is something else.
    EXPECT_TRUE(kit.popSetHeadImageViewWnd(editorDelegate_, image, std::nullopt, nick));
    clock_->advance(0.01);
    return std::dynamic_pointer_cast<SetHeadImageViewController>(kit.window()->rootViewController());
  }

  qmtest::LoopbackServer server_;
  // The usage report's "requireApi" events go to the telemetry, which runs its own queues.
  qmtest::ScopedTelemetry telemetry_;
  // Declared after telemetry_, so it is set once the telemetry exists. Setting the flags to 0
  // stands for no network, as WithoutNetworkChooseShowsTheToastAndHandsNothingOver does.
  dev::FakeReachabilityFlags* flags_ = &telemetry_.flags();
  std::shared_ptr<EditorDelegate> editorDelegate_ = std::make_shared<EditorDelegate>();
  std::shared_ptr<SessionDelegate> session_ = std::make_shared<SessionDelegate>();
  std::shared_ptr<RezidarOAuth> facade_;
};

// ---- Toast ----

TEST_F(KitHeadTest, ToastFadesInHoldsAndFadesOutOnTheClock) {
  // With neither picture nor text, the toast and its background still measure 280 by 45.
  auto toast = UINotifyView::notifyViewWithImage(nullptr, std::nullopt);
  EXPECT_EQ(toast->frame(), gfx::Rect(0, 0, 280, 45)) << "no picture or text still makes the whole box";
  EXPECT_EQ(toast->backgroundView()->frame(), gfx::Rect(0, 0, 280, 45));
  auto host = std::make_shared<ui::View>(gfx::Rect(0, 0, 320, 568));
  host->addSubview(toast);
  const double start = clock_->now();
  // The samples that follow show the background rising between 0 and 0.5 s to alpha 0.75, still at
  // 0.75 at 1.0 s, and at 0 by 2.0 s.
  toast->presentWithDuration(1.0, 0.5, host, nullptr);
  EXPECT_TRUE(toast->isAnimating());
  const double early = backgroundAlphaAt(*toast, start + 0.25);
  EXPECT_GT(early, 0);
  EXPECT_LT(early, 0.75) << "still rising";
  EXPECT_NEAR(backgroundAlphaAt(*toast, start + 0.5), 0.75, 1e-6);

  clock_->advance(1.0);
  EXPECT_NEAR(backgroundAlphaAt(*toast, clock_->now()), 0.75, 1e-6);
  EXPECT_DOUBLE_EQ(toast->imageView()->alpha(), 1);
  EXPECT_TRUE(toast->isAnimating());
  clock_->advance(1.0);
  EXPECT_NEAR(backgroundAlphaAt(*toast, clock_->now()), 0, 1e-6) << "gone at 2.0 s";
  EXPECT_DOUBLE_EQ(toast->textLabel()->alpha(), 0);
  EXPECT_FALSE(toast->isAnimating());
}

TEST_F(KitHeadTest, ToastRowIsCentredAndALongTextStartsLeftOfTheBox) {
  // A 48 by 48 picture is laid out at 24 by 24. The label starts where the picture ends, and the
  // row has equal margins inside the 280-wide box.
  auto toast = UINotifyView::notifyViewWithImage(pixels(48, 48), std::string("设置成功"));
  const gfx::Rect image = toast->imageView()->frame();
  const gfx::Rect label = toast->textLabel()->frame();
  EXPECT_EQ(image.size, gfx::Size(24, 24)) << "the artwork is drawn at double resolution";
  EXPECT_DOUBLE_EQ(label.origin.x, image.origin.x + image.size.width) << "no gap";
  EXPECT_NEAR(image.origin.x - 0, 280 - (label.origin.x + label.size.width), 1e-6) << "centred";

  // The row stays centred, so 60 letters push the picture past the box's left edge instead of
  // wrapping.
  toast->setText(std::string(60, 'W'));
  EXPECT_LT(toast->imageView()->frame().origin.x, 0) << "the row is wider than the box, nothing wraps";
  EXPECT_GT(toast->textLabel()->frame().size.width, 280);
}

// ---- Editor ----

TEST_F(KitHeadTest, EditorCapsLargePicturesAndCutsTheFramedSquare) {
  struct Case {
    gfx::Size given, capped;
  };
  // A 2560 by 1920 picture becomes 2048 by 1536, the same ratio times 0.8. A 2048 square and the
  // tall 1000 by 3000 picture are left as they are.
  for (const Case& c : {Case{{2560, 1920}, {2048, 1536}}, Case{{2048, 2048}, {2048, 2048}},
                        Case{{1000, 3000}, {1000, 3000}}}) {
    EXPECT_EQ(SetHeadImageViewController::cappedSize(c.given), c.capped) << c.given.width;
  }

  auto kit = std::make_shared<SetUserHeaderImageUiKit>(std::string("100"));
  auto editor = openEditor(*kit, std::make_shared<gfx::Image>(gfx::Size{2560, 1920}));
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->image()->size(), gfx::Size(2048, 1536));
  kit->doClose();

  editor = openEditor(*kit, pixels(1000, 1000));
  ASSERT_TRUE(editor);
  // On the 320-wide screen a 1000 by 1000 picture opens at zoom 320 / 1000 = 0.32.
  EXPECT_NEAR(editor->scrollView()->zoomScale(), 0.32, 1e-9);
  const double top = editor->topView()->frame().size.height;
  const gfx::Rect cut = SetHeadImageViewController::cutRect(editor->scrollView()->zoomScale(),
                                                            editor->scrollView()->contentOffset(), top, {1000, 1000});
  // The framed square is 318 points at a 1-point inset: 318 / 0.32 = 993.75 and 1 / 0.32 = 3.125
  // picture pixels.
  EXPECT_NEAR(cut.size.width, 993.75, 1e-6);
  EXPECT_NEAR(cut.origin.x, 3.125, 1e-6);
  // Choosing hands the delegate a 640 by 640 picture named "pemoPic".
  editor->selectBtnClick();
  clock_->advance(0.01);
  ASSERT_EQ(editorDelegate_->pictures.size(), 1u);
  EXPECT_EQ(editorDelegate_->pictures[0], gfx::Size(640, 640));
  EXPECT_EQ(editorDelegate_->fileNames[0], "pemoPic");

  // Moved past the picture's edge, the square keeps only the picture.
  const gfx::Rect clipped = SetHeadImageViewController::cutRect(0.32, {200, -top}, top, {1000, 1000});
  EXPECT_NEAR(clipped.origin.x + clipped.size.width, 1000, 1e-6);
  EXPECT_LT(clipped.size.width, 993.75);
}

TEST_F(KitHeadTest, NickIsCutToItsBudgetBetweenCharacters) {
  const std::string cjk13 = "一二三四五六七八九十甲乙丙";
  struct Case {
    std::string given, shown;
  };
  // The cut falls only between whole characters, and "…" is added when anything is dropped. 24
  // letters fit exactly, 25 become 23 plus "…", 13 CJK characters keep 11, and both emoji go.
  for (const Case& c : {Case{cjk13, "一二三四五六七八九十甲…"}, Case{std::string(24, 'a'), std::string(24, 'a')},
                        Case{std::string(25, 'a'), std::string(23, 'a') + "…"},
                        Case{std::string(20, 'a') + "😀😀", std::string(20, 'a') + "…"}}) {
    EXPECT_EQ(stringByVAVIRUTruncateWithDotAtLimit(24, c.given), c.shown) << c.given;
  }
  auto kit = std::make_shared<SetUserHeaderImageUiKit>(std::string("100"));
  auto editor = openEditor(*kit, pixels(400, 400), cjk13);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->nickLabel()->text(), "一二三四五六七八九十甲…");
  EXPECT_TRUE(editor->pemoImage()->image()) << "the Pemo mark";
  // The nick sits 3.5 points to the right of the Pemo mark.
  EXPECT_DOUBLE_EQ(editor->nickLabel()->frame().origin.x,
                   editor->pemoImage()->frame().origin.x + editor->pemoImage()->frame().size.width + 3.5);
}

TEST_F(KitHeadTest, SuccessToastEndsTheEditorAboutASecondLater) {
  auto kit = std::make_shared<SetUserHeaderImageUiKit>(std::string("100"));
  auto editor = openEditor(*kit, pixels(400, 400));
  ASSERT_TRUE(editor);
  // While the upload runs, the choose button is disabled. The editor has kept the delegate's
  // sequence, 7.
  editor->selectBtnClick();
  clock_->advance(0.01);
  EXPECT_EQ(editor->seq(), 7);
  EXPECT_FALSE(editor->selectBtn()->isEnabled());

  auto response = std::make_shared<APIResponse>();
  response->setJsonResponse(ns::Dictionary{{"ret", 0}});
  // A response with ret 0 shows the success toast and enables the button again.
  EXPECT_TRUE(kit->setViewControllerResponse(ns::Value(response)));
  ASSERT_TRUE(editor->notify());
  EXPECT_EQ(editor->notify()->text(), std::optional<std::string>("设置成功"));
  EXPECT_TRUE(editor->notify()->image());
  EXPECT_TRUE(editor->selectBtn()->isEnabled());
  // The delegate is told -1 between 1.09 and 1.11 s after the response, and the toast is gone by
  // then.
  clock_->advance(1.09);
  EXPECT_TRUE(editorDelegate_->cancelled.empty());
  clock_->advance(0.02);
  EXPECT_EQ(editorDelegate_->cancelled, std::vector<int32_t>{-1});
  EXPECT_FALSE(editor->notify());
  EXPECT_EQ(reportedActions(3), (std::vector<std::string>{"10653", "10655", "10658"}));
}

TEST_F(KitHeadTest, FailedUploadsOfferRetryAndKeepTheEditorOpen) {
  auto kit = std::make_shared<SetUserHeaderImageUiKit>(std::string("100"));
  auto editor = openEditor(*kit, pixels(400, 400));
  ASSERT_TRUE(editor);
  struct Case {
    int32_t retCode;
    std::optional<ns::Dictionary> json;
    const char* text;
  };
  // Two failure shapes: a non-zero retCode with no body gives the network text, and retCode 0 with
  // a non-zero ret in the body gives the failure text. Both retitle the button, and the editor
  // outlives 1.2 s.
  for (const Case& c : {Case{1, std::nullopt, SetHeadImageViewController::kNetworkText},
                        Case{0, ns::Dictionary{{"ret", 100030}}, SetHeadImageViewController::kFailureText}}) {
    auto response = std::make_shared<APIResponse>();
    response->setRetCode(c.retCode);
    response->setJsonResponse(c.json);
    editor->setUserHeadPicResponse(response);
    ASSERT_TRUE(editor->notify());
    EXPECT_EQ(editor->notify()->text(), std::optional<std::string>(c.text));
    EXPECT_EQ(editor->selectBtn()->title(), "重试");
    clock_->advance(1.2);
    EXPECT_TRUE(editorDelegate_->cancelled.empty()) << c.text;
  }
  EXPECT_EQ(reportedActions(3), (std::vector<std::string>{"10653", "10660", "10660"}));
}

TEST_F(KitHeadTest, WithoutNetworkChooseShowsTheToastAndHandsNothingOver) {
  auto kit = std::make_shared<SetUserHeaderImageUiKit>(std::string("100"));
  auto editor = openEditor(*kit, pixels(400, 400));
  ASSERT_TRUE(editor);
  // The network is gone before choosing, so the network toast appears and no picture reaches the
  // delegate.
  flags_->setFlags(0u);
  editor->selectBtnClick();
  clock_->advance(0.01);
  ASSERT_TRUE(editor->notify());
  EXPECT_EQ(editor->notify()->text(), std::optional<std::string>(SetHeadImageViewController::kNetworkText));
  EXPECT_EQ(editor->selectBtn()->title(), "重试");
  EXPECT_TRUE(editor->selectBtn()->isEnabled());
  EXPECT_TRUE(editorDelegate_->pictures.empty());
  clock_->advance(2);
  EXPECT_TRUE(editorDelegate_->cancelled.empty());
}

// ---- Window ----

TEST_F(KitHeadTest, WindowSlidesTheApplicationAsideAndBack) {
  auto app = std::make_shared<ui::Window>(gfx::Rect(0, 0, 320, 568));
  app->makeKeyAndVisible();
  auto beyond = std::make_shared<ui::Window>(gfx::Rect(1000, 0, 320, 568));
  beyond->setHidden(false);
  auto kit = std::make_shared<SetUserHeaderImageUiKit>(std::string("100"));
  auto editor = openEditor(*kit, pixels(400, 400));
  ASSERT_TRUE(editor);
  // The visible application window is moved by the screen's width, 320. A window already off
  // screen at x 1000 is left alone.
  EXPECT_EQ(app->frame().origin.x, 320);
  EXPECT_EQ(beyond->frame().origin.x, 1000) << "a window off screen stays";
  EXPECT_TRUE(kit->window()->isKeyWindow());

  const auto window = kit->window();
  // A second open while the window exists is refused and leaves the window, its root and the slide
  // unchanged.
  EXPECT_FALSE(kit->popSetHeadImageViewWnd(editorDelegate_, pixels(10, 10), std::nullopt, std::nullopt));
  EXPECT_EQ(kit->window(), window);
  EXPECT_EQ(window->rootViewController(), editor) << "the second open changes nothing";
  EXPECT_EQ(app->frame().origin.x, 320);

  // Closing slides the application back, makes it key again and drops the kit's window.
  kit->doClose();
  EXPECT_EQ(app->frame().origin.x, 0);
  EXPECT_EQ(beyond->frame().origin.x, 1000);
  EXPECT_FALSE(kit->window());
  EXPECT_TRUE(app->isKeyWindow());
  EXPECT_EQ(reportedActions(2), (std::vector<std::string>{"10653", "10661"})) << "closed without a nick";

  // A kit released while open puts the application back too.
  EXPECT_TRUE(openEditor(*kit, pixels(400, 400), std::string("nick")));
  EXPECT_EQ(app->frame().origin.x, 320);
  // Releasing the kit while its window is open also restores the application.
  kit.reset();
  EXPECT_EQ(app->frame().origin.x, 0);
  EXPECT_EQ(reportedActions(4), (std::vector<std::string>{"10653", "10653", "10659", "10661"}));
}

TEST_F(KitHeadTest, BareEditorGetsPictureAndNickAndForwarding) {
  auto kit = std::make_shared<SetUserHeaderImageUiKit>(std::string("100"));
  // Without a picture no editor is made, and with no editor the data cannot be forwarded.
  EXPECT_FALSE(kit->getHeadImageViewController(editorDelegate_, nullptr, std::nullopt, std::nullopt));
  EXPECT_FALSE(kit->setViewControllerData(ns::Dictionary{{"nick", "n"}}));
  auto controller = kit->getHeadImageViewController(editorDelegate_, pixels(300, 200), std::string(""), std::nullopt);
  auto editor = std::dynamic_pointer_cast<SetHeadImageViewController>(controller);
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->fileName(), std::optional<std::string>("pemoPic"));
  // Loading the view and stepping the clock is what gives the editor its picture.
  editor->view();
  clock_->advance(0.1);
  ASSERT_TRUE(editor->image());
  // An empty nick is refused and a non-empty one reaches the editor. An empty response value is
  // refused.
  EXPECT_FALSE(kit->setViewControllerData(ns::Dictionary{{"nick", ""}}));
  EXPECT_TRUE(kit->setViewControllerData(ns::Dictionary{{"nick", "Zed"}}));
  EXPECT_EQ(editor->nick(), std::optional<std::string>("Zed"));
  EXPECT_FALSE(kit->setViewControllerResponse(ns::Value()));
  kit->doClose();
  EXPECT_FALSE(kit->headImageViewController());
}

// ---- Dialogs ----

TEST_F(KitHeadTest, ChallengeAndGiftGoToREdovFourAsCommands) {
  startFacade();
  // A REdov of version 4 takes the challenge and the gift as commands. The message "  hi \n"
  // arrives trimmed to "hi", and "brag" is sent as typeid "52".
  qmtest::FakeREdovSsoApp redov(4);
  ASSERT_TRUE(facade_->sendChallenge(std::string("R1"), std::string("brag"), std::string("http://i/p.png"),
                                     std::string("  hi \n"), std::string("src")));
  ASSERT_TRUE(pumpUntil([&] { return redov.received().size() == 1; }));
  auto request = *redov.received()[0].request;
  EXPECT_EQ(redov.received()[0].command, "AppChallenge");
  EXPECT_EQ(request.get("typeid"), ns::Value("52"));
  EXPECT_EQ(request.get("sendmsg"), ns::Value("hi"));
  EXPECT_EQ(request.get("keytype"), ns::Value("0x80"));
  EXPECT_EQ(request.get("hopenid"), ns::Value("OID"));
  EXPECT_EQ(request.get("app_custom"), ns::Value("src"));

  GiftRequest gift;
  gift.receiver = "R1";
  gift.only = true;
  gift.type = "freegift";
  // The freegift type goes as typeid "1", only as "1", and the missing title as the empty text.
  ASSERT_TRUE(facade_->sendGiftRequest(gift));
  ASSERT_TRUE(pumpUntil([&] { return redov.received().size() == 2; }));
  request = *redov.received()[1].request;
  EXPECT_EQ(redov.received()[1].command, "AppGiftRequest");
  EXPECT_EQ(request.get("typeid"), ns::Value("1"));
  EXPECT_EQ(request.get("only"), ns::Value("1"));
  EXPECT_EQ(request.get("title"), ns::Value(""));
}

TEST_F(KitHeadTest, OlderREdovOpensTheKitPageWithItsTitle) {
  startFacade();
  // With REdov 3 the challenge opens the kit's own page with its title instead, and nothing is
  // sent to REdov.
  qmtest::FakeREdovSsoApp redov(3);
  ASSERT_TRUE(facade_->sendChallenge(std::string("R1"), std::string("brag"), std::nullopt, std::nullopt,
                                     std::nullopt));
  ASSERT_TRUE(facade_->rzUiKit() && facade_->rzUiKit()->webViewKit());
  EXPECT_EQ(facade_->rzUiKit()->webViewKit()->webTitle(), std::optional<std::string>("向TA炫耀"));
  EXPECT_TRUE(redov.received().empty());

  // Wrong arguments: an alert and NO.
  EXPECT_FALSE(facade_->sendChallenge(std::string(""), std::string("pk"), std::nullopt, std::nullopt, std::nullopt));
  ASSERT_TRUE(ui::AlertView::lastVisibleAlertView());
  EXPECT_EQ(ui::AlertView::lastVisibleAlertView()->title(), "挑战炫耀");
  GiftRequest gift;
  gift.type = "give";
  EXPECT_FALSE(facade_->sendGiftRequest(gift));
  EXPECT_EQ(ui::AlertView::lastVisibleAlertView()->title(), "请求/赠送礼物");

  // Without a session nothing is shown.
  facade_->setAccessToken(std::nullopt);
  EXPECT_FALSE(facade_->sendAppInvitationWithDescription(std::string("d"), std::nullopt, std::nullopt));
}

TEST_F(KitHeadTest, StoryOfBlanksIsRefusedWithAnAlert) {
  startFacade();
  // A title made only of blanks trims to nothing, so the story is refused with an alert.
  EXPECT_FALSE(facade_->sendStory(ns::Dictionary{{"title", "  \n "}}, std::nullopt));
  ASSERT_TRUE(ui::AlertView::lastVisibleAlertView());
  EXPECT_EQ(ui::AlertView::lastVisibleAlertView()->title(), "分享失败");
  EXPECT_EQ(ui::AlertView::lastVisibleAlertView()->message(), "标题不能为空");
}

TEST_F(KitHeadTest, StoryGoesToREdovWithTheScriptSessionAndFriends) {
  startFacade();
  qmtest::FakeREdovSsoApp redov(3);
  // The title arrives trimmed. A friends list holding a number still goes through, and the request
  // carries the session's token and open id.
  ASSERT_TRUE(facade_->sendStory(ns::Dictionary{{"title", " T "}, {"summary", "S"}},
                                 ns::Array{"F1", 5, "F2"}));
  ASSERT_TRUE(pumpUntil([&] { return redov.received().size() == 1; }));
  const auto request = *redov.received()[0].request;
  EXPECT_EQ(request.get("title"), ns::Value("T"));
  EXPECT_EQ(request.get("source"), ns::Value("4"));
  EXPECT_EQ(request.get("keystr"), ns::Value("TOK"));
  EXPECT_EQ(request.get("hopenid"), ns::Value("OID"));
  EXPECT_EQ(request.get("type"), ns::Value("21"));
  EXPECT_EQ(reportedActions(1), std::vector<std::string>{"10784"});
}

TEST_F(KitHeadTest, PageResultsBecomeResponses) {
  startFacade();
  ASSERT_TRUE(facade_->sendAppInvitationWithDescription(std::string("d"), std::nullopt, std::nullopt));
  auto kit = facade_->rzUiKit()->webViewKit();
  ASSERT_TRUE(kit);
  EXPECT_EQ(kit->webTitle(), std::optional<std::string>("应用邀请"));
  auto request = [](const std::string& url) { return ns::URLRequest(*ns::URL::URLWithString(url)); };
  // The local file page may load, while the rezidar100 result URLs below are intercepted.
  EXPECT_TRUE(facade_->webViewKitShouldStartLoadWithRequest(*kit, request("file:///x/local.html?a=1"),
                                                            ui::WebViewNavigationType::Other));
  struct Case {
    std::string url, message;
    int32_t retCode, detail;
  };
  for (const Case& c : {Case{"rezidar100://SendStory/fail?msg=%E5%A5%BD&x", "sendStoryResponse:", 0, 12},
                        Case{"rezidar100://AppInvitation/success", "AppInvitation", 0, 0},
                        Case{"rezidar100://AppGiftRequest/cancel", "AppGiftRequest", 1, 2}}) {
    session_->answers.clear();
    EXPECT_FALSE(facade_->webViewKitShouldStartLoadWithRequest(*kit, request(c.url), ui::WebViewNavigationType::Other));
    ASSERT_EQ(session_->answers.size(), 1u) << c.url;
    EXPECT_EQ(session_->answers[0].first, c.message);
    EXPECT_EQ(session_->answers[0].second->retCode(), c.retCode);
    EXPECT_EQ(session_->answers[0].second->detailRetCode(), c.detail);
  }
  // This is the cancel URL's response from the loop's last case; with no query, its body is an
  // empty dictionary.
  EXPECT_EQ(session_->answers[0].second->jsonResponse(), std::optional<ns::Dictionary>(ns::Dictionary{}));
  session_->answers.clear();
  EXPECT_FALSE(facade_->webViewKitShouldStartLoadWithRequest(*kit, request("rezidar100://SendStory/fail?msg=%E5%A5%BD&x"),
                                                             ui::WebViewNavigationType::Other));
  // The query becomes the body: "%E5%A5%BD" is decoded, and "x", which has no value, is left out.
  EXPECT_EQ(session_->answers[0].second->jsonResponse(), (ns::Dictionary{{"msg", "好"}}));
  session_->answers.clear();
  // An unknown result is intercepted without any response.
  EXPECT_FALSE(facade_->webViewKitShouldStartLoadWithRequest(*kit, request("rezidar100://SendStory/other"),
                                                             ui::WebViewNavigationType::Other));
  EXPECT_TRUE(session_->answers.empty());
}

// ---- Head picture ----

TEST_F(KitHeadTest, HeadPictureSizeLimitAndMissingPicture) {
  startFacade();
  facade_->setUserNick(std::string("Nick"));
  // A picture of exactly 3264 by 2448 opens the editor window and sends no response.
  EXPECT_TRUE(facade_->setUserHeadpic(ns::Dictionary{{"pic", gfx::ImageObject::value(std::make_shared<gfx::Image>(gfx::Size{3264, 2448}))}}));
  ASSERT_TRUE(facade_->setUserHeaderImageKit());
  EXPECT_TRUE(facade_->setUserHeaderImageKit()->window());
  EXPECT_TRUE(session_->answers.empty());
  facade_->setUserHeaderImageKit()->doClose();

  struct Case {
    ns::Value pic;
    int32_t detail;
    const char* message;
  };
  const char* large = "设置头像图片过大, 需要小于(3264 * 2448)";
  // One pixel over in either dimension gives detail 65536 with the size message, and a missing
  // picture gives detail 8. All three come back with retCode 1 and no window.
  for (const Case& c :
       {Case{gfx::ImageObject::value(std::make_shared<gfx::Image>(gfx::Size{3265, 2448})), 65536, large},
        Case{gfx::ImageObject::value(std::make_shared<gfx::Image>(gfx::Size{3264, 2449})), 65536, large},
        Case{ns::Value(), 8, "传入参数有误"}}) {
    session_->answers.clear();
    EXPECT_TRUE(facade_->setUserHeadpic(ns::Dictionary{{"pic", c.pic}}));
    ASSERT_EQ(session_->answers.size(), 1u);
    EXPECT_EQ(session_->answers[0].first, "setUserHeadpicResponse:");
    EXPECT_EQ(session_->answers[0].second->retCode(), 1);
    EXPECT_EQ(session_->answers[0].second->detailRetCode(), c.detail);
    EXPECT_EQ(session_->answers[0].second->errorMsg(), std::optional<std::string>(c.message));
  }
  EXPECT_FALSE(facade_->setUserHeaderImageKit()->window());
}

TEST_F(KitHeadTest, UploadSendsPNGUpTo102400BytesElseJPEG) {
  const auto picture = pixels(20, 20);
  const gfx::Image& image = *picture;
  // Data of exactly 102400 bytes is uploaded unchanged, one byte more is re-encoded as JPEG, and
  // no data gives no upload.
  const ns::Data exact(102400, 0x89);
  EXPECT_EQ(RezidarOAuth::headPicUploadData(image, exact), std::optional<ns::Data>(exact));
  const auto larger = RezidarOAuth::headPicUploadData(image, ns::Data(102401, 0x89));
  ASSERT_TRUE(larger);
  EXPECT_EQ(gfx::Image::formatOfData(*larger), gfx::ImageFormat::JPEG);
  EXPECT_FALSE(RezidarOAuth::headPicUploadData(image, std::nullopt));

  // Through the editor to the API: the framed picture as PNG under "picture", "pemoPic" as name.
  startFacade();
  facade_->setUserNick(std::string("Nick"));
  ASSERT_TRUE(facade_->setUserHeadpic(ns::Dictionary{{"pic", gfx::ImageObject::value(pixels(400, 400))}}));
  clock_->advance(0.01);
  auto editor = std::dynamic_pointer_cast<SetHeadImageViewController>(
      facade_->setUserHeaderImageKit()->window()->rootViewController());
  ASSERT_TRUE(editor);
  editor->selectBtnClick();
  clock_->advance(0.01);
  ASSERT_TRUE(pumpUntil([&] { return !session_->answers.empty(); }));
  std::optional<qmtest::LoopbackRequest> upload;
  for (const auto& r : server_.requests()) {
    if (r.path == "/user/set_user_face") upload = r;
  }
  ASSERT_TRUE(upload);
  EXPECT_NE(upload->body.find("name=\"picture\""), std::string::npos);
  // The upload's multipart body carries the part "picture", the PNG signature and the file name
  // "pemoPic".
  EXPECT_NE(upload->body.find("\x89PNG"), std::string::npos);
  EXPECT_NE(upload->body.find("pemoPic"), std::string::npos);
  EXPECT_EQ(session_->answers[0].first, "setUserHeadpicResponse:");
  EXPECT_EQ(session_->answers[0].second->retCode(), 0);
  // The success toast, then the window closes 0.1 s after the editor says it is done.
  ASSERT_TRUE(editor->notify());
  // The editor reports done about 1.1 s after the success toast, and the kit's window closes 0.1 s
  // later, asking the session once to close.
  clock_->advance(1.1);
  EXPECT_TRUE(facade_->setUserHeaderImageKit()->window());
  clock_->advance(0.1);
  EXPECT_FALSE(facade_->setUserHeaderImageKit()->window());
  EXPECT_EQ(session_->closed, 1);
}

}  // namespace
