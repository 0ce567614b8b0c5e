// The stand-ins screens present: the message composer, the image picker with its fake camera and
// library, the page view over the loopback server, the banner and the vibration call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/audio_services.h"
#include "platform/ui/application.h"
#include "platform/ui/banner_view.h"
#include "platform/ui/find.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/message_compose_view_controller.h"
#include "platform/ui/web_view.h"
#include "platform/ui/window.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;

class Presented : public qmtest::MainLoopTest {
 protected:
  Presented() { reset(); }
  ~Presented() override { reset(); }
  // Among other state, this clears the composer's sent messages and stubbed results, the picker's
  // fake camera and library, the banner's queued answer and the played sounds.
  static void reset() {
    ui::Application::resetForTesting();
    ui::Responder::resetForTesting();
    ui::MessageComposeViewController::resetForTesting();
    ui::ImagePickerController::resetForTesting();
    ui::BannerView::resetForTesting();
    dev::resetSystemSoundsForTesting();
  }
  // Shows controller modally over a plain screen in a key window.
  void present(const std::shared_ptr<ui::ViewController>& controller) {
    // A new window and root screen are made on every call, so one test can present twice.
    window_ = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
    screen_ = std::make_shared<ui::ViewController>();
    window_->setRootViewController(screen_);
    window_->makeKeyAndVisible();
    screen_->presentViewController(controller, false);
    ui::View::flushPendingPasses();
  }
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::ViewController> screen_;
};

// Records every result the composer reports, so the test can check that exactly one arrives.
struct ComposeResults : ui::MessageComposeViewControllerDelegate {
  std::vector<ui::MessageComposeResult> results;
  void messageComposeViewControllerDidFinishWithResult(ui::MessageComposeViewController&,
                                                       ui::MessageComposeResult result) override {
    results.push_back(result);
  }
};

TEST_F(Presented, TheComposersResultReachesItsDelegateOnce) {
  // "tapped" names the button pressed, and "chosen" is what a send will report. "heard" is what
  // the delegate must get, and "sent" is how many messages end up recorded. For example, the third
  // case chooses Sent but taps "取消", so the delegate hears Cancelled and nothing is recorded.
  struct Case {
    const char* tapped;
    ui::MessageComposeResult chosen;
    ui::MessageComposeResult heard;
    size_t sent;
  } cases[] = {
      {"发送", ui::MessageComposeResult::Sent, ui::MessageComposeResult::Sent, 1},
      {"发送", ui::MessageComposeResult::Failed, ui::MessageComposeResult::Failed, 0},
      {"取消", ui::MessageComposeResult::Sent, ui::MessageComposeResult::Cancelled, 0},
  };
  for (const auto& c : cases) {
    // Reset for each case, so a message sent in the first case does not count in the later ones.
    reset();
    ui::MessageComposeViewController::setSendResultForTesting(c.chosen);
    auto delegate = std::make_shared<ComposeResults>();
    auto composer = std::make_shared<ui::MessageComposeViewController>();
    composer->setBody("我在秘密上看到：…");
    composer->setRecipients({"13800000000"});
    composer->setMessageComposeDelegate(delegate);
    present(composer);
    EXPECT_TRUE(ui::find("收件人：13800000000").has_value());
    ASSERT_TRUE(ui::tapFound(c.tapped));
    // After the first answer, a second tap on "发送" and a cancel() must add nothing. This tap's
    // result is left unchecked.
    ui::tapFound("发送");
    composer->cancel();
    EXPECT_EQ((std::vector<ui::MessageComposeResult>{c.heard}), delegate->results) << c.tapped;
    ASSERT_EQ(c.sent, ui::MessageComposeViewController::sentMessages().size());
    if (c.sent) EXPECT_EQ("我在秘密上看到：…", ui::MessageComposeViewController::sentMessages()[0].body);
  }
  EXPECT_TRUE(ui::MessageComposeViewController::canSendText());
  ui::MessageComposeViewController::setCanSendTextForTesting(false);
  EXPECT_FALSE(ui::MessageComposeViewController::canSendText());
  ui::MessageComposeViewController::setCanSendTextForTesting(true);
  ui::MessageComposeViewController::setAvailableForTesting(false);
  EXPECT_FALSE(ui::MessageComposeViewController::isAvailable());
  // Marking the class unavailable makes canSendText false even though sending texts was allowed
  // again just before.
  EXPECT_FALSE(ui::MessageComposeViewController::canSendText()) << "no class, no texts";
}

