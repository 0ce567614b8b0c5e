/*
 * Shows the head-picture editor in one of two ways: popSetHeadImageViewWnd makes it the root of a
 * new screen-sized key window, and getHeadImageViewController only builds it for the caller to
 * present. Both paths build the editor through makeEditor and report the same event. Both then
 * start a timer whose callback, onTimerSetPic, hands the picture and nick to the editor and clears
 * the timer. The window path remembers the previous key window and gathers windows into
 * windowsArray_ for RzApiTool to move out; doClose or the destructor moves them back before
 * closeWindow restores the key window.
 */
#include "src/sdk/pemo/headpic/set_user_header_image_ui_kit.h"

#include "platform/graphics/image_object.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "src/sdk/pemo/report/rz_data_report.h"
#include "src/sdk/pemo/request/rz_api_tool.h"

NS_DEFINE_CLASS(SetUserHeaderImageUiKit, ns::Object)

namespace {

// Edges count as inside: with a screen of {0, 0, 320, 480} the corner (320, 480) passes and (321,
// 480) does not.
bool inside(const gfx::Rect& screen, gfx::Point p) {
  return p.x >= screen.origin.x && p.x <= screen.origin.x + screen.size.width && p.y >= screen.origin.y &&
         p.y <= screen.origin.y + screen.size.height;
}

}  // namespace

SetUserHeaderImageUiKit::~SetUserHeaderImageUiKit() {
  // The application's windows come back with the kit's own window, never left aside.
  if (window_) MoveOhterWindowIntoFrame();
  closeWindow();
}

std::shared_ptr<SetHeadImageViewController> SetUserHeaderImageUiKit::makeEditor(
    const std::shared_ptr<setHeadImageDelegate>& delegate, const std::optional<std::string>& fileName,
    const std::optional<std::string>& userNick) const {
  auto editor = std::make_shared<SetHeadImageViewController>();
  // A missing or an empty name falls back to pemoPic; any other name is passed on as it is.
  editor->setFileName(fileName && !fileName->empty() ? *fileName : std::string("pemoPic"));
  if (userNick) editor->setNick(userNick);
  editor->setDelegate(delegate);
  editor->setAppId(appId_);
  return editor;
}

void SetUserHeaderImageUiKit::startTimer(double interval, const gfx::ImagePtr& image,
                                         const std::optional<std::string>& userNick) {
  ns::Dictionary payload{{"image", gfx::ImageObject::value(image)}};
  if (userNick) payload.set("nick", *userNick);
  if (timer_) timer_->invalidate();
  // The closure holds the kit weakly, so a kit released before the timer fires delivers nothing;
  // shared_from_this needs the kit to be held by a shared_ptr already.
  std::weak_ptr<SetUserHeaderImageUiKit> weak = std::static_pointer_cast<SetUserHeaderImageUiKit>(shared_from_this());
  timer_ = ns::Timer::scheduledTimer(interval, false, [weak, payload = ns::Value(payload)](ns::Timer&) {
    if (auto self = weak.lock()) self->onTimerSetPic(payload);
  });
}

bool SetUserHeaderImageUiKit::popSetHeadImageViewWnd(const std::shared_ptr<setHeadImageDelegate>& delegate,
                                                     const gfx::ImagePtr& image,
                                                     const std::optional<std::string>& fileName,
                                                     const std::optional<std::string>& userNick) {
  // One window at a time: a call while window_ is set changes nothing and returns false.
  if (!image || window_) return false;
  keywindow_ = ui::Application::sharedApplication()->keyWindow();
  // Runs before window_ exists, so the kit's own window is not among those read from the
  // application's list.
  MoveOtherWindowOutOfFrame();
  window_ = std::make_shared<ui::Window>(ui::Screen::mainScreen()->bounds());
  window_->makeKeyAndVisible();
  window_->setWindowLevel(0);
  auto editor = makeEditor(delegate, fileName, userNick);
  window_->setRootViewController(nullptr);
  window_->setRootViewController(editor);
  // The kit's window joins windowsArray_ after the others were handed over, so
  // MoveOhterWindowIntoFrame later passes it to RzApiTool along with them.
  windowsArray_.push_back(window_);
  RZDataReport::reportData(0, "10653", appId_, std::nullopt);
  startTimer(0.01, image, userNick);
  return true;
}

