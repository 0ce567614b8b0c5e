/*
 * Builds a full-screen view that holds a white, rounded card with a title, a phone-pad text field,
 * divider lines and two half-width buttons. Cancel fades the view out, while confirm passes the
 * trimmed field text to the weakly held delegate and leaves dismissal to it. showInView attaches
 * the view to a host, focuses the field and runs popIn, whose delayed callback fades in a grey
 * backdrop. popIn and fadeOut are static so other cards can share them. The QMInviteText helpers
 * build the SMS text from the current share host and render a preview with a name spliced in at a
 * UTF-16 index.
 */
#include "src/invite/qm_alert_view.h"

#include "platform/foundation/dispatch.h"
#include "platform/foundation/utf16.h"
#include "platform/ui/animation.h"
#include "platform/ui/font.h"
#include "platform/ui/layer.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_attributes.h"
#include "src/global/qm_server_hosts.h"
#include "src/signup/qm_account_screen.h"

NS_DEFINE_CLASS(QMAlertView, QMPartsView)

namespace {

constexpr double kCardTop = 100;
constexpr double kCardHeight = 145;
constexpr double kCardInset = 20;
constexpr double kTitleHeight = 30;
constexpr double kButtonHeight = 44;
constexpr double kLine = 0.5;

gfx::Color lineColor() { return gfx::Color::rgba(0.85, 0.85, 0.85, 1); }
gfx::Color buttonBlue() { return gfx::Color::rgba(56 / 255.0, 129 / 255.0, 254 / 255.0, 1); }

ui::ViewPtr line(const gfx::Rect& frame) {
  auto view = std::make_shared<ui::View>(frame);
  view->setBackgroundColor(lineColor());
  return view;
}

}  // namespace

QMAlertView::QMAlertView(const std::string& title, const std::string& placeholder,
                         const std::shared_ptr<QMAlertViewDelegate>& delegate, const std::string& cancelTitle,
                         const std::string& confirmTitle)
    : QMPartsView(ui::Screen::mainScreen()->bounds()), delegate_(delegate) {
  // The card spans the screen width less the inset on each side. On a 375-wide screen it is 335
  // wide and runs from x 20 to 355.
  const double width = bounds().size.width - 2 * kCardInset;
  auto card = std::make_shared<ui::View>(gfx::Rect{{kCardInset, kCardTop}, {width, kCardHeight}});
  card->setBackgroundColor(gfx::Color::whiteColor());
  card->layer()->setCornerRadius(5);
  // Clipping keeps the square-cornered buttons and lines inside the rounded corners.
  card->setClipsToBounds(true);
  addPart(card);

  auto titleLabel = std::make_shared<ui::Label>(gfx::Rect{{0, 0}, {width, kTitleHeight}});
  titleLabel->setFont(ui::Font::boldSystemFontOfSize(17));
  titleLabel->setTextColor(gfx::Color::blackColor());
  titleLabel->setTextAlignment(ui::TextAlignment::Center);
  titleLabel->setText(title);
  card->addSubview(titleLabel);
  card->addSubview(line({{0, kTitleHeight}, {width, kLine}}));

  const double fieldTop = kTitleHeight + 20;
  textField_ = std::make_shared<ui::TextField>(gfx::Rect{{20, fieldTop}, {width - 40, 30}});
  textField_->setTextAlignment(ui::TextAlignment::Left);
  textField_->setFont(ui::Font::systemFontOfSize(16));
  textField_->setKeyboardType(ui::KeyboardType::PhonePad);
  textField_->setPlaceholder(placeholder);
  card->addSubview(textField_);
  // Vertical layout: the title runs 0–30 with a line at 30, the field runs 50–80, and the next
  // line sits 25 below the field at 105, so the buttons start at 105.5.
  const double lineTop = fieldTop + 30 + 25;
  card->addSubview(line({{0, lineTop}, {width, kLine}}));

  const double buttonTop = lineTop + kLine;
  // The lambda captures by reference and is used only inside the constructor. Cancel takes the
  // left half and confirm the right half.
  auto makeButton = [&](const std::string& text, double x) {
    auto button = ui::Button::buttonWithType(ui::ButtonType::System);
    button->setFrame({{x, buttonTop}, {width / 2, kButtonHeight}});
    button->setTitle(text, ui::UIControlStateNormal);
    button->setTitleColor(buttonBlue(), ui::UIControlStateNormal);
    card->addSubview(button);
    return button;
  };
  cancelButton_ = makeButton(cancelTitle, 0);
  confirmButton_ = makeButton(confirmTitle, width / 2);
  card->addSubview(line({{width / 2, buttonTop}, {kLine, kButtonHeight}}));
  cancelButton_->addTarget(
      this, [this](ui::Control&) { cancel(); }, ui::UIControlEventTouchUpInside);
  confirmButton_->addTarget(
      this, [this](ui::Control&) { addContact(); }, ui::UIControlEventTouchUpInside);
}

