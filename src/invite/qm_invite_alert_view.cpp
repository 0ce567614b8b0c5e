/*
 * Shows a full-screen overlay holding a dimmed backdrop, a centred white card and a round close
 * button that straddles the card's top-right corner. The card holds a name field, a preview label
 * and a confirm button. The constructor registers for the keyboard and text-change notifications,
 * and the destructor removes them. While the field is edited, each change rebuilds the preview
 * from content_, the typed text and insertNameIndex_. Keyboard show and hide slide the card and
 * the close button up by kKeyboardLift and back. Confirming hands the trimmed name to the
 * delegate, if it still exists, and then fades the overlay out.
 */
#include "src/invite/qm_invite_alert_view.h"

#include "platform/ui/font.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/layer.h"
#include "platform/ui/screen.h"
#include "src/invite/qm_alert_view.h"
#include "src/signup/qm_account_screen.h"

NS_DEFINE_CLASS(QMInviteAlertView, QMPartsView)

namespace {

// Card size, used both to centre the card on the screen and to lay out its contents.
constexpr gfx::Size kCardSize{240, 200};
constexpr double kFieldTop = 20;
constexpr double kPreviewHeight = 105;
constexpr double kMoveDuration = 0.3;

// Builds a light grey view used as a separator line; callers pass a frame one point high.
ui::ViewPtr rule(const gfx::Rect& frame) {
  auto view = std::make_shared<ui::View>(frame);
  view->setBackgroundColor(gfx::Color::rgba(0.85, 0.85, 0.85, 1));
  return view;
}

}  // namespace

QMInviteAlertView::QMInviteAlertView(const std::string& placeholder, const std::string& content,
                                     const std::shared_ptr<QMInviteAlertViewDelegate>& delegate,
                                     const std::string& confirmText)
    : QMPartsView(ui::Screen::mainScreen()->bounds()), delegate_(delegate), content_(content) {
  setBackgroundColor(gfx::Color::clearColor());
  auto& center = ns::NotificationCenter::defaultCenter();
  // These blocks capture this as a raw pointer, so the removeObserver(this) in the destructor is
  // what stops them from running on a destroyed view.
  center.addObserver(this, ui::UIKeyboardWillShowNotification, nullptr, [this](const ns::Notification&) { keyboardShow(); });
  center.addObserver(this, ui::UIKeyboardWillHideNotification, nullptr, [this](const ns::Notification&) { keyboardHidden(); });
  center.addObserver(this, ui::UITextFieldTextDidChangeNotification, nullptr,
                     [this](const ns::Notification& notification) { textChange(notification); });

  const gfx::Rect screen = bounds();
  backgroundControl_ = std::make_shared<ui::Control>(screen);
  backgroundControl_->setBackgroundColor(gfx::Color::rgba(58 / 255.0, 58 / 255.0, 58 / 255.0, 0.5));
  // The backdrop starts fully transparent, and showInView fades it to 0.5.
  backgroundControl_->setAlpha(0);
  // A tap on the backdrop only ends editing; it does not close the card.
  backgroundControl_->addTarget(this, [this](ui::Control&) { hideKeyboard(); }, ui::UIControlEventTouchDown);
  addPart(backgroundControl_);

  // The centred frame is kept as the resting position. moveCard always offsets from it, so
  // repeated keyboard notifications do not add up. For example, on a 320x480 screen the card's
  // origin is (40, 140).
  containerFrame_ = {{(screen.size.width - kCardSize.width) / 2, (screen.size.height - kCardSize.height) / 2}, kCardSize};
  container_ = std::make_shared<ui::View>(containerFrame_);
  container_->setBackgroundColor(gfx::Color::whiteColor());
  container_->layer()->setCornerRadius(10);
  addPart(container_);

  // The button overhangs the corner by 14 points to the right and 10 points above. With the card
  // at x 40 to 280 and y 140, the button sits at (260, 130), size 34x34.
  closeFrame_ = {{containerFrame_.maxX() - 20, containerFrame_.minY() - 10}, {34, 34}};
  closeButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  closeButton_->setFrame(closeFrame_);
  closeButton_->setImage(gfx::Image::imageNamed("onekey_invite_clock_btn.png"), ui::UIControlStateNormal);
  closeButton_->addTarget(this, [this](ui::Control&) { dismiss(); }, ui::UIControlEventTouchUpInside);
  addPart(closeButton_);

  const double width = kCardSize.width;
  nameField_ = std::make_shared<ui::TextField>(gfx::Rect{{(width - 200) / 2, kFieldTop}, {200, 24}});
  nameField_->setFont(ui::Font::boldSystemFontOfSize(14));
  nameField_->setTextAlignment(ui::TextAlignment::Center);
  nameField_->setPlaceholder(placeholder);
  container_->addSubview(nameField_);
  container_->addSubview(rule({{(width - 200) / 2, kFieldTop + 24}, {200, 1}}));

  // The field spans y 20 to 44, the rule sits at 44, and the preview starts 6 points lower, at 50.
  const double previewTop = kFieldTop + 24 + 6;
  previewLabel_ = std::make_shared<ui::Label>(gfx::Rect{{10, previewTop}, {width - 20, kPreviewHeight}});
  previewLabel_->setTextAlignment(ui::TextAlignment::Left);
  previewLabel_->setNumberOfLines(0);
  // The first preview uses an empty name and the index as it stands at construction (0). A later
  // setInsertNameIndex only takes effect on the next text change.
  previewLabel_->setAttributedText(QMInviteText::preview(content_, "", insertNameIndex_));
  container_->addSubview(previewLabel_);
  const double ruleTop = previewTop + kPreviewHeight;
  container_->addSubview(rule({{0, ruleTop}, {width, 1}}));

  confirmButton_ = ui::Button::buttonWithType(ui::ButtonType::System);
  // The button fills the rest of the card below the rule at 155: 200 - 155 - 1 = 44 points high.
  confirmButton_->setFrame({{0, ruleTop + 1}, {width, kCardSize.height - ruleTop - 1}});
  confirmButton_->setTitle(confirmText, ui::UIControlStateNormal);
  confirmButton_->titleLabel()->setFont(ui::Font::boldSystemFontOfSize(16));
  confirmButton_->addTarget(this, [this](ui::Control&) { inviteAction(); }, ui::UIControlEventTouchUpInside);
  container_->addSubview(confirmButton_);
}

