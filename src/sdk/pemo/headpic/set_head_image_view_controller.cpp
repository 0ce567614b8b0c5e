/*
 * Builds the head-picture framing screen: a zoomable picture in a scroll view under a fixed
 * square, shaded bars above and below, a toolbar in the bottom bar and the nick with an icon in
 * the top bar. setImage caps the picture's size, and resetImage fits it so its shorter side fills
 * the 320-point square. Choose disables itself, reports, and on a short timer onTimer probes the
 * portal host, cuts the framed square and hands it to the delegate, keeping the request number in
 * seq_. The delegate's answer reaches setUserHeadPicResponse, which shows a toast whose timed end
 * calls didCancelled only while isCancelled_ is set. self() relies on shared_from_this, so the
 * screen needs a shared_ptr owner before viewDidLoad.
 */
#include "src/sdk/pemo/headpic/set_head_image_view_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/utf16.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image_object.h"
#include "platform/ui/application.h"
#include "platform/ui/font.h"
#include "platform/ui/string_drawing.h"
#include "src/sdk/pemo/package/resource_bundle.h"
#include "src/sdk/pemo/reachability/vaviru_reachability.h"
#include "src/sdk/pemo/report/rz_data_report.h"
#include "src/sdk/pemo/request/api_response.h"
#include "src/sdk/pemo/request/rezidar_hosts.h"
#include "src/sdk/pemo/request/rz_api_tool.h"

NS_DEFINE_CLASS(DestRectView, ui::View)
NS_DEFINE_CLASS(SetHeadImageViewController, ui::ViewController)

namespace {

constexpr double kToolbarHeight = 55;
constexpr double kSpinnerY = 240;
// Laid on the bars above and below the square, so only the square shows the picture at full
// brightness.
const gfx::Color kShade = gfx::Color::blackColor().withAlpha(0.6);

}  // namespace

// Strokes the view's own bounds in opaque white with width 1; with no current context nothing is
// drawn.
void DestRectView::drawRect(const gfx::Rect&) {
  gfx::Context* context = gfx::currentContext();
  if (!context) return;
  context->setStrokeColor(gfx::Color::rgba(1, 1, 1, 1));
  context->setLineWidth(1);
  context->strokeRect({0, 0, frame().size.width, frame().size.height});
}

// A bundle path whose file fails to load also falls back to the application's named picture.
gfx::ImagePtr RZBundleImage(const std::string& name) {
  if (const auto bundle = RZResourceBundle()) {
    if (const auto path = bundle->pathForResource(name, "png")) {
      if (auto image = gfx::Image::imageWithContentsOfFile(*path)) return image;
    }
  }
  // The application's own pictures, where the build draws them.
  return gfx::Image::imageNamed(name + ".png");
}

// Example with limit 24: 13 CJK units cost 2 each, so units 0–11 use all 24; unit 12 does not fit,
// keep is 11, and the result is 11 units plus the dot. A Latin text of 24 letters or fewer comes
// back unchanged.
std::string stringByVAVIRUTruncateWithDotAtLimit(size_t limit, const std::string& text) {
  const std::u16string units = ns::utf16::fromUtf8(text);
  size_t left = limit;
  for (size_t i = 0; i < units.size(); ++i) {
    // Costs are counted per UTF-16 unit, so each surrogate half costs 2.
    const size_t cost = units[i] <= 0xFF ? 1 : 2;
    if (cost > left) {
      // The last unit that fitted goes too, making room for the dot.
      const size_t keep = i == 0 ? 0 : i - 1;
      return ns::utf16::prefix(text, keep) + "…";
    }
    left -= cost;
  }
  return text;
}

SetHeadImageViewController::SetHeadImageViewController() = default;