struct Picked : ui::ImagePickerControllerDelegate {
  std::vector<ui::PickedMedia> media;
  int cancels = 0;
  void imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController&,
                                                          const ui::PickedMedia& info) override {
    media.push_back(info);
  }
  void imagePickerControllerDidCancel(ui::ImagePickerController&) override { ++cancels; }
};

TEST_F(Presented, TheFakeCameraAnswersThroughTheDelegateWithItsPicture) {
  auto delegate = std::make_shared<Picked>();
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setDelegate(delegate);
  picker->setSourceType(ui::ImagePickerSourceType::Camera);
  auto overlay = std::make_shared<ui::View>(Rect(0, 0, 320, 568));
  picker->setCameraOverlayView(overlay);
  picker->setShowsCameraControls(false);
  picker->setAllowsEditing(false);
  picker->setCameraFlashMode(ui::ImagePickerCameraFlashMode::On);
  picker->setCameraDevice(ui::ImagePickerCameraDevice::Front);
  // The fake camera answers with this very image pointer, which the test checks later.
  auto photo = std::make_shared<const gfx::Image>(gfx::Size{480, 640}, 1, "taken");
  ui::ImagePickerController::setCameraPictureForTesting(photo);
  present(picker);
  // The overlay becomes a subview of the picker's own view.
  EXPECT_EQ(overlay->superview(), picker->view()) << "the overlay lies over the preview";
  EXPECT_FALSE(ui::find("拍照").has_value()) << "the system controls are hidden";
  EXPECT_EQ(ui::ImagePickerCameraFlashMode::On, picker->cameraFlashMode());
  EXPECT_EQ(ui::ImagePickerCameraDevice::Front, picker->cameraDevice());

  ASSERT_TRUE(picker->takePicture());
  // Within one showing, a second takePicture is refused.
  EXPECT_FALSE(picker->takePicture()) << "one picture a showing";
  EXPECT_TRUE(delegate->media.empty()) << "the camera answers on a later pass of the main loop";
  // The camera answers asynchronously, so the main loop is pumped until the delegate has heard.
  ASSERT_TRUE(pumpUntil([&] { return !delegate->media.empty(); }));
  EXPECT_EQ(photo, delegate->media[0].originalImage);
  // With editing off, no edited image is given.
  EXPECT_EQ(nullptr, delegate->media[0].editedImage);
  EXPECT_FALSE(picker->pickLibraryPicture(0)) << "a camera has no library";
  picker->cancel();
  // Once the picker has answered, cancel() does not report a cancel as well.
  EXPECT_EQ(0, delegate->cancels) << "the picker already answered";
}

TEST_F(Presented, TheFakeLibraryGivesTheEditedPictureWhenEditingIsOn) {
  auto original = std::make_shared<const gfx::Image>(gfx::Size{800, 600}, 1, "beach");
  auto edited = std::make_shared<const gfx::Image>(gfx::Size{600, 600}, 1, "beach square");
  // A library of one original and edited pair. It is shown with a label numbered from 1.
  ui::ImagePickerController::setLibraryForTesting({{original, edited}});
  auto delegate = std::make_shared<Picked>();
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setDelegate(delegate);
  picker->setAllowsEditing(true);
  present(picker);
  // Unlike the camera, the library answers within the tap, with no pumping.
  ASSERT_TRUE(ui::tapFound("照片 1"));
  ASSERT_EQ(1u, delegate->media.size());
  EXPECT_EQ(original, delegate->media[0].originalImage);
  EXPECT_EQ(edited, delegate->media[0].editedImage);
  // No source type was set, and this picker picks from the library, which refuses takePicture.
  EXPECT_FALSE(picker->takePicture()) << "a library takes no pictures";

  auto cancelling = std::make_shared<ui::ImagePickerController>();
  cancelling->setDelegate(delegate);
  // This presents again in a fresh window, and tapping "取消" reports one cancel to the shared
  // delegate.
  present(cancelling);
  ASSERT_TRUE(ui::tapFound("取消"));
  EXPECT_EQ(1, delegate->cancels);
}

// Logs each step of a load as a short string, so a whole sequence can be compared at once.
struct PageEvents : ui::WebViewDelegate {
  bool allow = true;
  std::vector<std::string> events;
  bool webViewShouldStartLoadWithRequest(ui::WebView&, const ns::URLRequest& request,
                                         ui::WebViewNavigationType) override {
    events.push_back("ask " + request.url().path());
    // The request is logged before the answer, so a refused load still leaves its "ask" entry.
    return allow;
  }
  void webViewDidStartLoad(ui::WebView&) override { events.push_back("start"); }
  void webViewDidFinishLoad(ui::WebView&) override { events.push_back("finish"); }
  void webViewDidFailLoadWithError(ui::WebView&, const ns::ErrorPtr& error) override {
    // The HTTP status is taken from the error's user info. For example, a 404 answer logs "fail
    // 404".
    events.push_back("fail " + std::to_string(error->userInfo().get(ui::kWebViewHTTPStatusKey).int64Value()));
  }
};

