/*
 * Runs the compose screen. A nib supplies the text view, scroll area, tool bar and mask, and
 * registerNibMembers binds them by selector. viewDidLoad picks a random background, starts
 * location updates that fill the draft's city and location, and places the background picker just
 * below the screen. The keyboard and the picker take turns covering the area under the tool bar,
 * and isShowKeyboardOrView_ records whether either one is up; keyboard notifications,
 * chooseColorAction and scrolling switch between the resting layout and one sized to what covers
 * the screen. A camera or library photo is cropped to a square and replaces the color background.
 * Publishing trims and checks the text, falls back to stored city and location, uploads any
 * picture first, then posts the draft and acts on the returned status.
 */
#include "src/postsecret/qm_post_secret_view_controller.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/random.h"
#include "platform/foundation/utf16.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/ui/font.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_attributes.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"
#include "src/global/qm_vendor_entry.h"
#include "src/postsecret/qm_custom_camera_view.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"

NS_DEFINE_CLASS(QMPostSecretViewController, ui::ViewController)

namespace {

// The top of the content under a 64-point navigation bar, used to size the scroll area when the
// keyboard or the picker is up.
constexpr double kNavigationBarBottom = 64;
// Space kept between the bottom of the text and the bottom of the scroll area; the mask also
// reaches this far down.
constexpr double kTextBottomGap = 20;
// The camera's clear window starts under its 64-point bar; in pixels of a picture scaled to 1.5 ×
// the screen's width that is 64 × 1.5.
constexpr double kPictureFactor = 1.5;
constexpr double kCameraWindowTop = 64 * kPictureFactor;

// Background images are numbered from 1, the same numbering QMColorChosenView reports on a tap.
// For example, 3 gives "l3.jpg".
std::string backgroundName(int32_t number) {
  char name[16];
  std::snprintf(name, sizeof name, "l%d.jpg", number);
  return name;
}

double screenWidth() { return ui::Screen::mainScreen()->bounds().size.width; }
double screenHeight() { return ui::Screen::mainScreen()->bounds().size.height; }

// Covers the ASCII blanks and line breaks plus the Unicode space separators and the line and
// paragraph separators, so text made only of these trims to empty.
bool isBlank(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Blanks and line breaks off both ends.
std::string trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = 0;
  bool seen = false;
  size_t pos = 0;
  // Walks the text one character at a time. begin is where the first non-blank character starts
  // and end is just past the last one, so "  ab  " gives "ab" and all-blank text gives an empty
  // string.
  while (pos < text.size()) {
    const size_t start = pos;
    const char32_t c = ns::utf16::decodeOne(text, pos);
    if (isBlank(c)) continue;
    if (!seen) begin = start;
    seen = true;
    end = pos;
  }
  return seen ? text.substr(begin, end - begin) : std::string();
}

// Binds a named nib member to the screen: outlets receive the view, actions the control.
template <class T>
void outlet(const char* selector, std::weak_ptr<T> QMPostSecretViewController::*field) {
  // Registers selector on the class so that nib loading can call it with the view. The weak field
  // receives the object only when it is a T; otherwise it is left empty.
  QMPostSecretViewController::staticClass().addMethod(
      selector, [field](ns::Object& self, const ns::Array& args) {
        if (!args.empty()) {
          if (auto* object = args[0].asObject()) {
            static_cast<QMPostSecretViewController&>(self).*field = std::dynamic_pointer_cast<T>(*object);
          }
        }
        return ns::Value();
      });
}

}  // namespace

// Every construction calls registerNibMembers, but the registration itself runs only once.
QMPostSecretViewController::QMPostSecretViewController() : ui::ViewController(kNibName) { registerNibMembers(); }

// Removes the notification and city observers this screen added and stops the location updates
// that viewDidLoad started.
QMPostSecretViewController::~QMPostSecretViewController() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  if (auto global = QMGlobal::shareInstance()) {
    global->currentCityName().removeObserver(this);
    global->stopLocation();
  }
}

std::shared_ptr<QMPostSecretViewController> QMPostSecretViewController::self() {
  return std::static_pointer_cast<QMPostSecretViewController>(shared_from_this());
}

