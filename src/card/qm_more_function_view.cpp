/*
 * Builds and runs the sliding action panel: showInView lays the content once and slides it from
 * just past the screen's right edge to x 0. A tap on a bar button goes through chosenFunction to
 * the delegate, which runs the owner's step and then dismiss; a tap elsewhere hits the clear
 * control beneath the bar and dismisses at once. dismiss tells the delegate, then slides out and
 * leaves its superview when the slide ends.
 */
#include "src/card/qm_more_function_view.h"

#include "platform/ui/control.h"
#include "platform/ui/font.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"

NS_DEFINE_CLASS(QMMoreFunctionView, ui::View)

namespace {

constexpr double kSlideDuration = 0.3;
constexpr double kBarHeight = 110;
constexpr double kButtonSide = 46;
constexpr double kButtonLeft = 40;
constexpr double kButtonStep = 65;

struct Action {
  const char* picture;
  const char* label;
};
// Listed in the order of QMMoreFunctionView::Type: a button's tag is kButtonTagBase plus its index
// here, and chosenFunction turns the tag back into the type, so reordering this table changes
// which step each button runs.
constexpr Action kActions[] = {
    {"share_btn_icon.png", "分享"},
    {"at_ta_icon.png", "@TA"},
    {"remove_btn_icon.png", "移除"},
    {"report_btn_icon.png", "举报"},
};

double screenWidth() { return ui::Screen::mainScreen()->bounds().size.width; }

}  // namespace

void QMMoreFunctionViewDelegate::moreFunctionViewDidChosenType(QMMoreFunctionView& view, int64_t type) {
  switch (type) {
    case QMMoreFunctionView::kShare:
      showSNSShareView();
      break;
    case QMMoreFunctionView::kAtTA:
      showContactPickerView();
      break;
    case QMMoreFunctionView::kRemove:
      removeSecret();
      break;
    case QMMoreFunctionView::kReport:
      reportSecret();
      break;
    default:
      break;
  }
  view.dismiss();
}

QMMoreFunctionView::QMMoreFunctionView(const gfx::Rect& frame) : ui::View(frame) {
  setBackgroundColor(gfx::Color::clearColor());
}

void QMMoreFunctionView::showInView(const ui::ViewPtr& view) {
  if (!view) return;
  // Headless, a view is drawn only when a picture of the screen is taken; the buttons must be
  // there to be found and tapped before that.
  buildContent();
  gfx::Rect start = frame();
  start.origin.x = screenWidth();
  setFrame(start);
  view->addSubview(std::static_pointer_cast<ui::View>(shared_from_this()));
  auto self = std::static_pointer_cast<ui::View>(shared_from_this());
  ui::View::animateWithDuration(kSlideDuration, [self] {
    gfx::Rect end = self->frame();
    end.origin.x = 0;
    self->setFrame(end);
  });
}

void QMMoreFunctionView::dismiss() {
  if (auto d = delegate()) d->moreFunctionViewWillDismiss(*this);
  auto self = std::static_pointer_cast<ui::View>(shared_from_this());
  // Both blocks hold the panel strongly, so it stays alive until the slide-out ends and the
  // completion removes it from its superview.
  ui::View::animateWithDuration(
      kSlideDuration,
      [self] {
        gfx::Rect end = self->frame();
        end.origin.x = screenWidth();
        self->setFrame(end);
      },
      [self](bool) { self->removeFromSuperview(); });
}

void QMMoreFunctionView::chosenFunction(ui::Button& button) {
  // Example: the third button has tag 102, so the delegate receives type 102 - 100 = 2, which is
  // kRemove.
  if (auto d = delegate()) d->moreFunctionViewDidChosenType(*this, button.tag() - kButtonTagBase);
}

void QMMoreFunctionView::drawRect(const gfx::Rect&) { buildContent(); }

void QMMoreFunctionView::buildContent() {
  // Drawing may come more than once; the content is laid once.
  if (built_) return;
  built_ = true;
  const gfx::Size size = bounds().size;
  // The panel owns its controls and they own these targets, so the targets capture it weakly.
  std::weak_ptr<QMMoreFunctionView> weak = std::static_pointer_cast<QMMoreFunctionView>(shared_from_this());

  // Added before the bar, so the buttons lie above it and only taps that miss every button reach
  // this control.
  auto offButtons = std::make_shared<ui::Control>(gfx::Rect{{0, 0}, size});
  offButtons->setBackgroundColor(gfx::Color::clearColor());
  offButtons->addTarget(
      this, [weak](ui::Control&) { if (auto self = weak.lock()) self->dismiss(); }, ui::UIControlEventTouchUpInside);
  addSubview(offButtons);

  auto bar = std::make_shared<ui::View>(gfx::Rect{{0, size.height - kBarHeight}, {screenWidth(), kBarHeight}});
  bar->setBackgroundColor(gfx::Color::rgba(51 / 255.0, 51 / 255.0, 51 / 255.0, 0.5));
  addSubview(bar);

  for (int64_t i = 0; i < 4; ++i) {
    // Buttons start at x 40 and step by 65, giving 40, 105, 170 and 235, each 46 wide, with their
    // labels at the same x below them.
    const double x = kButtonLeft + kButtonStep * static_cast<double>(i);
    auto button = std::make_shared<ui::Button>(gfx::Rect{{x, 18}, {kButtonSide, kButtonSide}});
    button->setBackgroundImage(gfx::Image::imageNamed("more_function_btn_background.png"),
                               ui::UIControlStateNormal);
    button->setImage(gfx::Image::imageNamed(kActions[i].picture), ui::UIControlStateNormal);
    button->setTag(kButtonTagBase + i);
    button->addTarget(
        this,
        [weak](ui::Control& sender) {
          if (auto self = weak.lock()) self->chosenFunction(static_cast<ui::Button&>(sender));
        },
        ui::UIControlEventTouchUpInside);
    bar->addSubview(button);

    auto label = std::make_shared<ui::Label>(gfx::Rect{{x, 64}, {kButtonSide, 30}});
    label->setBackgroundColor(gfx::Color::clearColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(gfx::Color::whiteColor());
    label->setFont(ui::Font::systemFontOfSize(17));
    // With isWriter set, the remove button is labelled as delete instead of remove; its tag and
    // type stay kRemove.
    label->setText(i == kRemove && isWriter_ ? "删除" : kActions[i].label);
    bar->addSubview(label);
  }
}
