/*
 * Builds the address-book explanation in its constructor. A clear background holds a picture
 * pinned to the top, with a clear 320×200 panel centred over it; title, message and two buttons
 * stack down the panel. The buttons call allowedAction and notAllowedAction. Each of them reloads
 * the home page, reports the answer to the server and fades the view away through dissmiss.
 */
#include "src/homepage/qm_contact_declare_view.h"

#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/font.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"

NS_DEFINE_CLASS(QMContactDeclareView, QMPartsView)

namespace {

constexpr gfx::Size kPanelSize{320, 200};
constexpr double kSideInset = 40;

// The home page controller observes this name and reloads both of its feeds.
void reloadHome() { ns::NotificationCenter::defaultCenter().postNotificationName("kHomeReloadNotification"); }

// The server is told 1 for granted and 0 for refused.
void reportPermission(bool granted) {
  QMHTTPManager::defaultManager()->SetAuthorizeAddressBookFetchWithStatus(granted ? 1 : 0);
}

}  // namespace

QMContactDeclareView::QMContactDeclareView(const gfx::Rect& frame, gfx::ImagePtr background) : QMPartsView(frame) {
  setBackgroundColor(gfx::Color::clearColor());
  backgroundImageView_ = std::make_shared<ui::ImageView>(bounds());
  backgroundImageView_->setContentMode(ui::ContentMode::Top);
  backgroundImageView_->setImage(std::move(background));
  addPart(backgroundImageView_);

  // Centred in the view, e.g. on a 320×568 frame the panel's origin is (0, 184).
  auto panel = std::make_shared<ui::View>(
      gfx::Rect{{(bounds().size.width - kPanelSize.width) / 2, (bounds().size.height - kPanelSize.height) / 2}, kPanelSize});
  panel->setBackgroundColor(gfx::Color::clearColor());
  addPart(panel);
  // 320 - 2 × 40 leaves 240 points of width for every row.
  const double width = kPanelSize.width - 2 * kSideInset;
  // y walks down the panel: title 0–30, gap 6, message 36–96, gap 10, allow button 106–146, refuse
  // button 146–182, all within the 200-point panel.
  double y = 0;
  auto title = std::make_shared<ui::Label>(gfx::Rect{{kSideInset, y}, {width, 30}});
  title->setFont(ui::Font::boldSystemFontOfSize(18));
  title->setTextColor(gfx::Color::whiteColor());
  title->setTextAlignment(ui::TextAlignment::Center);
  title->setText(kTitle);
  panel->addSubview(title);
  y += 30 + 6;
  auto message = std::make_shared<ui::Label>(gfx::Rect{{kSideInset, y}, {width, 60}});
  message->setFont(ui::Font::systemFontOfSize(14));
  message->setTextColor(gfx::Color::whiteColor());
  message->setTextAlignment(ui::TextAlignment::Center);
  message->setNumberOfLines(0);
  message->setText(kMessage);
  panel->addSubview(message);
  y += 60 + 10;

  allowedButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  allowedButton_->setFrame({{kSideInset, y}, {width, 40}});
  allowedButton_->setBackgroundColor(gfx::Color::whiteColor());
  allowedButton_->layer()->setCornerRadius(5);
  allowedButton_->setTitle(std::string("立即发现"), ui::UIControlStateNormal);
  allowedButton_->setTitleColor(gfx::Color::rgba(0.2, 0.2, 0.2, 1), ui::UIControlStateNormal);
  allowedButton_->addTarget(this, [this](ui::Control&) { allowedAction(); }, ui::UIControlEventTouchUpInside);
  panel->addSubview(allowedButton_);
  y += 40;
  notAllowedButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  notAllowedButton_->setFrame({{kSideInset, y}, {width, 36}});
  notAllowedButton_->setTitle(std::string("暂不访问通讯录"), ui::UIControlStateNormal);
  notAllowedButton_->setTitleColor(gfx::Color::rgba(0.75, 0.75, 0.75, 1), ui::UIControlStateNormal);
  notAllowedButton_->addTarget(this, [this](ui::Control&) { notAllowedAction(); }, ui::UIControlEventTouchUpInside);
  panel->addSubview(notAllowedButton_);
}

void QMContactDeclareView::setImage(gfx::ImagePtr image) {
  if (backgroundImageView_) backgroundImageView_->setImage(std::move(image));
}

// The view starts fading before the system is asked. The background block holds no reference to
// the view, so the view's removal does not cut the work short. When access is granted, the upload
// restarts from index 0.
void QMContactDeclareView::allowedAction() {
  dissmiss();
  reloadHome();
  ns::dispatch::globalQueue(ns::dispatch::QueuePriority::Background)->async([] {
    auto global = QMGlobal::shareInstance();
    // Waits for the user's answer to the system's question.
    const bool granted = global->isAllowedToGetContacts();
    if (granted) {
      global->setIsAddressBookChange(false);
      global->getAllContactsWithIndex(0);
    }
    // The service client is called from the main thread, after the upload's batches.
    ns::dispatch::mainQueue()->async([granted] { reportPermission(granted); });
  });
}

// Reports refusal without asking the system, so the system's own question stays unasked.
void QMContactDeclareView::notAllowedAction() {
  reloadHome();
  reportPermission(false);
  dissmiss();
}

// Both blocks hold a shared pointer, so the view lives until it is removed. It is removed after
// the fade, whether or not the animation finished.
void QMContactDeclareView::dissmiss() {
  auto me = std::static_pointer_cast<QMContactDeclareView>(shared_from_this());
  ui::View::animateWithDuration(kFadeDuration, [me] { me->setAlpha(0); }, [me](bool) { me->removeFromSuperview(); });
}