void QMPostSecretViewController::registerNibMembers() {
  // The function-local static runs the registration once per process, however many screens are
  // made.
  static const bool registered = [] {
    (void)PHTextView::staticClass();
    outlet("setContentScrollView:", &QMPostSecretViewController::contentScrollView_);
    outlet("setBackgroundImageView:", &QMPostSecretViewController::backgroundImageView_);
    outlet("setContentTextView:", &QMPostSecretViewController::contentTextView_);
    outlet("setMiddleView:", &QMPostSecretViewController::middleView_);
    outlet("setSwitchBackgroundButton:", &QMPostSecretViewController::switchBackgroundButton_);
    outlet("setMaskView:", &QMPostSecretViewController::maskView_);
    using Action = void (QMPostSecretViewController::*)(ui::Control&);
    // Each action selector forwards to its member only when its first argument is a control; any
    // other call is ignored.
    for (auto [selector, action] : {std::pair<const char*, Action>{"takePhotoAction:", &QMPostSecretViewController::takePhotoAction},
                                    {"chooseColorAction:", &QMPostSecretViewController::chooseColorAction},
                                    {"tipAction:", &QMPostSecretViewController::tipAction}}) {
      staticClass().addMethod(selector, [action](ns::Object& self, const ns::Array& args) {
        if (!args.empty()) {
          if (auto* object = args[0].asObject()) {
            if (auto control = std::dynamic_pointer_cast<ui::Control>(*object)) {
              (static_cast<QMPostSecretViewController&>(self).*action)(*control);
            }
          }
        }
        return ns::Value();
      });
    }
    return true;
  }();
  (void)registered;
}

// --- Loading

void QMPostSecretViewController::viewDidLoad() {
  // A fresh draft for each load; every later step writes into it.
  postSecretInfo_ = std::make_shared<QMPostSecretInfo>();

  // start is zero-based, while the image name and the color ID use start + 1, the numbering the
  // picker reports on a tap.
  const auto start = static_cast<int32_t>(ns::Random::arc4random() % kBackgroundCount);
  setBackground(gfx::Image::imageNamed(backgroundName(start + 1)));
  postSecretInfo_->setColorID(start + 1);

  auto textView = contentTextView();
  if (textView) {
    textView->setDelegate(self());
    textView->setFont(ui::Font::systemFontOfSize(20));
    textView->setAccessibilityLabel("秘密");
  }
  adjustTextViewTextColor();

  std::weak_ptr<QMPostSecretViewController> weak = self();
  auto global = QMGlobal::shareInstance();
  // Each city change stores the city and the current fix as "latitude,longitude"; without a fix
  // both numbers are 0. The weak capture lets the screen go away while the global object still
  // holds the callback.
  global->currentCityName().addObserver(this, [weak](const std::optional<std::string>&,
                                                     const std::optional<std::string>& city) {
    auto me = weak.lock();
    if (!me) return;
    me->postSecretInfo_->setCity(city);
    const auto& fix = QMGlobal::shareInstance()->location();
    const double latitude = fix ? fix->coordinate.latitude : 0;
    const double longitude = fix ? fix->coordinate.longitude : 0;
    char location[96];
    std::snprintf(location, sizeof location, "%f,%f", latitude, longitude);
    me->postSecretInfo_->setLocation(std::string(location));
  });
  global->startLocation();

  observeKeyboard(true, true);

  auto close = std::make_shared<ui::BarButtonItem>(gfx::Image::imageNamed("cancel_button.png"),
                                                   ui::BarButtonItem::Style::Done, [weak](ui::BarButtonItem&) {
                                                     if (auto me = weak.lock()) me->closeAction();
                                                   });
  close->setTintColor(gfx::Color::whiteColor());
  close->setAccessibilityLabel("关闭");
  navigationItem()->setLeftBarButtonItem(close);
  auto publish = std::make_shared<ui::BarButtonItem>("发表   ", ui::BarButtonItem::Style::Plain,
                                                     [weak](ui::BarButtonItem&) {
                                                       if (auto me = weak.lock()) me->publishAction();
                                                     });
  publish->setTintColor(gfx::Color::whiteColor());
  // Publishing starts disabled; textViewDidChange enables it once there is any text.
  publish->setEnabled(false);
  navigationItem()->setRightBarButtonItem(publish);
  setAutomaticallyAdjustsScrollViewInsets(false);

  if (auto scroll = contentScrollView()) {
    const double width = screenWidth();
    // The scroll area is made a square as wide as the screen, the same shape as the cropped
    // picture.
    scroll->setFrame({scroll->frame().origin, {width, width}});
    scroll->setContentSize({width, width});
  }
  if (auto button = switchBackgroundButton()) {
    button->setImage(gfx::Image::imageNamed("background_icon.png"), ui::UIControlStateNormal);
  }

  ns::dispatch::mainQueue()->after(0.2, [weak] {
    if (auto me = weak.lock()) {
      if (auto text = me->contentTextView()) text->becomeFirstResponder();
    }
  });

  // The picker starts just below the bottom of the screen and slides up when shown. Its tick marks
  // the random starting background.
  colorChosenView_ = QMColorChosenView::make({{0, screenHeight()}, {screenWidth(), kPickerHeight}});
  colorChosenView_->setCurrentChosenIndex(start);
  colorChosenView_->setDelegate(self());
  view()->addSubview(colorChosenView_);
  view()->bringSubviewToFront(colorChosenView_);

  // These rest frames are taken after the nib layout and the sizing above, and restingLayout
  // returns to them.
  if (auto scroll = contentScrollView()) scrollRestFrame_ = scroll->frame();
  if (auto bar = middleView()) toolBarRestFrame_ = bar->frame();
  if (textView) textRestFrame_ = textView->frame();
}

