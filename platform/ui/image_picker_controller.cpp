/*
 * Implements an image picker view controller whose camera and photo library come from one
 * process-wide PickerFakes record that tests can set. The camera picture and a one-item library
 * are made lazily as banded images until a test supplies its own. The view is rebuilt from
 * sourceType_, showsCameraControls_ and overlay_ whenever one of them changes after loading.
 * answered_, cleared in viewWillAppear, lets the delegate hear at most one pick or cancel per
 * appearance. takePicture defers its answer to the main run loop, while pickLibraryPicture answers
 * at once.
 */
#include "platform/ui/image_picker_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/run_loop.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/screen.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(ImagePickerController, ViewController, "UIImagePickerController")

namespace {

// Horizontal bands of colour: a picture whose crops and scalings a test can tell apart.
gfx::ImagePtr bands(int width, int height, std::string name) {
  gfx::Bitmap pixels(width, height);
  const gfx::Pixel colours[] = {{200, 40, 40, 255}, {40, 160, 60, 255}, {40, 70, 200, 255}, {230, 200, 40, 255}};
  for (int y = 0; y < height; ++y) {
    // Each row takes one of four colours by its quarter of the height, e.g. with height 960 rows 0
    // to 239 get the first colour and 240 to 479 the second.
    for (int x = 0; x < width; ++x) pixels.setPixel(x, y, colours[(y * 4 / height) % 4]);
  }
  return std::make_shared<const gfx::Image>(std::move(pixels), 1, std::move(name));
}

// Holds whether each source is available, the camera picture, and the library with a flag that
// tells a deliberately empty library from one not yet made.
struct PickerFakes {
  bool cameraAvailable = true;
  bool libraryAvailable = true;
  gfx::ImagePtr camera;
  std::vector<ImagePickerController::LibraryPicture> library;
  bool libraryMade = false;
};

PickerFakes& fakes() {
  // A function-local static, created on first use and shared by every picker.
  static PickerFakes shared;
  return shared;
}

}  // namespace

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
  // Any source other than Camera reads the library flag.
  return type == ImagePickerSourceType::Camera ? fakes().cameraAvailable : fakes().libraryAvailable;
}

void ImagePickerController::setSourceTypeAvailableForTesting(ImagePickerSourceType type, bool available) {
  (type == ImagePickerSourceType::Camera ? fakes().cameraAvailable : fakes().libraryAvailable) = available;
}

void ImagePickerController::setCameraPictureForTesting(gfx::ImagePtr picture) { fakes().camera = std::move(picture); }

gfx::ImagePtr ImagePickerController::cameraPicture() {
  // Falls back to a 640×960 banded picture when none is set; setting null brings the default back
  // on next use.
  if (!fakes().camera) fakes().camera = bands(640, 960, "camera");
  return fakes().camera;
}

void ImagePickerController::setLibraryForTesting(std::vector<LibraryPicture> pictures) {
  fakes().library = std::move(pictures);
  // Marking the library made keeps an empty vector from being replaced by the default.
  fakes().libraryMade = true;
}

const std::vector<ImagePickerController::LibraryPicture>& ImagePickerController::library() {
  if (!fakes().libraryMade) {
    // The default library has one picture, with a different-sized edited version.
    fakes().library = {{bands(800, 600, "library"), bands(600, 600, "library edited")}};
    fakes().libraryMade = true;
  }
  return fakes().library;
}

// Restores every default, so the camera picture and library are made lazily again.
void ImagePickerController::resetForTesting() { fakes() = PickerFakes{}; }

void ImagePickerController::setSourceType(ImagePickerSourceType type) {
  sourceType_ = type;
  // Before the view loads nothing is rebuilt; loadView picks up the new value.
  if (isViewLoaded()) rebuildView();
}

void ImagePickerController::setShowsCameraControls(bool shows) {
  showsCameraControls_ = shows;
  if (isViewLoaded()) rebuildView();
}

void ImagePickerController::setCameraOverlayView(std::shared_ptr<View> overlay) {
  overlay_ = std::move(overlay);
  if (isViewLoaded()) rebuildView();
}

void ImagePickerController::viewWillAppear(bool) {
  // A new appearance allows one more answer and a new shot.
  answered_ = false;
  shooting_ = false;
}

bool ImagePickerController::takePicture() {
  // Only the camera source shoots, one shot at a time and only before an answer; false means
  // nothing was started.
  if (sourceType_ != ImagePickerSourceType::Camera || answered_ || shooting_) return false;
  shooting_ = true;
  std::weak_ptr<ns::Object> weak = weak_from_this();
  // The answer comes on a later run-loop turn; a cancel or pick in between sets answered_ so the
  // pending shot does nothing, and a destroyed picker is skipped through the weak reference.
  ns::RunLoop::main().perform([weak] {
    auto self = std::static_pointer_cast<ImagePickerController>(weak.lock());
    if (!self || self->answered_) return;
    self->shooting_ = false;
    PickedMedia media;
    media.originalImage = cameraPicture();
    // With editing allowed, the edited image is the camera original itself.
    if (self->allowsEditing_) media.editedImage = media.originalImage;
    self->answer(media);
  });
  return true;
}