TEST_F(Presented, ThePageViewAsksBeforeLoadingAndReportsTheServersAnswer) {
  qmtest::LoopbackServer server;
  // Only "/help.html" has a reply. The test expects "/missing.html" to be answered with 404.
  server.reply("GET", "/help.html", qmtest::LoopbackReply::text("<p>帮助</p>"));
  auto page = std::make_shared<ui::WebView>(Rect(0, 0, 320, 500));
  auto delegate = std::make_shared<PageEvents>();
  page->setDelegate(delegate);

  delegate->allow = false;
  page->loadRequest(ns::URLRequest(*ns::URL::URLWithString(server.url("/help.html"))));
  // A refusal stops everything after the question: there is no start, no loading, no recorded
  // request and no request at the server.
  EXPECT_EQ((std::vector<std::string>{"ask /help.html"}), delegate->events);
  EXPECT_FALSE(page->isLoading());
  EXPECT_TRUE(page->loadedRequests().empty());
  EXPECT_EQ(0u, server.requestCount()) << "a refused load sends nothing";

  delegate->allow = true;
  delegate->events.clear();
  page->loadRequest(ns::URLRequest(*ns::URL::URLWithString(server.url("/help.html"))));
  // The load has only begun here. It finishes on later passes of the main loop.
  EXPECT_TRUE(page->isLoading());
  ASSERT_TRUE(pumpUntil([&] { return !page->isLoading(); }));
  EXPECT_EQ((std::vector<std::string>{"ask /help.html", "start", "finish"}), delegate->events);
  EXPECT_EQ("<p>帮助</p>", page->pageSource());

  delegate->events.clear();
  page->loadRequest(ns::URLRequest(*ns::URL::URLWithString(server.url("/missing.html"))));
  ASSERT_TRUE(pumpUntil([&] { return !page->isLoading(); }));
  EXPECT_EQ((std::vector<std::string>{"ask /missing.html", "start", "fail 404"}), delegate->events);
  EXPECT_EQ("<p>帮助</p>", page->pageSource()) << "a failed load keeps the page shown";
  // Two requests are recorded: the successful load and the failed one, but not the refused one.
  EXPECT_EQ(2u, page->loadedRequests().size());
  // The served page has no title element, and the answer is the empty string.
  EXPECT_EQ("", page->stringByEvaluatingJavaScriptFromString("document.title"));
}

struct AdEvents : ui::BannerViewDelegate {
  std::vector<std::string> events;
  void bannerViewDidLoadAd(ui::BannerView&) override { events.push_back("loaded"); }
  void bannerViewDidFailToReceiveAdWithError(ui::BannerView&, const ns::ErrorPtr& error) override {
    events.push_back("failed " + std::to_string(error->code()));
  }
};

TEST_F(Presented, ABannerReportsWhetherAnAdCameAndVibrationIsRecorded) {
  auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
  auto delegate = std::make_shared<AdEvents>();
  // This banner is added before a failure is queued, and the test expects it to load.
  auto loaded = std::make_shared<ui::BannerView>(Rect(0, 518, 320, 50));
  loaded->setDelegate(delegate);
  window->addSubview(loaded);
  // The queued failure is taken by the next banner made, the one below.
  ui::BannerView::setNextAnswerForTesting(ns::Error::make(ui::kADErrorDomain, ui::kADErrorInventoryUnavailable));
  auto failed = std::make_shared<ui::BannerView>(Rect(0, 0, 320, 50));
  failed->setDelegate(delegate);
  window->addSubview(failed);
  EXPECT_TRUE(delegate->events.empty());
  // Neither banner has answered yet when they are added. Both answers arrive on later passes of
  // the loop.
  ASSERT_TRUE(pumpUntil([&] { return delegate->events.size() == 2; }));
  // The inventory-unavailable error reaches the delegate as code 3.
  EXPECT_EQ((std::vector<std::string>{"loaded", "failed 3"}), delegate->events);
  EXPECT_TRUE(loaded->isBannerLoaded());
  EXPECT_FALSE(failed->isBannerLoaded());

  // The vibration is recorded by its sound id rather than played.
  dev::AudioServicesPlaySystemSound(dev::kSystemSoundID_Vibrate);
  EXPECT_EQ((std::vector<dev::SystemSoundID>{4095}), dev::playedSystemSounds());
}

}  // namespace
