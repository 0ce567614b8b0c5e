/*
 * Lays out the camera overlay's controls lazily. drawRect calls buildControls, and the built_ flag
 * lets that run only once. button makes each tappable image and binds its tap to a member action
 * through a weak pointer to the overlay. Every action first takes the picker from its weak
 * reference and does nothing if the picker is gone. Close hands the cancel to the picker's
 * delegate, flash and rotate cycle the picker's own settings, and the shutter asks for one
 * picture.
 */
#include "src/postsecret/qm_custom_camera_view.h"

#include "platform/ui/screen.h"

NS_DEFINE_CLASS(QMCustomCameraView, ui::View)

QMCustomCameraView::QMCustomCameraView(const gfx::Rect& frame) : ui::View(frame) {
  setBackgroundColor(gfx::Color::clearColor());
}

// The build happens here rather than in the constructor, because button needs shared_from_this,
// which works only once a shared_ptr owns the view.
void QMCustomCameraView::drawRect(const gfx::Rect&) { buildControls(); }

std::shared_ptr<ui::Button> QMCustomCameraView::button(const char* image, const char* label, const gfx::Rect& frame,
                                                       void (QMCustomCameraView::*action)(ui::Control&)) {
  auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
  button->setFrame(frame);
  button->setImage(gfx::Image::imageNamed(image), ui::UIControlStateNormal);
  button->setAccessibilityLabel(label);
  // The weak capture keeps a button from holding its overlay alive, and a tap after the overlay is
  // gone is ignored.
  std::weak_ptr<QMCustomCameraView> weak = std::static_pointer_cast<QMCustomCameraView>(shared_from_this());
  button->addTarget(this, [weak, action](ui::Control& sender) {
    if (auto me = weak.lock()) ((*me).*action)(sender);
  }, ui::UIControlEventTouchUpInside);
  return button;
}

void QMCustomCameraView::buildControls() {
  if (built_) return;
  built_ = true;
  const gfx::Size screen = ui::Screen::mainScreen()->bounds().size;
  const gfx::EdgeInsets insets{kButtonInset, kButtonInset, kButtonInset, kButtonInset};

  auto top = std::make_shared<ui::View>(gfx::Rect{{0, 0}, {screen.width, kTopBarHeight}});
  top->setBackgroundColor(gfx::Color::blackColor());
  // All three top buttons sit at y = 10, and each is padded inward by kButtonInset on every side.
  const double y = 10;
  for (auto control : {button("close.png", "关闭相机", {{15, y}, {kButtonSide, kButtonSide}}, &QMCustomCameraView::closeAction),
                       button("flash.png", "闪光灯", {{(screen.width - kButtonSide) / 2, y}, {kButtonSide, kButtonSide}},
                              &QMCustomCameraView::changeFlashAction),
                       button("rotation.png", "切换镜头", {{screen.width - 59, y}, {kButtonSide, kButtonSide}},
                              &QMCustomCameraView::changeRotateAction)}) {
    control->setContentEdgeInsets(insets);
    top->addSubview(control);
  }
  addSubview(top);

  // The clear window is as high as the screen is wide.
  const double bottomTop = kTopBarHeight + screen.width;
  // The bottom bar fills whatever is left under the window. For example, a 320 × 568 screen gives
  // a bar top of 64 + 320 = 384 and a height of 184, and a screen too short for the window gives
  // height 0.
  const double bottomHeight = std::max(0.0, screen.height - bottomTop);
  auto bottom = std::make_shared<ui::View>(gfx::Rect{{0, bottomTop}, {screen.width, bottomHeight}});
  bottom->setBackgroundColor(gfx::Color::blackColor());
  const gfx::Size shutter{69, 70};
  // The shutter is centred in that bar: (320 − 69) / 2 = 125.5 across and (184 − 70) / 2 = 57
  // down.
  bottom->addSubview(button("take_photo.png", "拍摄",
                            {{(screen.width - shutter.width) / 2, (bottomHeight - shutter.height) / 2}, shutter},
                            &QMCustomCameraView::takePhotoAction));
  addSubview(bottom);
}

void QMCustomCameraView::closeAction(ui::Control&) {
  auto picker = imagePicker();
  if (!picker) return;
  // The cancel goes to the picker's delegate. On the compose screen that delegate dismisses the
  // picker.
  if (auto delegate = picker->delegate()) delegate->imagePickerControllerDidCancel(*picker);
}

void QMCustomCameraView::changeFlashAction(ui::Control&) {
  auto picker = imagePicker();
  if (!picker) return;
  using Mode = ui::ImagePickerCameraFlashMode;
  switch (picker->cameraFlashMode()) {
    case Mode::Auto: picker->setCameraFlashMode(Mode::On); break;
    case Mode::On: picker->setCameraFlashMode(Mode::Off); break;
    case Mode::Off: picker->setCameraFlashMode(Mode::Auto); break;
  }
}

void QMCustomCameraView::changeRotateAction(ui::Control&) {
  auto picker = imagePicker();
  if (!picker) return;
  // Any device other than rear switches to rear.
  picker->setCameraDevice(picker->cameraDevice() == ui::ImagePickerCameraDevice::Rear
                              ? ui::ImagePickerCameraDevice::Front
                              : ui::ImagePickerCameraDevice::Rear);
}

void QMCustomCameraView::takePhotoAction(ui::Control& sender) {
  auto picker = imagePicker();
  if (!picker) return;
  picker->takePicture();
  // Disabled right after asking for the picture, so a second tap cannot ask again while this
  // overlay is shown.
  sender.setEnabled(false);
}