void QMPostSecretViewController::setBackground(const gfx::ImagePtr& image) {
  if (auto background = backgroundImageView()) background->setImage(image);
}

// Rebuilds the placeholder with the text view's font and alignment in white, so it looks like the
// typed text on any background.
void QMPostSecretViewController::adjustTextViewTextColor() {
  auto textView = contentTextView();
  if (!textView) return;
  textView->setTextColor(gfx::Color::whiteColor());
  ns::Attributes attributes;
  attributes.set(ui::kFontAttributeName, ui::fontValue(textView->font()));
  attributes.set(ui::kForegroundColorAttributeName, ui::colorValue(gfx::Color::whiteColor()));
  ui::ParagraphStyle style;
  style.alignment = textView->textAlignment();
  attributes.set(ui::kParagraphStyleAttributeName, ui::paragraphStyleValue(style));
  textView->setAttributedPlaceholder(ns::AttributedString::make("匿名发表秘密", std::move(attributes)));
}

// --- Typing

bool QMPostSecretViewController::textView(ui::TextView& textView, ns::utf16::Range range,
                                          const std::string& replacement) {
  // Past kTypingLimit only deletions pass. A line break passes while the row count is under
  // kMaxLineBreaks, and other deletions always pass. For other input, the current text is measured
  // and must be under kMaxTextHeight.
  if (range.location >= kTypingLimit) return replacement.empty();
  if (replacement == "\n") return QMGlobal::getRowCountWithContent(textView.text()) < kMaxLineBreaks;
  if (replacement.empty()) return true;
  const double width = textView.bounds().size.width;
  return textView.sizeThatFits({width, std::numeric_limits<double>::max()}).height < kMaxTextHeight;
}

void QMPostSecretViewController::textViewDidChange(ui::TextView& textView) {
  // Enabled for any text, even only blanks; publishAction trims the text and checks its length.
  if (auto publish = navigationItem()->rightBarButtonItem()) publish->setEnabled(!textView.text().empty());
  // Once the UTF-16 length reaches kCutLength, the text is cut back to kKeptLength units.
  if (ns::utf16::length(textView.text()) >= kCutLength) {
    // Cut whole characters only: a pair split at the limit would leave half a character behind.
    textView.setText(ns::utf16::prefix(textView.text(), kKeptLength));
  }
  layoutTextView();
}

