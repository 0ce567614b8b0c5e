// ui::ImagePickerController: the system's camera and photo library that screens present to get
// a picture. Headless, over fakes that tests set: a fake camera (the picture takePicture
// answers with) and a fake photo library (its pictures, each with the edited picture that the
// platform's crop would give).
//
// A camera picker records its settings (overlay view, whether the system controls show, editing,
// flash mode, which camera); takePicture answers through the delegate on the next pass of the
// main loop with the camera's picture (and, with editing on, the same as the edited picture).
// A library picker shows its pictures as image views labelled "照片 1", "照片 2", ...; picking one
// (a tap, or pickLibraryPicture) answers at once with the original and, with editing on, the
// edited picture. "取消" (shown unless the camera controls are hidden) or cancel() tells the
// delegate of the cancel. Each showing answers once.
//
// Ownership: held by shared_ptr; the delegate is held weakly. Threads: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/view_controller.h"

namespace ui {

class ImagePickerController;

enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };
enum class ImagePickerCameraFlashMode { Off = -1, Auto = 0, On = 1 };
enum class ImagePickerCameraDevice { Rear = 0, Front = 1 };

// The platform's keys of what a picker answers with, for screens that name them.
inline constexpr const char* UIImagePickerControllerOriginalImage = "UIImagePickerControllerOriginalImage";
inline constexpr const char* UIImagePickerControllerEditedImage = "UIImagePickerControllerEditedImage";

// What a picker answers with.
struct PickedMedia {
  std::string mediaType = "public.image";
  gfx::ImagePtr originalImage;
  // Only with editing on.
  gfx::ImagePtr editedImage;
};

class ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                                  const PickedMedia& info) = 0;
  virtual void imagePickerControllerDidCancel(ImagePickerController& picker) = 0;
};

class ImagePickerController : public ViewController {
  NS_DECLARE_CLASS(ImagePickerController)
 public:
  struct LibraryPicture {
    gfx::ImagePtr original;
    gfx::ImagePtr edited;
  };

  ImagePickerController() = default;

  // Both sources are there unless a test takes one away.
  static bool isSourceTypeAvailable(ImagePickerSourceType type);
  static void setSourceTypeAvailableForTesting(ImagePickerSourceType type, bool available);
  // The fake camera's picture (a 640 x 960 picture of bands until set).
  static void setCameraPictureForTesting(gfx::ImagePtr picture);
  static gfx::ImagePtr cameraPicture();
  // The fake library (one picture and a square crop of it until set).
  static void setLibraryForTesting(std::vector<LibraryPicture> pictures);
  static const std::vector<LibraryPicture>& library();
  static void resetForTesting();

  ImagePickerSourceType sourceType() const { return sourceType_; }
  void setSourceType(ImagePickerSourceType type);
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
  bool showsCameraControls() const { return showsCameraControls_; }
  void setShowsCameraControls(bool shows);
  const std::shared_ptr<View>& cameraOverlayView() const { return overlay_; }
  void setCameraOverlayView(std::shared_ptr<View> overlay);
  ImagePickerCameraFlashMode cameraFlashMode() const { return flashMode_; }
  void setCameraFlashMode(ImagePickerCameraFlashMode mode) { flashMode_ = mode; }
  ImagePickerCameraDevice cameraDevice() const { return cameraDevice_; }
  void setCameraDevice(ImagePickerCameraDevice device) { cameraDevice_ = device; }
  std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ImagePickerControllerDelegate>& d) { delegate_ = d; }

  // The shutter: only a camera picker takes pictures. False when it can't (not a camera, or it
  // already answered).
  bool takePicture();
  // Picks library picture index; false for another source, an index out of range, or after the
  // picker answered.
  bool pickLibraryPicture(size_t index);
  void cancel();
  // Presenting the picker again lets it answer again.
  void viewWillAppear(bool animated) override;

  void loadView() override;

 private:
  void answer(const PickedMedia& media);
  void rebuildView();

  ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
  bool allowsEditing_ = false;
  bool showsCameraControls_ = true;
  std::shared_ptr<View> overlay_;
  ImagePickerCameraFlashMode flashMode_ = ImagePickerCameraFlashMode::Auto;
  ImagePickerCameraDevice cameraDevice_ = ImagePickerCameraDevice::Rear;
  std::weak_ptr<ImagePickerControllerDelegate> delegate_;
  bool answered_ = false;
  bool shooting_ = false;
};

}  // namespace ui
