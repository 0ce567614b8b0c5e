/*
 * Implements the headless ad banner. A static, test-set answer decides what happens when a banner
 * first enters a window: a task posted to the main run loop later reports either a loaded ad or a
 * failure to the delegate. deliverAd and failToReceiveAd set the loaded flag that drawRect checks,
 * request a redraw, and then notify.
 */
#include "platform/ui/banner_view.h"

#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/ui/text_drawing.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(BannerView, View, "ADBannerView")

namespace {
// One function-local answer is shared by every banner; null means the next banner hears about an
// ad.
ns::ErrorPtr& nextAnswer() {
  static ns::ErrorPtr answer;
  return answer;
}
}  // namespace

BannerView::BannerView() = default;
BannerView::BannerView(const gfx::Rect& frame) : View(frame) {}

void BannerView::setNextAnswerForTesting(ns::ErrorPtr error) { nextAnswer() = std::move(error); }
void BannerView::resetForTesting() { nextAnswer().reset(); }

void BannerView::deliverAd() {
  // Holds a strong reference so that a delegate dropping its last other reference cannot destroy
  // the banner mid-call.
  auto keep = shared_from_this();
  loaded_ = true;
  setNeedsDisplay();
  if (auto d = delegate()) d->bannerViewDidLoadAd(*this);
}

void BannerView::failToReceiveAd(const ns::ErrorPtr& error) {
  auto keep = shared_from_this();
  loaded_ = false;
  setNeedsDisplay();
  if (auto d = delegate()) d->bannerViewDidFailToReceiveAdWithError(*this, error);
}

void BannerView::didMoveToWindow() {
  // Each banner asks only once; later moves between windows, or removal from one, do not ask
  // again.
  if (asked_ || !window()) return;
  asked_ = true;
  // Holds a weak reference so a banner released before the main loop runs is skipped, not kept
  // alive.
  std::weak_ptr<ns::Object> weak = weak_from_this();
  // Copied now, so a later setNextAnswerForTesting affects only banners that ask afterwards.
  ns::ErrorPtr answer = nextAnswer();
  ns::RunLoop::main().perform([weak, answer] {
    auto self = std::static_pointer_cast<BannerView>(weak.lock());
    if (!self) return;
    if (answer) {
      self->failToReceiveAd(answer);
    } else {
      self->deliverAd();
    }
  });
}

void BannerView::drawRect(const gfx::Rect& rect) {
  gfx::Context* context = gfx::currentContext();
  // Nothing is drawn until an ad has loaded, so a failed banner stays blank.
  if (!context || !loaded_) return;
  context->saveGState();
  context->setFillColor(gfx::Color::white(0.2));
  context->fillRect(rect);
  context->restoreGState();
  // Draws the label in an 18-point strip centred on midY; for a 50-high rect at y 0, that strip
  // runs from y 16 to y 34.
  drawText(*context, "广告", Font::systemFontOfSize(14), gfx::Color::whiteColor(),
           gfx::Rect(rect.minX(), rect.midY() - 9, rect.width(), 18), TextAlignment::Center, 1);
}

}  // namespace ui