void QMPostSecretViewController::layoutTextView() {
  auto textView = contentTextView();
  auto scroll = contentScrollView();
  if (!textView || !scroll) return;
  const gfx::Rect frame = textView->frame();
  const gfx::Size fitted = textView->sizeThatFits({frame.size.width, std::numeric_limits<double>::max()});
  // Keeps the bottom of the text kTextBottomGap above the bottom of the scroll area, so the text
  // grows upward. For example, a scroll height of 300 and a fitted height of 80 put the text's top
  // at 300 − 80 − 20 = 200, and the mask then spans y 200 to 300.
  const double top = scroll->frame().size.height - fitted.height - kTextBottomGap;
  // The width never shrinks below the current frame's width.
  textView->setFrame({{frame.origin.x, top}, {std::max(fitted.width, frame.size.width), fitted.height}});
  if (auto mask = maskView()) {
    mask->setFrame({{mask->frame().origin.x, top}, {mask->frame().size.width, fitted.height + kTextBottomGap}});
  }
}

// --- Keyboard and background picker

void QMPostSecretViewController::observeKeyboard(bool willChange, bool willHide) {
  auto& center = ns::NotificationCenter::defaultCenter();
  std::weak_ptr<QMPostSecretViewController> weak = self();
  // The flags stop a notification from being observed twice. The stored tokens let
  // stopObservingKeyboard remove one kind of notification without the other.
  if (willChange && !observingWillChange_) {
    willChangeObserver_ = center.addObserver(this, ui::UIKeyboardWillChangeFrameNotification, nullptr,
                                             [weak](const ns::Notification& n) {
                                               if (auto me = weak.lock()) me->keyboardWillChange(n);
                                             });
    observingWillChange_ = true;
  }
  if (willHide && !observingWillHide_) {
    willHideObserver_ = center.addObserver(this, ui::UIKeyboardWillHideNotification, nullptr,
                                           [weak](const ns::Notification& n) {
                                             if (auto me = weak.lock()) me->keyboardWillHide(n);
                                           });
    observingWillHide_ = true;
  }
}

void QMPostSecretViewController::stopObservingKeyboard(bool willChange, bool willHide) {
  auto& center = ns::NotificationCenter::defaultCenter();
  if (willChange && observingWillChange_) {
    center.removeObserver(willChangeObserver_);
    observingWillChange_ = false;
  }
  if (willHide && observingWillHide_) {
    center.removeObserver(willHideObserver_);
    observingWillHide_ = false;
  }
}

void QMPostSecretViewController::keyboardWillChange(const ns::Notification& notification) {
  const auto end = ui::keyboardFrame(notification.userInfo, ui::UIKeyboardFrameEndUserInfoKey);
  // The hiding keyboard announces a frame change too. Only a keyboard coming on screen covers the
  // area and sends the picker away: taking the going keyboard for one would call it straight back
  // whenever the screen puts it away (a drag, publishing, the photo sheet).
  if (!end || end->origin.y >= screenHeight()) return;
  // When the keyboard appears while something is already up, the picker is hidden. Frame-change
  // observation is paused around becomeFirstResponder so that this call's own notification is not
  // handled here again.
  if (isShowKeyboardOrView_) {
    stopObservingKeyboard(true, false);
    hiddenColorChosenView();
    if (auto text = contentTextView()) text->becomeFirstResponder();
    observeKeyboard(true, false);
  }
  isShowKeyboardOrView_ = true;
  // Remembered so chooseColorAction can tell whether the layout must shrink to the picker's
  // height.
  previousHeight_ = end->size.height;
  adjustAllViews(end->size);
}

void QMPostSecretViewController::keyboardWillHide(const ns::Notification&) { restingLayout(); }