// seq_ returns to -1, a pending timer is invalidated, and the app-activation observer is removed.
SetHeadImageViewController::~SetHeadImageViewController() {
  seq_ = -1;
  if (timer_) timer_->invalidate();
  ns::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<SetHeadImageViewController> SetHeadImageViewController::self() {
  return std::static_pointer_cast<SetHeadImageViewController>(shared_from_this());
}

// Timed reports carry clickTime_ − enterTime_, the seconds from viewDidLoad to the latest Choose
// or Cancel tap.
void SetHeadImageViewController::report(const char* action, bool timed) const {
  if (timed) {
    RZDataReport::reportDataWithTime(0, action, appId_, clickTime_ - enterTime_, std::nullopt);
  } else {
    RZDataReport::reportData(0, action, appId_, std::nullopt);
  }
}

// B is each bar's height: on a 320 × 568 view it is (568 − 320) / 2 = 124, so the top bar spans
// 0–124, the square 124–444 and the bottom bar 444–568.
void SetHeadImageViewController::viewDidLoad() {
  const double W = view()->bounds().size.width;
  const double H = view()->bounds().size.height;
  const double B = (H - W) / 2;
  seq_ = -1;
  auto& app = *ui::Application::sharedApplication();
  // The previous status-bar state is kept so viewWillDisappear can restore it.
  lastControllerStatusBarHidden_ = app.isStatusBarHidden();
  app.setStatusBarHidden(true);

  scrollView_ = std::make_shared<ui::ScrollView>(view()->bounds());
  scrollView_->setBackgroundColor(gfx::Color::blackColor());
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  // As delegate the screen names headImage_ as the view to zoom and reports drags.
  scrollView_->setDelegate(self());
  view()->addSubview(scrollView_);
  headImage_ = std::make_shared<ui::ImageView>(gfx::Rect{0, 0, W, H});
  headImage_->setBackgroundColor(gfx::Color::clearColor());
  scrollView_->addSubview(headImage_);
  // Covers a picture set before the view loaded, when setImage's own resetImage returned early;
  // topView_ does not exist yet, so the bar height comes from the view's bounds.
  resetImage();

  topView_ = std::make_shared<ui::View>(gfx::Rect{0, 0, W, B});
  bottomView_ = std::make_shared<ui::View>(gfx::Rect{0, W + B, W, B});
  topView_->setBackgroundColor(kShade);
  bottomView_->setBackgroundColor(kShade);
  view()->addSubview(topView_);
  view()->addSubview(bottomView_);

  destRectView_ = std::make_shared<DestRectView>(gfx::Rect{0, B, W, W});
  destRectView_->setBackgroundColor(gfx::Color::clearColor());
  // Touches pass through the frame to the scroll view beneath.
  destRectView_->setUserInteractionEnabled(false);
  view()->addSubview(destRectView_);

  // The toolbar: Cancel on the left, Choose on the right, the hint between them.
  toolbar_ = std::make_shared<ui::View>(gfx::Rect{0, B - kToolbarHeight, W, kToolbarHeight});
  toolbar_->setBackgroundColor(gfx::Color::blackColor().withAlpha(0.5));
  // The toolbar lies in the bottom bar's coordinates at y = B − 55: with B = 124 it spans 69–124
  // there, its bottom on the bar's bottom edge.
  bottomView_->addSubview(toolbar_);
  std::weak_ptr<SetHeadImageViewController> weak = self();
  // Each block holds the screen weakly, so the items it owns do not keep it alive.
  cancelBtn_ = std::make_shared<ui::BarButtonItem>("取消", ui::BarButtonItem::Style::Done, [weak](ui::BarButtonItem&) {
    if (auto s = weak.lock()) s->cancelBtnClick();
  });
  selectBtn_ = std::make_shared<ui::BarButtonItem>("选取", ui::BarButtonItem::Style::Done, [weak](ui::BarButtonItem&) {
    if (auto s = weak.lock()) s->selectBtnClick();
  });
  if (RzApiTool::systemVersion() >= 5) cancelBtn_->setTintColor(gfx::Color::blackColor());
  // The visible buttons mirror the bar items: each takes the item's title, and a tap presses the
  // item only while the item is enabled.
  auto barButton = [&](const std::shared_ptr<ui::BarButtonItem>& item, double x) {
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    // (55 − 30) / 2 = 12.5 centres each 30-point button in the bar; Choose at W − 70 sits 10
    // points from the right edge, as Cancel does from the left.
    button->setFrame({x, (kToolbarHeight - 30) / 2, 60, 30});
    button->setTitle(item->title(), ui::UIControlStateNormal);
    button->setTitleColor(gfx::Color::whiteColor(), ui::UIControlStateNormal);
    button->setTitleColor(gfx::Color::grayColor(), ui::UIControlStateDisabled);
    std::weak_ptr<ui::BarButtonItem> weakItem = item;
    button->addTarget(this, [weakItem](ui::Control&) {
      if (auto i = weakItem.lock(); i && i->isEnabled()) i->press();
    }, ui::UIControlEventTouchUpInside);
    toolbar_->addSubview(button);
    return button;
  };
  cancelButton_ = barButton(cancelBtn_, 10);
  selectButton_ = barButton(selectBtn_, W - 70);

  lable_ = std::make_shared<ui::Label>(gfx::Rect{(W - 90) / 2, (kToolbarHeight - 30) / 2, 90, 30});
  lable_->setText("移动和缩放");
  lable_->setFont(ui::Font::systemFontOfSize(14));
  lable_->setTextColor(gfx::Color::whiteColor());
  lable_->setBackgroundColor(gfx::Color::clearColor());
  lable_->setTextAlignment(ui::TextAlignment::Center);
  lable_->setNumberOfLines(1);
  toolbar_->addSubview(lable_);

  // Label and icon both start centred in the top bar; setNick, once the view exists, runs
  // layoutNick to place them side by side.
  nickLabel_ = std::make_shared<ui::Label>(gfx::Rect{0, 25, W, B / 2});
  nickLabel_->setCenter({W / 2, B / 2});
  nickLabel_->setFont(ui::Font::systemFontOfSize(18));
  nickLabel_->setTextColor(gfx::Color::whiteColor());
  nickLabel_->setBackgroundColor(gfx::Color::clearColor());
  nickLabel_->setTextAlignment(ui::TextAlignment::Center);
  nickLabel_->setNumberOfLines(1);
  nickLabel_->setText(nick_.value_or(""));
  topView_->addSubview(nickLabel_);
  pemoImage_ = std::make_shared<ui::ImageView>(gfx::Rect{0, 0, 18, 20});
  pemoImage_->setImage(RZBundleImage("pemoicon"));
  pemoImage_->setCenter({W / 2, B / 2});
  topView_->addSubview(pemoImage_);

  isSetUserPic_ = false;
  // Returning to the app runs onClickApp, which repeats an upload that was being started or
  // replays the toast.
  ns::NotificationCenter::defaultCenter().addObserver(this, ns::UIApplicationDidBecomeActiveNotification, nullptr,
                                                      [weak](const ns::Notification&) {
                                                        if (auto s = weak.lock()) s->onClickApp();
                                                      });
  // Base time for the timed reports.
  enterTime_ = ns::Clock::nowSeconds();
  // The spinner stays until setImage supplies a picture.
  startSpinner();
}

void SetHeadImageViewController::viewWillDisappear(bool) {
  ui::Application::sharedApplication()->setStatusBarHidden(lastControllerStatusBarHidden_);
}

// Removes any earlier spinner first, so at most one shows, centred horizontally at y 240.
void SetHeadImageViewController::startSpinner() {
  stopSpinner();
  activityView_ = std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorViewStyle::WhiteLarge);
  activityView_->setCenter({view()->center().x, kSpinnerY});
  view()->addSubview(activityView_);
  activityView_->startAnimating();
}

