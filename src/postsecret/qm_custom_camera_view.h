// QMCustomCameraView: the overlay over the camera while the compose screen takes a photo: a black
// bar on top (close, flash, camera switch) and one below a clear window as wide as the screen,
// holding the shutter. The window is what the compose screen keeps of the photo.
//
// The controls are made the first time the overlay draws and kept after. The picker is held
// weakly. Threads: main thread only.
#pragma once

#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/view.h"

class QMCustomCameraView : public ui::View {
  NS_DECLARE_CLASS(QMCustomCameraView)
 public:
  static constexpr double kTopBarHeight = 64;
  static constexpr double kButtonSide = 44;
  static constexpr double kButtonInset = 7;

  QMCustomCameraView() = default;
  // A clear overlay.
  explicit QMCustomCameraView(const gfx::Rect& frame);

  std::shared_ptr<ui::ImagePickerController> imagePicker() const { return imagePicker_.lock(); }
  void setImagePicker(const std::shared_ptr<ui::ImagePickerController>& picker) { imagePicker_ = picker; }

  void drawRect(const gfx::Rect& rect) override;

  // Tells the picker's delegate of the cancel.
  void closeAction(ui::Control& sender);
  // auto → on → off → auto; any other mode stays.
  void changeFlashAction(ui::Control& sender);
  // Rear ↔ front.
  void changeRotateAction(ui::Control& sender);
  // One photo a showing: the shutter is disabled once pressed.
  void takePhotoAction(ui::Control& sender);

 private:
  void buildControls();
  std::shared_ptr<ui::Button> button(const char* image, const char* label, const gfx::Rect& frame,
                                     void (QMCustomCameraView::*action)(ui::Control&));

  std::weak_ptr<ui::ImagePickerController> imagePicker_;
  bool built_ = false;
};