void QMPostSecretViewController::restingLayout() {
  std::weak_ptr<QMPostSecretViewController> weak = self();
  ui::View::animateWithDuration(
      kLayoutDuration,
      [this] {
        auto scroll = contentScrollView();
        auto textView = contentTextView();
        if (scroll) {
          scroll->setFrame(scrollRestFrame_);
          scroll->setContentOffset({0, 0});
        }
        if (auto bar = middleView()) bar->setFrame(toolBarRestFrame_);
        if (!textView || !scroll) return;
        if (textView->text().empty()) {
          textView->setFrame(textRestFrame_);
        } else {
          const double height = textView->contentSize().height;
          const gfx::Rect frame = textView->frame();
          textView->setFrame({{frame.origin.x, scroll->frame().size.height - height - kTextBottomGap},
                              {frame.size.width, height}});
        }
        if (auto mask = maskView()) {
          mask->setFrame({{mask->frame().origin.x, textView->frame().origin.y},
                          {mask->frame().size.width, textView->frame().size.height + kTextBottomGap}});
        }
      },
      [weak](bool) {
        if (auto me = weak.lock()) {
          if (auto scroll = me->contentScrollView()) scroll->setDelegate(nullptr);
        }
      });
}

void QMPostSecretViewController::adjustAllViews(gfx::Size covering) {
  auto scroll = contentScrollView();
  auto bar = middleView();
  if (!scroll || !bar) return;
  // The delegate is cleared while the frames animate so that the resize does not reach
  // scrollViewDidScroll and hide everything. The tool bar animation's completion sets it back.
  scroll->setDelegate(nullptr);
  const double toolBarHeight = bar->frame().size.height;
  // The height left for the scroll area between the navigation bar and the tool bar, with the tool
  // bar resting on top of whatever covers the screen. For example, 568 − 64 − 216 − 44 = 244.
  const double height = screenHeight() - kNavigationBarBottom - covering.height - toolBarHeight;
  ui::View::animateWithDuration(kLayoutDuration, [this, scroll, height] {
    scroll->setFrame({scroll->frame().origin, {scroll->frame().size.width, height}});
    // One point taller than the frame, so the text can always be dragged down.
    scroll->setContentSize({screenWidth(), height + 1});
    layoutTextView();
  });
  std::weak_ptr<QMPostSecretViewController> weak = self();
  ui::View::animateWithDuration(
      kLayoutDuration,
      [bar, covering, toolBarHeight] {
        bar->setFrame({{bar->frame().origin.x, screenHeight() - covering.height - toolBarHeight}, bar->frame().size});
      },
      [weak](bool) {
        if (auto me = weak.lock()) {
          if (auto scroll = me->contentScrollView()) scroll->setDelegate(me);
        }
      });
}

void QMPostSecretViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  if (&scrollView != contentScrollView().get()) return;
  // Only runs while the delegate is set, that is, while the keyboard or the picker is up.
  // Resigning lets keyboardWillHide restore the resting layout. The flag is cleared only after
  // hiddenColorChosenView, so that call does not lay out the screen a second time.
  if (auto text = contentTextView()) text->resignFirstResponder();
  hiddenColorChosenView();
  isShowKeyboardOrView_ = false;
}

void QMPostSecretViewController::chooseColorAction(ui::Control&) {
  auto text = contentTextView();
  // There are three cases. With nothing up, the layout shrinks for the picker and the picker is
  // shown. With the keyboard up, the picker replaces it, and the layout shrinks only when the
  // keyboard was taller than the picker; previousHeight_ is reset so this happens once. With the
  // picker up, the picker is hidden and the keyboard comes back while frame-change observation is
  // paused.
  if (!isShowKeyboardOrView_) {
    adjustAllViews({screenWidth(), kPickerHeight});
    showColorChosenView();
    isShowKeyboardOrView_ = true;
  } else if (text && text->isFirstResponder()) {
    // Resigning here must not restore the resting layout: the picker takes the keyboard's place.
    stopObservingKeyboard(true, true);
    text->resignFirstResponder();
    observeKeyboard(true, true);
    showColorChosenView();
    if (previousHeight_ > kPickerHeight) {
      previousHeight_ = 0;
      adjustAllViews({screenWidth(), kPickerHeight});
    }
  } else {
    stopObservingKeyboard(true, false);
    hiddenColorChosenView();
    if (text) text->becomeFirstResponder();
    observeKeyboard(true, false);
  }
}