void SetHeadImageViewController::stopSpinner() {
  if (!activityView_) return;
  activityView_->stopAnimating();
  activityView_->removeFromSuperview();
  activityView_.reset();
}

// Example: 4000 × 3000 holds 12,000,000 > 4,194,304, so it becomes 2048 × 1536; 4096 × 1000 holds
// 4,096,000 and is kept despite its 4096 side.
gfx::Size SetHeadImageViewController::cappedSize(gfx::Size size) {
  if (size.width * size.height <= kMaxImageArea) return size;
  if (size.width > size.height) return {kMaxImageSide, size.height * kMaxImageSide / size.width};
  return {size.width * kMaxImageSide / size.height, kMaxImageSide};
}

// Keeps the aspect with the shorter side at 320: 2048 × 1536 gives 426.67 × 320, 1536 × 2048 gives
// 320 × 426.67; a zero or negative side gives an empty size.
gfx::Size SetHeadImageViewController::ajustDisplaySize(gfx::Size size) {
  if (size.width <= 0 || size.height <= 0) return {};
  if (size.width > size.height) return {size.width * kSquareSide / size.height, kSquareSide};
  return {kSquareSide, size.height * kSquareSide / size.width};
}

// The offset plus the top bar height locates the square in the zoomed content, the +1 skips the
// frame line, and dividing by the zoom returns to picture points. Example: zoom 0.2083, offset
// (53.33, −124), bar 124 gives origin (260.8, 4.8) and side 318 / 0.2083 = 1526.4, inside a 2048 ×
// 1536 picture.
gfx::Rect SetHeadImageViewController::cutRect(double zoom, gfx::Point offset, double topBarHeight,
                                              gfx::Size imageSize) {
  // A zero, negative or NaN zoom gives an empty rect, which getSubImage turns into nullptr.
  if (!(zoom > 0)) return {};
  gfx::Rect cut{(offset.x + 1) / zoom, (offset.y + topBarHeight + 1) / zoom, kInnerSide / zoom, kInnerSide / zoom};
  // Moved or zoomed past the picture's edge, the square keeps only what lies on the picture.
  const double x0 = std::clamp(cut.origin.x, 0.0, imageSize.width);
  const double y0 = std::clamp(cut.origin.y, 0.0, imageSize.height);
  const double x1 = std::clamp(cut.origin.x + cut.size.width, 0.0, imageSize.width);
  const double y1 = std::clamp(cut.origin.y + cut.size.height, 0.0, imageSize.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Draws the whole picture into a bitmap of the given size, stretching it when the aspect differs.
gfx::ImagePtr SetHeadImageViewController::imageWithImage(const gfx::ImagePtr& image, gfx::Size size) {
  if (!image) return nullptr;
  gfx::BitmapContext context(size, 1);
  context.drawImage(image, {0, 0, size.width, size.height}, {0, 0, image->size().width, image->size().height});
  return context.image();
}

// Copies rect into a bitmap of rect's size, one output point per picture point; no picture or an
// empty or negative rect gives nullptr.
gfx::ImagePtr SetHeadImageViewController::getSubImage(const gfx::ImagePtr& image, const gfx::Rect& rect) {
  if (!image || rect.size.width <= 0 || rect.size.height <= 0) return nullptr;
  gfx::BitmapContext context(rect.size, 1);
  context.drawImage(image, {0, 0, rect.size.width, rect.size.height}, rect);
  return context.image();
}

// The capped copy replaces the caller's picture, so image() can differ from what was passed.
void SetHeadImageViewController::setImage(const gfx::ImagePtr& image) {
  image_ = image;
  if (image_) {
    const gfx::Size capped = cappedSize(image_->size());
    if (capped != image_->size()) image_ = imageWithImage(image_, capped);
  }
  resetImage();
  stopSpinner();
}

// The image view keeps the picture's own size, and the minimum zoom s scales it to the display
// size. Examples: 2048 × 1536 gives s = 320 / 1536 = 0.2083 and maximum 1.0 since s ≤ 0.5; 500 ×
// 400 gives s = 0.8 and maximum 1.6.
void SetHeadImageViewController::resetImage() {
  if (!image_ || !scrollView_) return;
  const gfx::Size size = image_->size();
  const gfx::Size display = ajustDisplaySize(size);
  const double top = topView_ ? topView_->frame().size.height : (view()->bounds().size.height - view()->bounds().size.width) / 2;
  const double bottom = bottomView_ ? bottomView_->frame().size.height : top;
  headImage_->setTransform(gfx::AffineTransform());
  headImage_->setImage(image_);
  headImage_->setFrame({0, 0, size.width, size.height});
  scrollView_->setContentSize(display);
  // The insets let the content scroll until its edges meet the square's rather than the view's:
  // the top bar height above, the bottom bar height plus 1 below, 1 on the right.
  scrollView_->setContentInset({top, 0, bottom + 1, 1});
  const double s = display.width / size.width;
  scrollView_->setMinimumZoomScale(s);
  scrollView_->setMaximumZoomScale(s > 0.5 ? 2 * s : 1.0);
  scrollView_->setZoomScale(s);
  // Centres the display size on the square: for 426.67 × 320 under a 124-point bar the offset is
  // (53.33, −124), the cutRect example's input.
  scrollView_->setContentOffset({(display.width - kSquareSide) / 2, (display.height - kSquareSide) / 2 - top});
}

// Before the view loads only nick_ changes; viewDidLoad shows it.
void SetHeadImageViewController::setNick(const std::optional<std::string>& nick) {
  nick_ = nick ? std::optional(stringByVAVIRUTruncateWithDotAtLimit(kNickBudget, *nick)) : std::nullopt;
  if (!nickLabel_) return;
  nickLabel_->setText(nick_.value_or(""));
  layoutNick();
}

// Example: W 320, text 100 wide, icon 18 gives icon x (320 − 100 − 18) / 2 = 101 and label x 101 +
// 18 + 3.5 = 122.5, both at y 25.
void SetHeadImageViewController::layoutNick() {
  const double height = nickLabel_->frame().size.height;
  const gfx::Size measured = ui::sizeWithFont(nick_.value_or(""), nickLabel_->font(), {1e9, height});
  gfx::Rect icon = pemoImage_->frame();
  icon.origin = {(view()->bounds().size.width - measured.width - icon.size.width) / 2, 25};
  pemoImage_->setFrame(icon);
  nickLabel_->setFrame({icon.origin.x + icon.size.width + 3.5, 25, measured.width, measured.height});
}

// Anything but a dictionary whose "nick" is a non-empty string is refused with false and leaves
// the nick as it was.
bool SetHeadImageViewController::setViewControllerData(const ns::Value& data) {
  const ns::Dictionary* d = data.asDictionary();
  const ns::Value nick = d ? d->get("nick") : ns::Value();
  if (!nick.isString() || nick.asString()->empty()) return false;
  setNick(*nick.asString());
  return true;
}

bool SetHeadImageViewController::setViewControllerResponse(const ns::Value& response) {
  auto answer = response.objectAs<APIResponse>();
  if (!answer) return false;
  setUserHeadPicResponse(answer);
  return true;
}

// Item and button are switched together: a tap checks the item, and the button's own state sets
// its grey title.
void SetHeadImageViewController::setChooseEnabled(bool enabled) {
  if (selectBtn_) selectBtn_->setEnabled(enabled);
  if (selectButton_) selectButton_->setEnabled(enabled);
}

void SetHeadImageViewController::setChooseTitle(const std::string& title) {
  if (selectBtn_) selectBtn_->setTitle(title);
  if (selectButton_) selectButton_->setTitle(title, ui::UIControlStateNormal);
}

// At most one timer is pending: scheduling either the Choose timer or the toast timer invalidates
// the other.
void SetHeadImageViewController::scheduleTimer(double interval, void (SetHeadImageViewController::*action)()) {
  if (timer_) timer_->invalidate();
  std::weak_ptr<SetHeadImageViewController> weak = self();
  timer_ = ns::Timer::scheduledTimer(interval, false, [weak, action](ns::Timer&) {
    if (auto s = weak.lock()) ((*s).*action)();
  });
}

// The Choose title tells a retry from a first tap, each reported under its own action, only the
// first with a time. The upload itself starts in onTimer 0.01 seconds later.
void SetHeadImageViewController::selectBtnClick() {
  setChooseEnabled(false);
  clickTime_ = ns::Clock::nowSeconds();
  if (selectBtn_ && selectBtn_->title() == kRetryTitle) {
    report("10657", false);
  } else {
    report("10655", true);
  }
  scheduleTimer(0.01, &SetHeadImageViewController::onTimer);
}

// seq_ passed to didCancelled is -1 unless an upload is outstanding.
void SetHeadImageViewController::cancelBtnClick() {
  clickTime_ = ns::Clock::nowSeconds();
  report("10656", true);
  auto d = delegate();
  if (d && d->responds(setHeadImageDelegate::Selector::didCancelled)) d->didCancelled(seq_);
}

// Example: a 1526.4-point cut is scaled down to 640 × 640; a 300-point cut is handed on as it is.
gfx::ImagePtr SetHeadImageViewController::framedImage() const {
  if (!image_ || !scrollView_) return nullptr;
  const double top = topView_ ? topView_->frame().size.height : 0;
  const gfx::Rect rect = cutRect(scrollView_->zoomScale(), scrollView_->contentOffset(), top, image_->size());
  gfx::ImagePtr cut = getSubImage(image_, rect);
  if (cut && rect.size.width > kMaxCutSide) cut = imageWithImage(cut, {kMaxCutSide, kMaxCutSide});
  return cut;
}

// The side is half the shorter side, taken from a quarter in on each axis: 2048 × 1536 gives side
// 768 at (512, 384), then scaled to 640.
gfx::ImagePtr SetHeadImageViewController::centreImage() const {
  if (!image_) return nullptr;
  const gfx::Size size = image_->size();
  const double side = std::floor(std::min(size.width, size.height) / 2);
  gfx::ImagePtr cut = getSubImage(image_, {size.width / 4, size.height / 4, side, side});
  if (cut && side > kMaxCutSide) cut = imageWithImage(cut, {kMaxCutSide, kMaxCutSide});
  return cut;
}

void SetHeadImageViewController::onTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  // Raised before the probe so onClickApp can repeat the tap if the app leaves and returns before
  // the response.
  isSetUserPic_ = true;
  const auto probe = VAVIRUReachability::reachabilityWithHostName(RezidarHosts::origin(RezidarService::Portal).host);
  // Without a probe or with no reachable route, Choose becomes the retry, is enabled again and the
  // network toast shows; isCancelled_ is cleared so the toast's end leaves the screen open.
  if (!probe || probe->currentReachabilityStatus() == VAVIRUNotReachable) {
    setChooseEnabled(true);
    isCancelled_ = false;
    isSetUserPic_ = false;
    setChooseTitle(kRetryTitle);
    stopNotify();
    showNotify(RZBundleImage("error"), std::string(kNetworkText));
    return;
  }
  gfx::ImagePtr picture = framedImage();
  auto d = delegate();
  if (!d || !d->responds(setHeadImageDelegate::Selector::didFinishedSetUserLocalPic)) return;
  // An unset or empty file name becomes "pemoPic" and stays so for later tries.
  if (!fileName_ || fileName_->empty()) fileName_ = "pemoPic";
  seq_ = d->didFinishedSetUserLocalPic(*this, picture, *fileName_);
  // -1 means the delegate started no upload; the centre square is offered once instead, and a
  // second refusal only re-enables Choose, with no message.
  if (seq_ == -1) {
    seq_ = d->didFinishedSetUserLocalPic(*this, centreImage(), *fileName_);
    if (seq_ == -1) {
      setChooseEnabled(true);
      return;
    }
  }
  // This spinner stays until setUserHeadPicResponse stops it.
  startSpinner();
}

// A non-zero retCode, no JSON, or a non-zero numeric "ret" shows the error picture, makes Choose
// the retry and clears isCancelled_; "ret" equal to 0 shows success and keeps isCancelled_ set, so
// the toast's end calls didCancelled. A "ret" that is not a number shows a toast with neither
// picture nor text.
void SetHeadImageViewController::setUserHeadPicResponse(const std::shared_ptr<APIResponse>& response) {
  setChooseEnabled(true);
  seq_ = -1;
  isSetUserPic_ = false;
  isCancelled_ = true;
  stopSpinner();
  // A null response only resets the state: no toast, no didCancelled.
  if (!response) return;
  gfx::ImagePtr picture;
  std::optional<std::string> text;
  const ns::Value ret = response->jsonResponse() ? response->jsonResponse()->get("ret") : ns::Value();
  if (response->retCode() != 0 || !response->jsonResponse()) {
    isCancelled_ = false;
    picture = RZBundleImage("error");
    setChooseTitle(kRetryTitle);
    report("10660", false);
    text = kNetworkText;
  } else if (ret.isNumber()) {
    if (ret.doubleValue() == 0) {
      picture = RZBundleImage("success");
      text = kSuccessText;
      report("10658", false);
    } else {
      picture = RZBundleImage("error");
      isCancelled_ = false;
      setChooseTitle(kRetryTitle);
      text = kFailureText;
      report("10660", false);
    }
  }
  // Removing the old toast first makes showNotify build and present a new one.
  stopNotify();
  showNotify(picture, text);
}

void SetHeadImageViewController::stopNotify() {
  if (!notify_) return;
  notify_->setIsAnimating(false);
  notify_->removeFromSuperview();
  notify_.reset();
}

// An existing toast gets the new picture and text, and one still animating is left to finish;
// otherwise it is presented with durations 1.0 and 0.5, and a 1.1-second timer removes it.
void SetHeadImageViewController::showNotify(const gfx::ImagePtr& image, const std::optional<std::string>& text) {
  if (notify_) {
    notify_->setImage(image);
    notify_->setText(text);
  } else {
    notify_ = UINotifyView::notifyViewWithImage(image, text);
    notify_->setCenter(view()->center());
  }
  if (notify_->isAnimating()) return;
  view()->addSubview(notify_);
  notify_->presentWithDuration(1.0, 0.5, view(), nullptr);
  scheduleTimer(1.1, &SetHeadImageViewController::onTimerNotifyView);
}

// The spent timer is cleared before the toast goes, so timer() reads null afterwards.
void SetHeadImageViewController::onTimerNotifyView() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  removeNotifyView();
}

// The screen closes only while isCancelled_ is set; the failure paths clear it, leaving the screen
// open for the retry.
void SetHeadImageViewController::removeNotifyView() {
  stopNotify();
  auto d = delegate();
  if (isCancelled_ && d && d->responds(setHeadImageDelegate::Selector::didCancelled)) d->didCancelled(seq_);
}

// Between onTimer and the response, becoming active repeats the Choose tap after stopping the
// spinner; otherwise an animating toast is presented again, this time removing itself and running
// the close check when done.
void SetHeadImageViewController::onClickApp() {
  if (isSetUserPic_) {
    stopSpinner();
    selectBtnClick();
  } else if (notify_ && notify_->isAnimating()) {
    std::weak_ptr<SetHeadImageViewController> weak = self();
    notify_->presentWithDuration(1.0, 0.5, view(), [weak] {
      if (auto s = weak.lock()) s->removeNotifyView();
    });
  }
}

// Every drag of the picture sends the untimed report.
void SetHeadImageViewController::scrollViewWillBeginDragging(ui::ScrollView&) { report("10654", false); }