std::shared_ptr<ui::ViewController> SetUserHeaderImageUiKit::getHeadImageViewController(
    const std::shared_ptr<setHeadImageDelegate>& delegate, const gfx::ImagePtr& image,
    const std::optional<std::string>& fileName, const std::optional<std::string>& userNick) {
  if (!image) return nullptr;
  headImageViewController_ = makeEditor(delegate, fileName, userNick);
  RZDataReport::reportData(0, "10653", appId_, std::nullopt);
  startTimer(0.1, image, userNick);
  return headImageViewController_;
}

std::shared_ptr<SetHeadImageViewController> SetUserHeaderImageUiKit::editor() const {
  if (window_) {
    // The cast gives null when the root is not a SetHeadImageViewController, as after closeWindow
    // clears it, and the bare editor is tried next.
    if (auto root = std::dynamic_pointer_cast<SetHeadImageViewController>(window_->rootViewController())) return root;
  }
  return std::dynamic_pointer_cast<SetHeadImageViewController>(headImageViewController_);
}

void SetUserHeaderImageUiKit::onTimerSetPic(const ns::Value& payload) {
  const ns::Dictionary* d = payload.asDictionary();
  if (d) {
    if (auto target = editor()) {
      const ns::Value nick = d->get("nick");
      if (nick.isString()) target->setNick(*nick.asString());
      if (auto image = gfx::imageOf(d->get("image"))) target->setImage(image);
    }
  }
  if (timer_) timer_->invalidate();
  timer_.reset();
}

bool SetUserHeaderImageUiKit::setViewControllerData(const ns::Value& data) {
  auto target = editor();
  return target ? target->setViewControllerData(data) : false;
}

bool SetUserHeaderImageUiKit::setViewControllerResponse(const ns::Value& response) {
  auto target = editor();
  return target ? target->setViewControllerResponse(response) : false;
}

// A window counts as on screen when any of its four corners lies inside the main screen's bounds;
// windows with no such corner are appended. With a 320x480 screen, a frame {400, 0, 100, 100} has
// corners from x 400 to 500 and is appended. Null entries and system windows are skipped.
void SetUserHeaderImageUiKit::MoveOtherWindowOutOfFrame() {
  const gfx::Rect screen = ui::Screen::mainScreen()->bounds();
  for (const auto& window : ui::Application::sharedApplication()->windows()) {
    if (!window || RzApiTool::isSystemWindow(*window)) continue;
    const gfx::Rect f = window->frame();
    const double x1 = f.origin.x + f.size.width;
    const double y1 = f.origin.y + f.size.height;
    const bool onScreen = inside(screen, f.origin) || inside(screen, {x1, f.origin.y}) ||
                          inside(screen, {f.origin.x, y1}) || inside(screen, {x1, y1});
    if (!onScreen) {
      windowsArray_.push_back(window);
    }
  }
  RzApiTool::MoveAllWindowOutOfScreen(windowsArray_, false);
}

void SetUserHeaderImageUiKit::MoveOhterWindowIntoFrame() {
  RzApiTool::MoveAllWindowIntoScreen(windowsArray_, false);
  windowsArray_.clear();
}

void SetUserHeaderImageUiKit::closeWindow() {
  if (!window_) return;
  // The event is reported while the editor is still the root, because the cast fails once the root
  // is cleared below; which code is sent depends on whether the editor holds a nick.
  if (auto root = std::dynamic_pointer_cast<SetHeadImageViewController>(window_->rootViewController())) {
    RZDataReport::reportData(0, root->nick() ? "10659" : "10661", appId_, std::nullopt);
  }
  window_->setRootViewController(nullptr);
  window_->setHidden(true);
  if (keywindow_) keywindow_->makeKeyWindow();
  keywindow_.reset();
  window_.reset();
  if (timer_) timer_->invalidate();
  timer_.reset();
  // closeWindow drops the gathered windows without moving them back; doClose and the destructor
  // call MoveOhterWindowIntoFrame first for that.
  windowsArray_.clear();
}

void SetUserHeaderImageUiKit::doClose() {
  if (window_) {
    MoveOhterWindowIntoFrame();
    closeWindow();
  }
  headImageViewController_.reset();
}

void SetUserHeaderImageUiKit::animationFinished(const std::string& animationID, bool finished, void*) {
  // Only a finished run of the move-out animation closes the window; any other ID or an
  // interrupted run is ignored.
  if (animationID == kMoveOutOfFrame && finished) closeWindow();
}