void QMPostSecretViewController::showColorChosenView() {
  // The icon shows what a tap will bring: the keyboard while the picker is up, the background icon
  // otherwise.
  if (auto button = switchBackgroundButton()) {
    button->setImage(gfx::Image::imageNamed("keyboard.png"), ui::UIControlStateNormal);
  }
  auto picker = colorChosenView_;
  ui::View::animateWithDuration(kLayoutDuration, [picker] {
    picker->setFrame({{picker->frame().origin.x, screenHeight() - picker->frame().size.height}, picker->frame().size});
  });
}

void QMPostSecretViewController::hiddenColorChosenView() {
  if (auto button = switchBackgroundButton()) {
    button->setImage(gfx::Image::imageNamed("background_icon.png"), ui::UIControlStateNormal);
  }
  // Runs only when nothing remains up. Callers that clear the flag afterwards, or that bring the
  // keyboard back, skip this.
  if (!isShowKeyboardOrView_) restingLayout();
  auto picker = colorChosenView_;
  if (!picker) return;
  ui::View::animateWithDuration(kLayoutDuration, [picker] {
    picker->setFrame({{picker->frame().origin.x, screenHeight()}, picker->frame().size});
  });
}

void QMPostSecretViewController::QMcolorChosenView(QMColorChosenView&, const gfx::ImagePtr& image, int32_t imageID) {
  // A color replaces any photo. The picture URL is cleared and the picture data dropped, so
  // publishing then uploads nothing.
  QMAnalytics::event("1750_click_color_block_btn");
  setBackground(image);
  postSecretInfo_->setColorID(imageID);
  postSecretInfo_->setPictureURL(std::string());
  pictureData_.reset();
  adjustTextViewTextColor();
}

// --- Photo

void QMPostSecretViewController::takePhotoAction(ui::Control&) {
  QMAnalytics::event("1700_click_camera_btn");
  auto sheet = std::make_shared<ui::ActionSheet>("", self(), "取消", "拍照", std::vector<std::string>{"从手机相册选取"});
  sheet->showInView(view());
}

void QMPostSecretViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet&, int64_t buttonIndex) {
  // Index 0 is the camera and 1 the library; cancel and any other index do nothing.
  if (buttonIndex != 0 && buttonIndex != 1) return;
  if (auto text = contentTextView(); text && text->isFirstResponder()) {
    text->resignFirstResponder();
    hiddenColorChosenView();
    isShowKeyboardOrView_ = false;
  }
  // One picker is kept and reused, and its source and editing are set again each time.
  if (!imagePicker_) imagePicker_ = std::make_shared<ui::ImagePickerController>();
  imagePicker_->setDelegate(self());
  if (buttonIndex == 0) {
    imagePicker_->setSourceType(ui::ImagePickerSourceType::Camera);
    // For the camera, the overlay replaces the stock controls and holds the picker weakly, and
    // editing is off. For the library, editing is on and the edited image is taken.
    auto overlay = std::make_shared<QMCustomCameraView>(view()->bounds());
    overlay->setImagePicker(imagePicker_);
    imagePicker_->setCameraOverlayView(overlay);
    imagePicker_->setShowsCameraControls(false);
    imagePicker_->setAllowsEditing(false);
  } else {
    imagePicker_->setSourceType(ui::ImagePickerSourceType::PhotoLibrary);
    imagePicker_->setAllowsEditing(true);
  }
  presentViewController(imagePicker_, true);
}

gfx::ImagePtr QMPostSecretViewController::scaleImage(const gfx::ImagePtr& image, double factor) {
  if (!image) return nullptr;
  const gfx::Size size{image->size().width * factor, image->size().height * factor};
  // Drawn at scale 1, so the result's size in pixels is the scaled size. For example, 100 × 50 at
  // 1.5 gives 150 × 75.
  gfx::BitmapContext context(size, 1);
  context.drawImage(image, {{0, 0}, size});
  return context.image();
}

