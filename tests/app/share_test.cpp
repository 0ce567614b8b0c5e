// The share sheet as a person uses it over the home page: what the fake Kalo, Sayo and Pemo
// applications receive for each kind of share (Pemo through the real Pemo kit and its script), the
// SMS notification's object, the install and update alerts, and the sheet's own coming and going
// on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap_context.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/message_compose_view_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/global/qm_server_hosts.h"
#include "src/postsecret/qm_share_senders.h"
#include "src/postsecret/qm_sns_view.h"
#include "src/sdk/kalo/kl_api.h"
#include "src/sdk/pemo/bridge/vaviru_js_bridge.h"
#include "src/sdk/pemo/kit/pemo_api_interface.h"
#include "src/sdk/pemo/kit/rezidar_oauth.h"
#include "src/sdk/pemo/share/pemo_api_datastore.h"
#include "src/sdk/pemo/share/pemo_api_object.h"
#include "tests/app/launch_fixture.h"
#include "peers/kalo_app.h"
#include "peers/pemo_app.h"
#include "peers/sayo_app.h"

namespace qmtest {
namespace {

constexpr int64_t kSecretID = 4321;
constexpr const char* kText = "楼下的猫每天都来我家蹭饭";

enum Tag : int64_t { kKaloChat = 200, kKaloMoments, kSayo, kPemoFriend, kREdov, kSms };

// A checkerboard: sharp edges, so each JPEG quality gives other bytes.
gfx::ImagePtr picture(gfx::Size size, gfx::Color colour) {
  gfx::BitmapContext context(size, 1);
  context.setFillColor(gfx::Color::whiteColor());
  context.fillRect({{0, 0}, size});
  context.setFillColor(colour);
  for (double y = 0; y < size.height; y += 7)
    for (double x = std::fmod(y, 14); x < size.width; x += 14) context.fillRect({{x, y}, {7, 7}});
  return context.image();
}

ns::Data bytesOf(const std::optional<ns::Data>& data) { return data.value_or(ns::Data()); }

class ShareTest : public LaunchTest {
 protected:
  ShareTest() {
    signIn();
    launch();
    settle();
    kalo_.setAnswerResult(std::nullopt);
    sayo_.setAnswerStatus(std::nullopt);
    pemoInstalled(true, true);
  }

  // The fake Pemo application: none, an old one without the share API, or a current one.
  void pemoInstalled(bool installed, bool supported) {
    pemo_.reset();
    if (installed) pemo_.emplace(supported ? qmpeers::PemoApp::Kind::Plain : qmpeers::PemoApp::Kind::Old);
  }
  // The message of the last Pemo share as the kit's script received it.
  static std::shared_ptr<PemoApiMessage> sharedMessage() {
    auto bridge = VAVIRUJSBridge::shareInstance();
    return bridge ? bridge->getPoolObject(kShareToPemoMessageKey).objectAs<PemoApiMessage>() : nullptr;
  }
  // The Pemo application's share URLs opened so far.
  static size_t pemoURLsOpened() {
    size_t count = 0;
    for (const auto& opened : ui::ApplicationRegistry::shared().openedURLs())
      if (opened.url.rfind("mpemo://", 0) == 0) ++count;
    return count;
  }

  // What a share carries: the screen's picture and thumbnail, the text, the source type.
  struct Share {
    bool picture = false;
    bool thumbnail = false;
    std::string content;
    int32_t sourceType = 0;
  };