void QMAlertView::showInView(const ui::ViewPtr& view) {
  // With no host view nothing happens: the field is not focused and nothing animates.
  if (!view) return;
  view->addSubview(std::static_pointer_cast<ui::View>(shared_from_this()));
  textField_->becomeFirstResponder();
  // The delayed dim holds the view weakly. If the view is gone after 0.3 s, the dim is skipped.
  std::weak_ptr<ui::View> weak = std::static_pointer_cast<ui::View>(shared_from_this());
  popIn(*this, [weak] {
    auto me = weak.lock();
    if (!me) return;
    const gfx::Color grey = gfx::Color::rgba(51 / 255.0, 51 / 255.0, 51 / 255.0, 1);
    // The backdrop starts fully transparent and reaches half-alpha grey over kDimDuration, so only
    // the dim fades in while the card pops.
    me->setBackgroundColor(grey.withAlpha(0));
    ui::View::animateWithDuration(kDimDuration, [me, grey] { me->setBackgroundColor(grey.withAlpha(0.5)); });
  });
}

void QMAlertView::dismiss() { fadeOut(*this); }

void QMAlertView::addContact() {
  // If the delegate is gone, the tap does nothing and the card stays.
  const std::string phone = QMAccountScreen::trimmed(textField_->text());
  if (auto delegate = delegate_.lock()) delegate->alertViewPhone(*this, phone);
}

void QMAlertView::popIn(ui::View& view, std::function<void()> dim) {
  auto pop = ui::KeyframeAnimation::animationWithKeyPath("transform");
  pop->setDuration(0.35);
  pop->setValues({gfx::Transform3D::makeScale(0.01, 0.01, 1), gfx::Transform3D::makeScale(1.1, 1.1, 1),
                  gfx::Transform3D::makeScale(0.9, 0.9, 1), gfx::Transform3D::identity()});
  // There are four keyframes over 0.35 s: scale 0.01 at 0 s, 1.1 at 0.175 s, 0.9 at 0.2625 s and 1
  // at 0.35 s. The three timing functions apply one to each segment.
  pop->setKeyTimes({0, 0.5, 0.75, 1});
  const auto ease = ui::TimingFunction::named(ui::TimingFunction::Name::EaseInEaseOut);
  pop->setTimingFunctions({ease, ease, ease});
  view.layer()->addAnimation(pop, "pop");
  // The dim is queued 0.3 s later on the main queue, just before the pop ends at 0.35 s.
  ns::dispatch::mainQueue()->after(0.3, std::move(dim));
}

void QMAlertView::fadeOut(ui::View& view) {
  // The animation closures hold the view weakly. The completion ignores its finished flag, so
  // removal runs however the fade ends.
  std::weak_ptr<ui::View> weak = std::static_pointer_cast<ui::View>(view.shared_from_this());
  ui::View::animateWithDuration(
      0.4, [weak] { if (auto me = weak.lock()) me->setAlpha(0); },
      [weak](bool) { if (auto me = weak.lock()) me->removeFromSuperview(); });
}

namespace QMInviteText {

std::string smsText() {
  // The link base is read from the current server hosts on each call.
  return "您的联系人  在“Quillmere”发布了几条朋友的秘密，他邀请你来查看！下载链接：" +
         QMServerHosts::current().shareSiteBase + "/d.html";
}

gfx::Color nameColor() { return gfx::Color::rgba(245 / 255.0, 80 / 255.0, 48 / 255.0, 1); }

ns::AttributedString preview(const std::string& text, const std::string& name, int32_t index) {
  // Working in UTF-16 units makes index and the colour range count the same units the attributed
  // string uses.
  std::u16string units = ns::utf16::fromUtf8(text);
  const std::u16string nameUnits = ns::utf16::fromUtf8(name);
  // A negative index becomes 0 and an index past the end appends. For example, 4 units with index
  // 9 gives at = 4.
  const size_t at = std::min<size_t>(static_cast<size_t>(std::max(index, 0)), units.size());
  units.insert(at, nameUnits);
  ui::ParagraphStyle style;
  style.minimumLineHeight = 20;
  style.maximumLineHeight = 20;
  ns::Attributes attributes;
  attributes.set(ui::kFontAttributeName, ui::fontValue(ui::Font::boldSystemFontOfSize(14)));
  attributes.set(ui::kBaselineOffsetAttributeName, ns::Value(5.0));
  attributes.set(ui::kParagraphStyleAttributeName, ui::paragraphStyleValue(style));
  auto shown = ns::AttributedString::fromUnits(std::move(units), attributes);
  // An empty name adds no units and no colour range, but the whole text is still styled.
  if (!nameUnits.empty())
    shown.addAttribute(ui::kForegroundColorAttributeName, ui::colorValue(nameColor()), ns::Range{at, nameUnits.size()});
  return shown;
}

}  // namespace QMInviteText