gfx::ImagePtr QMPostSecretViewController::squarePicture(const gfx::ImagePtr& image, bool fromCamera,
                                                        double screenWidth) {
  if (!image || image->size().width <= 0 || image->size().height <= 0) return nullptr;
  // Example on a 320-wide screen: side is 480. A library image of 1000 × 800 gets factor 0.6 and
  // becomes 600 × 480; the crop then starts at x = 60, so the middle 480 × 480 remains.
  const double side = kPictureFactor * screenWidth;
  const double factor = side / std::min(image->size().width, image->size().height);
  const double width = image->size().width * factor;
  const double height = image->size().height * factor;
  gfx::Point origin;
  if (fromCamera) {
    // A camera photo keeps the part under the overlay's 64-point bar, from y = 96 in the scaled
    // picture, which is the clear window.
    origin = {0, kCameraWindowTop};
  } else if (width > height) {
    origin = {(width - side) / 2, 0};
  } else {
    origin = {0, (height - side) / 2};
  }
  // Only what lies inside the scaled picture is kept.
  const double keptWidth = std::max(0.0, std::min(side, width - origin.x));
  const double keptHeight = std::max(0.0, std::min(side, height - origin.y));
  if (keptWidth <= 0 || keptHeight <= 0) return nullptr;
  gfx::BitmapContext context(gfx::Size{keptWidth, keptHeight}, 1);
  context.drawImage(image, {{-origin.x, -origin.y}, {width, height}});
  return context.image();
}

void QMPostSecretViewController::imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
                                                                                   const ui::PickedMedia& info) {
  const bool fromCamera = picker.sourceType() == ui::ImagePickerSourceType::Camera;
  // Library picks use the edited image and fall back to the original when there is none.
  const gfx::ImagePtr picked = fromCamera ? info.originalImage : info.editedImage;
  auto square = squarePicture(picked ? picked : info.originalImage, fromCamera, screenWidth());
  if (square) {
    setBackground(square);
    // Color ID 0 marks a photo background, and the tick is hidden because no color is chosen.
    postSecretInfo_->setColorID(0);
    // This JPEG at quality 0.8 is what publishAction uploads.
    pictureData_ = gfx::JPEGRepresentation(*square, 0.8);
    if (colorChosenView_ && colorChosenView_->checkButton()) colorChosenView_->checkButton()->setHidden(true);
    adjustTextViewTextColor();
  }
  std::weak_ptr<QMPostSecretViewController> weak = self();
  // The picker is dismissed whether or not a square came out, and the keyboard comes back
  // afterwards.
  picker.dismissViewControllerAnimated(true, [weak] {
    if (auto me = weak.lock()) {
      if (auto text = me->contentTextView()) text->becomeFirstResponder();
    }
  });
}

void QMPostSecretViewController::imagePickerControllerDidCancel(ui::ImagePickerController& picker) {
  picker.dismissViewControllerAnimated(true);
}

void QMPostSecretViewController::tipAction(ui::Control&) {
  auto alert = std::make_shared<ui::AlertView>(
      "谁会看到这个秘密？",
      "你的朋友会看到这个匿名秘密，并知道是他们认识的人发的，但无法知道是谁。如果秘密被赞或分享了，将有更多人看到这个匿名秘密。",
      nullptr, "知道了");
  alert->show();
}

// --- Publishing