  // A sheet over the home page, filled as a card fills it (or, for an application share, with the
  // controller only), shown and drawn.
  std::shared_ptr<QMSNSView> show(const Share& share) {
    auto sheet = std::make_shared<QMSNSView>(ui::Screen::mainScreen()->bounds());
    sheet->setCurrentController(home());
    if (share.picture) sheet->setImage(image_);
    if (share.thumbnail) sheet->setThumbImage(thumb_);
    if (!share.content.empty()) {
      sheet->setContent(share.content);
      sheet->setSecretID(kSecretID);
    }
    sheet->setSourceType(share.sourceType);
    sheet->showInView(navigation()->view());
    ui::View::flushPendingPasses();
    return sheet;
  }
  static std::shared_ptr<ui::Control> button(QMSNSView& sheet, int64_t tag) {
    return std::dynamic_pointer_cast<ui::Control>(sheet.viewWithTag(tag));
  }
  // Taps the button and lets the sheet fade out and the other side read what was sent.
  void press(QMSNSView& sheet, int64_t tag) {
    auto tapped = button(sheet, tag);
    ASSERT_TRUE(tapped);
    tapped->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
    clock_->advance(1);
    settle();
  }
  static std::string site() { return QMServerHosts::current().shareSiteBase; }

  qmpeers::KaloApp kalo_;
  qmpeers::SayoApp sayo_;
  std::optional<qmpeers::PemoApp> pemo_;
  gfx::ImagePtr image_ = picture({320, 370}, gfx::Color::orangeColor());
  gfx::ImagePtr thumb_ = picture({160, 185}, gfx::Color::orangeColor());
};

TEST_F(ShareTest, EachNetworkGetsTheSecretOrTheApplication) {
  const std::string app = QMShareTexts::kApplicationTitle;
  const std::string secretPage = site() + "/secret/4321.html";
  const std::string questionPage = site() + "/gsecret/4321.html";
  struct Case {
    const char* name;
    Share share;
    // Kalo and Pemo: title, page, description (nullopt: none).
    std::string kaloTitle;
    std::string page;
    std::optional<std::string> kaloDescription;
    std::string pemoTitle;
    std::string pemoDescription;
    // Sayo: the text, and whether it carries the secret's id and the screenshot.
    std::string sayoText;
    bool sayoSecret;
  };
  const Case cases[] = {
      {"the application", {}, app, site() + "/wap/index.html", std::nullopt, app, app,
       app + " " + site() + "/d.html", false},
      {"a secret", {true, true, kText, 0}, "分享个秘密", secretPage, kText, app, kText,
       std::string(kText) + " " + secretPage + " 分享自@QuillmereApp", true},
      {"a question guide item", {true, true, kText, 3}, "敢不敢回答这个问题", questionPage, kText,
       "敢不敢回答这个问题", kText, "敢不敢回答这个问题 " + std::string(kText) + " " + questionPage + " 分享自@QuillmereApp",
       true},
      // Text alone is the application to Kalo and Pemo, but enough for Sayo.
      {"text without pictures", {false, false, kText, 0}, app, site() + "/wap/index.html", std::nullopt, app, app,
       std::string(kText) + " " + secretPage + " 分享自@QuillmereApp", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool withThumbnail = c.share.thumbnail;

    for (int32_t scene : {0, 1}) {
      auto sheet = show(c.share);
      press(*sheet, kKaloChat + scene);
      auto received = kalo_.received();
      ASSERT_FALSE(received.empty());
      ASSERT_TRUE(received.back().record);
      const ns::Dictionary& record = *received.back().record;
      EXPECT_EQ(record.get("scene"), ns::Value(std::to_string(scene)));
      EXPECT_EQ(record.get("title"), ns::Value(c.kaloTitle));
      EXPECT_EQ(record.get("mediaUrl"), ns::Value(c.page));
      EXPECT_EQ(record.get("description"), c.kaloDescription ? ns::Value(*c.kaloDescription) : ns::Value());
      // The thumbnail passed through JPEG at 0.8 before the kit's own encoding; the application's
      // share sends its icon.
      gfx::ImagePtr sent = withThumbnail ? gfx::Image::imageWithData(*gfx::JPEGRepresentation(*thumb_, 0.8))
                                         : gfx::Image::imageNamed(QMShareTexts::kIconName);
      ASSERT_TRUE(sent);
      EXPECT_EQ(record.get("thumbData"), ns::Value(*gfx::JPEGRepresentation(*sent, 0.6)));
    }

    auto sheet = show(c.share);
    press(*sheet, kSayo);
    auto toSayo = sayo_.received();
    ASSERT_FALSE(toSayo.empty());
    ASSERT_TRUE(toSayo.back().object);
    const ns::Value message = toSayo.back().object->get("message");
    EXPECT_EQ(message["text"], ns::Value(c.sayoText));
    if (c.sayoSecret) {
      EXPECT_EQ(toSayo.back().userInfo, (ns::Dictionary{{"secretID", kSecretID}}));
    } else {
      EXPECT_FALSE(toSayo.back().userInfo && !toSayo.back().userInfo->empty());
    }
    const ns::Value sayoPicture = message["imageObject"]["imageData"];
    if (c.share.picture) {
      EXPECT_EQ(sayoPicture, ns::Value(*gfx::JPEGRepresentation(*image_, 1.0)));
    } else if (!c.sayoSecret) {
      EXPECT_EQ(sayoPicture,
                ns::Value(*gfx::JPEGRepresentation(*gfx::Image::imageNamed(QMShareTexts::kIconName), 0.8)));
    } else {
      EXPECT_TRUE(message["imageObject"].isNil());
    }

    for (int64_t tag : {kPemoFriend, kREdov}) {
      SCOPED_TRACE(tag);
      pemoInstalled(true, true);
      auto pemoSheet = show(c.share);
      press(*pemoSheet, tag);
      // The sheet started the kit's facade, which registered the application for the share.
      ASSERT_TRUE(pemoSheet->rezidarOAuth());
      EXPECT_EQ(PemoApiDatastore::instance()->appId(), "100735921");
      auto message = sharedMessage();
      ASSERT_TRUE(message);
      EXPECT_EQ(message->type(), tag == kPemoFriend ? 5u : 7u);
      auto news = std::dynamic_pointer_cast<PemoApiNewsObject>(message->object());
      ASSERT_TRUE(news);
      ASSERT_TRUE(news->url());
      EXPECT_EQ(news->url()->absoluteString(), c.page);
      EXPECT_EQ(news->title(), c.pemoTitle);
      EXPECT_EQ(news->descriptionValue(), c.pemoDescription);
      // The thumbnail at 0.8, or the icon file's own bytes.
      const ns::Data preview = withThumbnail ? bytesOf(gfx::JPEGRepresentation(*thumb_, 0.8))
                                             : bytesOf(gfx::Image::resourceBytes(QMShareTexts::kIconName));
      EXPECT_FALSE(preview.empty());
      EXPECT_EQ(news->previewImageData(), preview);
      if (tag == kPemoFriend) {
        // Pemo finds the preview where the kit put it.
        const auto shares = pemo_->shares();
        ASSERT_EQ(shares.size(), 1u);
        EXPECT_EQ(shares[0].largeData["previewimagedata"], ns::Value(preview));
      }
    }
  }
}

TEST_F(ShareTest, TheSmsButtonHandsTheHomePageWhatItHas) {
  struct Case {
    const char* name;
    bool controller;
    std::string content;
    std::vector<std::string> keys;  // of the notification's object; empty: no object
  };
  const Case cases[] = {
      {"a secret", true, kText, {"secretID", "content", "controller", "sourceType"}},
      {"the application", true, "", {"controller"}},
      {"no screen", false, kText, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ns::Value object;
    int posted = 0;
    auto id = ns::NotificationCenter::defaultCenter().addObserverForName(
        "kHomeSmsNotification", nullptr, [&](const ns::Notification& n) {
          object = n.object;
          ++posted;
        });
    auto sheet = show({true, true, c.content, 3});
    if (!c.controller) sheet->setCurrentController(nullptr);
    press(*sheet, kSms);
    ns::NotificationCenter::defaultCenter().removeObserver(id);
    EXPECT_EQ(posted, 1);
    std::vector<std::string> keys;
    if (const ns::Dictionary* request = object.asDictionary())
      for (const auto& entry : *request) keys.push_back(entry.first.stringValue());
    EXPECT_EQ(keys, c.keys);
    if (c.keys.size() == 4) {
      EXPECT_EQ(object["secretID"], ns::Value(kSecretID));
      EXPECT_EQ(object["content"], ns::Value(kText));
      EXPECT_EQ(object["sourceType"], ns::Value(int64_t{3}));
    }
    if (!c.keys.empty()) EXPECT_EQ(object["controller"].objectAs<ui::ViewController>(), home());
    home()->dismissViewControllerAnimated(false);
  }
}

TEST_F(ShareTest, AMissingOrOldApplicationIsOfferedFromTheStoreAndNothingIsSent) {
  auto store = std::make_shared<ui::PeerApplication>("com.example.store", std::vector<std::string>{"http", "https"});
  ui::ApplicationRegistry::shared().install(store);
  const std::string kaloStore = KLApi::getKLAppInstallUrl();
  const std::string pemoStore = PemoApiInterface::getPemoInstallUrl();
  struct Case {
    const char* name;
    int64_t tag;
    bool kaloInstalled, kaloCurrent, pemoInstalledToo, pemoCurrent;
    std::string message, storeButton, storePage;
  };
  const Case cases[] = {
      {"no Kalo", kKaloChat, false, false, true, true, "您尚未安装卡洛，是否去下载？", "点击下载", kaloStore},
      {"an old Kalo", kKaloMoments, true, false, true, true, "您的卡洛版本太老，是否去更新？", "点击更新", kaloStore},
      {"no Pemo", kPemoFriend, true, true, false, false, "您尚未安装Pemo，是否去下载？", "点击下载", pemoStore},
      {"an old Pemo", kREdov, true, true, true, false, "您的Pemo版本太老，是否去更新？", "点击更新", pemoStore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<qmpeers::KaloApp> oldKalo;
    // The fixture's Kalo speaks the kit's protocol; take it away or put an old one in its place.
    if (!c.kaloInstalled) ui::ApplicationRegistry::shared().uninstall(qmpeers::KaloApp::kBundleID);
    if (c.kaloInstalled && !c.kaloCurrent) oldKalo.emplace(false);
    pemoInstalled(c.pemoInstalledToo, c.pemoCurrent);
    const size_t kaloBefore = kalo_.received().size();

    for (int answer : {0, 1}) {
      SCOPED_TRACE(answer);
      auto sheet = show({true, true, kText, 0});
      press(*sheet, c.tag);
      // The sheet has gone; the alert stays and answers by itself.
      EXPECT_EQ(sheet->superview(), nullptr);
      auto alert = ui::AlertView::lastVisibleAlertView();
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->title(), "");
      EXPECT_EQ(alert->message(), c.message);
      EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "取消");
      EXPECT_EQ(alert->buttonTitleAtIndex(alert->firstOtherButtonIndex()), c.storeButton);
      sheet.reset();
      const size_t opened = ui::ApplicationRegistry::shared().openedURLs().size();
      ASSERT_TRUE(alert->pressButton(answer == 0 ? alert->cancelButtonIndex() : alert->firstOtherButtonIndex()));
      settle();
      auto urls = ui::ApplicationRegistry::shared().openedURLs();
      if (answer == 0) {
        EXPECT_EQ(urls.size(), opened);
      } else {
        ASSERT_EQ(urls.size(), opened + 1);
        EXPECT_EQ(urls.back().url, c.storePage);
      }
    }
    EXPECT_EQ(kalo_.received().size(), kaloBefore);
    // No facade was started, so nothing was registered or shared.
    EXPECT_EQ(PemoApiDatastore::instance()->appId(), std::nullopt);
    EXPECT_FALSE(sharedMessage());
    EXPECT_EQ(pemoURLsOpened(), 0u);
    oldKalo.reset();
  }
}

TEST_F(ShareTest, TheSheetPopsInDimsAndGoesOnATapOutsideThePanel) {
  auto sheet = show({true, true, kText, 0});
  // The panel of six buttons with their captions, centred on the screen.
  ASSERT_EQ(sheet->subviews().size(), 2u);
  auto panel = sheet->subviews()[1];
  EXPECT_EQ(panel->frame(), (gfx::Rect{{25, 179}, {270, 210}}));
  const char* captions[] = {"卡洛好友", "卡洛朋友圈", "Sayo", "Pemo好友", "REdov", "短信"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    auto tapped = button(*sheet, 200 + i);
    ASSERT_TRUE(tapped);
    EXPECT_EQ(tapped->frame(), (gfx::Rect{{90.0 * (i % 3) + 5, 90.0 * (i / 3) + 10}, {80, 80}}));
    auto icon = std::dynamic_pointer_cast<ui::Button>(tapped)->imageForState(ui::UIControlStateNormal);
    ASSERT_TRUE(icon);
    EXPECT_GT(icon->size().width, 0);
    auto caption = std::dynamic_pointer_cast<ui::Label>(panel->subviews()[2 * i + 1]);
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text(), captions[i]);
    EXPECT_EQ(caption->frame(), (gfx::Rect{{90.0 * (i % 3), 90.0 * (i / 3) + 75}, {90, 30}}));
  }

  // The pop: 0.01, 1.1, 0.9, 1 over 0.35 s; the dimming starts 0.3 s after showing.
  auto pop = std::dynamic_pointer_cast<ui::KeyframeAnimation>(sheet->layer()->animationForKey("transform"));
  ASSERT_TRUE(pop);
  EXPECT_EQ(pop->duration(), 0.35);
  EXPECT_EQ(pop->keyTimes(), (std::vector<double>{0, 0.5, 0.75, 1.0}));
  clock_->advance(0.29);
  EXPECT_EQ(sheet->backgroundView()->alpha(), 0);
  clock_->advance(0.2);
  EXPECT_EQ(sheet->backgroundView()->alpha(), 0.5);

  // A sender that is none of the six does nothing.
  auto stranger = ui::Button::buttonWithType(ui::ButtonType::Custom);
  stranger->setTag(206);
  sheet->shareAction(*stranger);
  clock_->advance(1);
  EXPECT_EQ(sheet->superview(), navigation()->view());

  // A tap on the dimmed area fades the sheet out and shares nothing.
  sheet->backgroundView()->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  clock_->advance(0.2);
  EXPECT_TRUE(sheet->superview());
  EXPECT_LT(sheet->alpha(), 1);
  clock_->advance(0.2);
  EXPECT_EQ(sheet->superview(), nullptr);
  EXPECT_TRUE(kalo_.received().empty());
  EXPECT_TRUE(sayo_.received().empty());
  EXPECT_FALSE(sheet->rezidarOAuth());
  EXPECT_FALSE(sharedMessage());
}

TEST_F(ShareTest, APictureMessageToKaloCarriesThePNG) {
  QMShareToKaloViewController::sendImageContentWithImage(image_, thumb_, 1);
  settle();
  auto received = kalo_.received();
  ASSERT_EQ(received.size(), 1u);
  ASSERT_TRUE(received[0].record);
  EXPECT_EQ(received[0].record->get("scene"), ns::Value("1"));
  EXPECT_EQ(received[0].fileData, gfx::PNGRepresentation(*image_));
  EXPECT_EQ(received[0].record->get("thumbData"), ns::Value(*gfx::JPEGRepresentation(*thumb_, 0.6)));
}

}  // namespace
}  // namespace qmtest
