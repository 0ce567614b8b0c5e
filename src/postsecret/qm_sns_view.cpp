/*
 * Shows a share sheet: a clear view that holds a dimmed full-screen control with a white panel of
 * share buttons centred above it. The panel is built once, on the first draw. showInView adds the
 * sheet to a host view, pops it in with a scale animation and fades the dim layer in after a
 * delay. Tapping a button maps its tag to Kalo, Sayo, Pemo or SMS, sends the share and then
 * dismisses the sheet. dismiss fades the sheet out and removes it. When Kalo or Pemo is missing or
 * too old, an alert offers its store page instead of sending.
 */
#include "src/postsecret/qm_sns_view.h"

#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/transform3d.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/font.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "src/postsecret/qm_share_senders.h"
#include "src/sdk/kalo/kl_api.h"
#include "src/sdk/pemo/kit/pemo_api_interface.h"
#include "src/sdk/pemo/kit/rezidar_oauth.h"

NS_DEFINE_CLASS(QMSNSView, ui::View)

namespace {

// The panel is centred on the screen: on a 320×480 screen its origin is (25, 135).
constexpr gfx::Size kPanelSize{270, 210};
constexpr double kButtonSide = 80;
// Each button sits in a 90-point cell at x = 90·column + 5 and y = 90·row + 10. Its label starts
// at y = 90·row + 75, so it overlaps the button's bottom 15 points. Example: i = 4 gives column 1
// and row 1, a button at (95, 100) and a label at (90, 165).
constexpr double kCell = 90;
// The alerts' tags: which store page their download button opens.
constexpr int64_t kKaloAlertTag = 1;
constexpr int64_t kPemoAlertTag = 2;

gfx::Color rgb(int red, int green, int blue, double alpha = 1) {
  return gfx::Color::rgba(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

// A missing resource or one that is not an array gives an empty list. Entries that are not strings
// become empty strings, so each position still matches its button index.
std::vector<std::string> bundleTexts(const char* list) {
  std::vector<std::string> texts;
  const ns::Value value = ns::Bundle::mainBundle()->propertyListForResource(list);
  if (const ns::Array* array = value.asArray()) {
    for (const ns::Value& entry : *array) texts.push_back(entry.isString() ? entry.stringValue() : std::string());
  }
  return texts;
}

}  // namespace

QMSNSView::QMSNSView(const gfx::Rect& frame) : ui::View(frame) {
  setBackgroundColor(gfx::Color::clearColor());
  // Sized to the whole screen but only added as a subview in showInView. It stays transparent
  // until the delayed dim animation runs.
  backgroundView_ = std::make_shared<ui::Control>(ui::Screen::mainScreen()->bounds());
  backgroundView_->setBackgroundColor(rgb(59, 59, 59, 0.5));
  backgroundView_->setAlpha(0);
  backgroundView_->setAccessibilityLabel("关闭分享");
  // The sheet owns the control, so the control never outlives the sheet it calls.
  backgroundView_->addTarget(this, [this](ui::Control&) { dismiss(); }, ui::UIControlEventTouchUpInside);
}

void QMSNSView::drawRect(const gfx::Rect&) {
  if (built_) return;
  built_ = true;
  buildPanel();
}

void QMSNSView::buildPanel() {
  const gfx::Rect screen = ui::Screen::mainScreen()->bounds();
  auto panel = std::make_shared<ui::View>(gfx::Rect{
      {(screen.size.width - kPanelSize.width) / 2, (screen.size.height - kPanelSize.height) / 2}, kPanelSize});
  panel->setBackgroundColor(gfx::Color::whiteColor());
  panel->layer()->setCornerRadius(5);
  addSubview(panel);

  const std::vector<std::string> icons = bundleTexts("shareIcon");
  const std::vector<std::string> names = bundleTexts("sharename");
  std::weak_ptr<QMSNSView> weak = std::static_pointer_cast<QMSNSView>(shared_from_this());
  // With fewer icons or names than kButtonCount, the extra buttons have no image and an empty
  // name.
  for (int i = 0; i < kButtonCount; ++i) {
    const double column = i % 3;
    const double row = i / 3;
    const std::string name = i < static_cast<int>(names.size()) ? names[i] : std::string();
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setFrame({{kCell * column + 5, kCell * row + 10}, {kButtonSide, kButtonSide}});
    if (i < static_cast<int>(icons.size())) {
      button->setImage(gfx::Image::imageNamed(icons[i]), ui::UIControlStateNormal);
    }
    button->setTag(kButtonTagBase + i);
    button->setAccessibilityLabel(name);
    // The button holds the sheet only weakly, so a tap after the sheet is gone does nothing.
    button->addTarget(this, [weak](ui::Control& sender) {
      if (auto me = weak.lock()) me->shareAction(sender);
    }, ui::UIControlEventTouchUpInside);
    panel->addSubview(button);

    auto label = std::make_shared<ui::Label>(gfx::Rect{{kCell * column, kCell * row + 75}, {kCell, 30}});
    label->setText(name);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFont(ui::Font::systemFontOfSize(14));
    label->setTextColor(rgb(95, 95, 95));
    panel->addSubview(label);
  }
}

void QMSNSView::showInView(const ui::ViewPtr& view) {
  // A null host view is ignored, and nothing is shown.
  if (!view) return;
  auto self = std::static_pointer_cast<QMSNSView>(shared_from_this());
  // A view takes subviews only once it is held, so the dimmed layer goes in here, under the panel.
  if (!backgroundView_->superview()) insertSubviewAtIndex(backgroundView_, 0);
  view->addSubview(self);
  // Requesting a redraw leads to drawRect, which builds the panel the first time the sheet is
  // shown.
  setNeedsDisplay();

  auto pop = ui::KeyframeAnimation::animationWithKeyPath("transform");
  // The scale runs 0.01 → 1.1 at half the duration → 0.9 at three quarters → 1, with one easing
  // curve for each of the three segments.
  pop->setValues({gfx::Transform3D::makeScale(0.01, 0.01, 1), gfx::Transform3D::makeScale(1.1, 1.1, 1),
                  gfx::Transform3D::makeScale(0.9, 0.9, 1), gfx::Transform3D::identity()});
  pop->setKeyTimes({0, 0.5, 0.75, 1.0});
  const auto ease = ui::TimingFunction::named(ui::TimingFunction::Name::EaseInEaseOut);
  pop->setTimingFunctions({ease, ease, ease});
  pop->setDuration(kPopDuration);
  layer()->addAnimation(pop, "transform");

  std::weak_ptr<QMSNSView> weak = self;
  // If the sheet is gone before the delay ends, the dim step is skipped. Otherwise the control's
  // alpha goes to 0.5 on top of its half-transparent colour.
  ns::dispatch::mainQueue()->after(kDimDelay, [weak] {
    auto me = weak.lock();
    if (!me) return;
    auto dim = me->backgroundView_;
    ui::View::animateWithDuration(kDimDuration, [dim] { dim->setAlpha(0.5); });
  });
}

void QMSNSView::dismiss() {
  auto self = std::static_pointer_cast<QMSNSView>(shared_from_this());
  // Both closures hold the sheet strongly, so it stays alive until the fade ends and it is
  // removed.
  ui::View::animateWithDuration(
      kFadeDuration, [self] { self->setAlpha(0); }, [self](bool) { self->removeFromSuperview(); });
}

void QMSNSView::shareAction(ui::Control& sender) {
  const int64_t n = sender.tag() - kButtonTagBase;
  // The index is the tag minus kButtonTagBase. A tag outside the buttons returns early and does
  // not dismiss.
  if (n < 0 || n >= kButtonCount) return;
  switch (n) {
    case 0:
    case 1:
      // Index 0 or 1 becomes the Kalo scene, and index 3 or 4 becomes the Pemo target (0 or 1).
      // Sayo gets image_, while Kalo and Pemo get thumbImage_. Every higher index sends by SMS.
      shareToKalo(static_cast<int32_t>(n));
      break;
    case 2:
      QMShareToSayoViewController::sendImageContentWithImage(image_, content_, secretID_, sourceType_);
      break;
    case 3:
    case 4:
      shareToPemo(static_cast<int32_t>(n - 3));
      break;
    default:
      shareBySms();
      break;
  }
  // The sheet is dismissed even when a store alert was shown instead of sending.
  dismiss();
}

void QMSNSView::shareToKalo(int32_t scene) {
  if (!KLApi::isKLAppInstalled()) {
    // Both the not-installed and the too-old case offer the same install address.
    offerStore("您尚未安装卡洛，是否去下载？", "点击下载", KLApi::getKLAppInstallUrl(), kKaloAlertTag);
  } else if (!KLApi::isKLAppSupportApi()) {
    offerStore("您的卡洛版本太老，是否去更新？", "点击更新", KLApi::getKLAppInstallUrl(), kKaloAlertTag);
  } else {
    QMShareToKaloViewController::sendAppContentWithSecretContent(content_, thumbImage_, secretID_, scene,
                                                                 sourceType_);
  }
}

void QMSNSView::shareToPemo(int32_t friendOrREdov) {
  if (!PemoApiInterface::isPemoInstalled()) {
    offerStore("您尚未安装Pemo，是否去下载？", "点击下载", PemoApiInterface::getPemoInstallUrl(), kPemoAlertTag);
  } else if (!PemoApiInterface::isPemoSupportApi()) {
    offerStore("您的Pemo版本太老，是否去更新？", "点击更新", PemoApiInterface::getPemoInstallUrl(), kPemoAlertTag);
  } else {
    // Starting the facade registers the application with the Pemo share interface.
    rezidarOAuth_ = RezidarOAuth::initWithAppId(kPemoAppId, std::static_pointer_cast<QMSNSView>(shared_from_this()));
    QMShareToPemoViewController::sendContentToPemoFriendWithSecretContent(content_, thumbImage_, secretID_,
                                                                          friendOrREdov, sourceType_);
  }
}

void QMSNSView::shareBySms() {
  auto controller = currentController();
  ns::Value object;
  // With text, the request holds the id, the text, the controller and the source type; without
  // text, only the controller. Without a controller the notification is still posted, with an
  // empty object.
  if (controller && !content_.empty()) {
    ns::Dictionary request;
    request.set("secretID", secretID_);
    request.set("content", content_);
    request.set("controller", ns::Value(std::static_pointer_cast<ns::Object>(controller)));
    request.set("sourceType", int64_t{sourceType_});
    object = ns::Value(std::move(request));
  } else if (controller) {
    ns::Dictionary request;
    request.set("controller", ns::Value(std::static_pointer_cast<ns::Object>(controller)));
    object = ns::Value(std::move(request));
  }
  ns::NotificationCenter::defaultCenter().postNotificationName("kHomeSmsNotification", object);
}

void QMSNSView::offerStore(const std::string& message, const std::string& storeButton, const std::string& storePage,
                           int64_t tag) {
  auto alert = std::make_shared<ui::AlertView>("", message, nullptr, "取消", std::vector<std::string>{storeButton});
  alert->setTag(tag);
  // Only the store button opens the page. The cancel button does nothing beyond closing the alert.
  alert->setHandler([storePage](ui::AlertView& shown, int64_t buttonIndex) {
    if (buttonIndex == shown.firstOtherButtonIndex()) ui::Application::sharedApplication()->openURL(storePage);
  });
  alert->show();
}