void QMPostSecretViewController::publishAction() {
  auto textView = contentTextView();
  // Blank ends are removed before measuring, so the length is in UTF-16 units of the trimmed text,
  // which is also what gets posted.
  const std::string content = trimmed(textView ? textView->text() : std::string());
  const size_t length = ns::utf16::length(content);
  auto global = QMGlobal::shareInstance();
  if (length < kMinLength) {
    global->notifyMessage(kTooShort);
    return;
  }
  if (length > kMaxLength) {
    global->notifyMessage(kTooLong);
    return;
  }
  if (textView) textView->resignFirstResponder();
  hiddenColorChosenView();
  isShowKeyboardOrView_ = false;
  postSecretInfo_->setContent(content);
  global->showLoadingAnimationWithLoadingText(ns::Value(std::string("发表中...")));

  const auto& city = postSecretInfo_->city();
  const auto& location = postSecretInfo_->location();
  // If either value is missing or empty, both are replaced together by the stored values.
  if (!(city && !city->empty() && location && !location->empty())) {
    auto store = QMDatabaseOperator::defaultOperator();
    const ns::Value storedCity = store->objectForKey(kCurrentCity);
    const ns::Value storedLocation = store->objectForKey(kCurrentLocation);
    postSecretInfo_->setCity(storedCity.asString() ? std::optional<std::string>(*storedCity.asString()) : std::nullopt);
    postSecretInfo_->setLocation(storedLocation.asString() ? std::optional<std::string>(*storedLocation.asString())
                                                           : std::nullopt);
  }

  // Without a picture, the draft is posted directly. With one, the uploaded URL is stored on the
  // draft before posting; a failed upload ends the loading animation and reports kPostFailed
  // without posting.
  if (!pictureData_) {
    post();
    return;
  }
  // The callbacks hold the screen strongly, so it stays alive until the reply arrives.
  auto me = self();
  QMHTTPManager::defaultManager()->uploadImage(*pictureData_, [me](const std::optional<std::string>& url,
                                                                   const ns::ErrorPtr&) {
    if (!url) {
      QMGlobal::shareInstance()->hideLoadingAnimation();
      QMGlobal::shareInstance()->notifyMessage(kPostFailed);
      return;
    }
    me->postSecretInfo_->setPictureURL(*url);
    me->post();
  });
}

void QMPostSecretViewController::post() {
  QMAnalytics::event("1800_click_post_new_secret_btn");
  auto me = self();
  QMHTTPManager::defaultManager()->postSecretWithInfo(*postSecretInfo_, [me](int32_t status, int32_t, const ns::ErrorPtr&) {
    me->postDidFinish(status);
  });
}

void QMPostSecretViewController::postDidFinish(int32_t status) {
  auto global = QMGlobal::shareInstance();
  global->hideLoadingAnimation();
  // 0 is success. Both bar buttons are disabled so nothing runs twice, the home screen is told to
  // reload, and the screen closes after kDismissDelay.
  if (status == 0) {
    if (auto left = navigationItem()->leftBarButtonItem()) left->setEnabled(false);
    if (auto right = navigationItem()->rightBarButtonItem()) right->setEnabled(false);
    global->notifyMessage(kPosted);
    ns::NotificationCenter::defaultCenter().postNotificationName("kHomeReloadNotification");
    auto me = self();
    ns::dispatch::mainQueue()->after(kDismissDelay, [me] {
      if (auto text = me->contentTextView()) text->resignFirstResponder();
      me->dismissViewControllerAnimated(true);
    });
  } else if (status == -119) {
    QMDatabaseOperator::defaultOperator()->removeObjectForKey(kFetchToken);
    auto alert = std::make_shared<ui::AlertView>("登录失效", "登录状态已经失效，请重新登录。", self(), "知道了");
    alert->setTag(kLoginExpiredTag);
    alert->show();
  } else if (status == -1 || status > 0) {
    global->notifyMessage(kPostFailed);
  } else {
    QMHTTPManager::defaultManager()->notifyMessageWithErrorType(status);
  }
}

// --- Closing

void QMPostSecretViewController::closeAction() {
  auto textView = contentTextView();
  // Non-empty text asks before it is discarded; empty text closes the screen at once.
  if (textView && !textView->text().empty()) {
    auto alert = std::make_shared<ui::AlertView>("", "你要放弃发表吗？", self(), "继续编辑",
                                                 std::vector<std::string>{"放弃"});
    alert->show();
    return;
  }
  dismissScreen();
}

void QMPostSecretViewController::alertViewClickedButtonAtIndex(ui::AlertView& alertView, int64_t buttonIndex) {
  if (alertView.tag() == kLoginExpiredTag) return;
  // Button 1 is "放弃" on the close alert, and 0 keeps editing.
  if (buttonIndex == 1) dismissScreen();
}

void QMPostSecretViewController::dismissScreen() {
  // The keyboard goes down before the dismissal starts.
  if (auto text = contentTextView()) text->resignFirstResponder();
  dismissViewControllerAnimated(true);
}