bool ImagePickerController::pickLibraryPicture(size_t index) {
  // Any non-camera source may pick; an out-of-range index or an earlier answer returns false.
  if (sourceType_ == ImagePickerSourceType::Camera || answered_ || index >= library().size()) return false;
  PickedMedia media;
  media.originalImage = library()[index].original;
  if (allowsEditing_) media.editedImage = library()[index].edited;
  answer(media);
  return true;
}

void ImagePickerController::cancel() {
  if (answered_) return;
  answered_ = true;
  // The strong reference keeps the picker alive while the delegate runs, even if the delegate
  // releases it.
  auto keep = shared_from_this();
  if (auto d = delegate()) d->imagePickerControllerDidCancel(*this);
}

void ImagePickerController::answer(const PickedMedia& media) {
  // Set before calling the delegate, so a pick or cancel made from inside the delegate is ignored.
  answered_ = true;
  auto keep = shared_from_this();
  if (auto d = delegate()) d->imagePickerControllerDidFinishPickingMediaWithInfo(*this, media);
}

void ImagePickerController::loadView() {
  setView(std::make_shared<View>(Screen::mainScreen()->bounds()));
  rebuildView();
}

void ImagePickerController::rebuildView() {
  auto root = view();
  // The subview list is copied because removing subviews changes it during the loop.
  for (auto sub : std::vector<ViewPtr>(root->subviews())) sub->removeFromSuperview();
  const gfx::Rect screen = root->bounds();
  std::weak_ptr<ns::Object> weak = weak_from_this();
  auto button = [&](const char* title, const gfx::Rect& frame, std::function<void(ImagePickerController&)> action) {
    auto b = std::make_shared<Button>(frame);
    b->setTitle(std::string(title), UIControlStateNormal);
    // Buttons capture the controller weakly, so the view tree does not keep it alive.
    b->addTarget(b.get(), [weak, action](Control&) {
      if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock())) action(*self);
    }, UIControlEventTouchUpInside);
    root->addSubview(b);
  };
  if (sourceType_ == ImagePickerSourceType::Camera) {
    // The preview fills the screen; the overlay and the system controls lie over it.
    root->setBackgroundColor(gfx::Color::blackColor());
    auto preview = std::make_shared<ImageView>(screen);
    preview->setImage(cameraPicture());
    preview->setContentMode(ContentMode::ScaleAspectFill);
    root->addSubview(preview);
    // Added after the preview so the overlay lies over it, with the controls added after both.
    if (overlay_) root->addSubview(overlay_);
    if (showsCameraControls_) {
      button("取消", gfx::Rect(0, screen.height() - 60, 80, 60), [](ImagePickerController& p) { p.cancel(); });
      button("拍照", gfx::Rect(screen.width() / 2 - 40, screen.height() - 60, 80, 60),
             [](ImagePickerController& p) { p.takePicture(); });
    }
    return;
  }
  root->setBackgroundColor(gfx::Color::whiteColor());
  const auto& pictures = library();
  // Four columns of floor(width/4) cells below a 64-point top band, with a 2-point gap; e.g. width
  // 375 gives side 93, and the fifth picture (i = 4) sits at (0, 157).
  const double side = std::floor(screen.width() / 4);
  for (size_t i = 0; i < pictures.size(); ++i) {
    gfx::Rect cell((i % 4) * side, 64 + (i / 4) * side, side - 2, side - 2);
    auto thumb = std::make_shared<Button>(cell);
    thumb->setBackgroundImage(pictures[i].original, UIControlStateNormal);
    thumb->setAccessibilityLabel("照片 " + std::to_string(i + 1));
    // The index is fixed when the view is built; pickLibraryPicture checks it against the current
    // library on each tap.
    thumb->addTarget(thumb.get(), [weak, i](Control&) {
      if (auto self = std::static_pointer_cast<ImagePickerController>(weak.lock())) self->pickLibraryPicture(i);
    }, UIControlEventTouchUpInside);
    root->addSubview(thumb);
  }
  button("取消", gfx::Rect(screen.width() - 80, 20, 80, 44), [](ImagePickerController& p) { p.cancel(); });
  // The cancel button was the last subview added, so back() reaches it to set its title colour.
  std::static_pointer_cast<Button>(root->subviews().back())
      ->setTitleColor(gfx::Color::rgba(0, 122.0 / 255, 1), UIControlStateNormal);
}

}  // namespace ui