QMInviteAlertView::~QMInviteAlertView() { ns::NotificationCenter::defaultCenter().removeObserver(this); }

void QMInviteAlertView::showInView(const ui::ViewPtr& view) {
  if (!view) return;
  // shared_from_this requires that this view is already owned by a std::shared_ptr.
  view->addSubview(std::static_pointer_cast<ui::View>(shared_from_this()));
  // The block holds the backdrop weakly, so it does nothing if the backdrop has been released by
  // the time it runs.
  std::weak_ptr<ui::View> weak = backgroundControl_;
  QMAlertView::popIn(*this, [weak] {
    if (auto backdrop = weak.lock())
      ui::View::animateWithDuration(QMAlertView::kDimDuration, [backdrop] { backdrop->setAlpha(0.5); });
  });
}

void QMInviteAlertView::dismiss() { QMAlertView::fadeOut(*this); }

// Returns the preview's text without attributes, including whatever name was last typed.
std::string QMInviteAlertView::shareContent() const { return previewLabel_->attributedText().string(); }

void QMInviteAlertView::inviteAction() {
  // The delegate is held weakly. If it is gone, nothing is reported, but the card is still
  // dismissed.
  const std::string name = QMAccountScreen::trimmed(nameField_->text());
  if (auto delegate = delegate_.lock()) delegate->inviteAlertViewInviteName(*this, name);
  dismiss();
}

void QMInviteAlertView::hideKeyboard() { nameField_->resignFirstResponder(); }

void QMInviteAlertView::keyboardShow() { moveCard(kKeyboardLift); }

void QMInviteAlertView::keyboardHidden() { moveCard(0); }

// Both frames move by the same amount from their stored resting frames. For example, a lift of 65
// moves the card's y from 140 to 75, and lift 0 restores it.
void QMInviteAlertView::moveCard(double lift) {
  gfx::Rect card = containerFrame_;
  gfx::Rect close = closeFrame_;
  card.origin.y -= lift;
  close.origin.y -= lift;
  auto container = container_;
  auto button = closeButton_;
  // The shared pointers are copied into the block so that both views outlive the animation.
  ui::View::animateWithDuration(kMoveDuration, [container, button, card, close] {
    container->setFrame(card);
    button->setFrame(close);
  });
}

void QMInviteAlertView::textChange(const ns::Notification& notification) {
  // The notification is posted for any text field, so anything other than this card's own field is
  // ignored.
  auto field = notification.object.objectAs<ui::TextField>();
  // Only its own field writes the preview.
  if (!field || field != nameField_) return;
  previewLabel_->setAttributedText(QMInviteText::preview(content_, field->text(), insertNameIndex_));
}
