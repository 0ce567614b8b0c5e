// SetUserHeaderImageUiKit: puts the head-picture editor on screen for the kit's facade, either in
// a window of its own that covers the screen while the application's other windows are slid one
// screen width aside (without animation), or as a bare controller the caller presents. It passes
// the user's nick and the upload's answer on to the editor and closes the window again.
//
// Ownership: one per facade, held by shared_ptr; owns its window and the bare editor. Releasing
// a kit whose window is open puts the application's windows back, so they are never left off
// screen. Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/value.h"
#include "platform/graphics/image.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "src/sdk/pemo/headpic/set_head_image_view_controller.h"

class SetUserHeaderImageUiKit : public ns::Object {
  NS_DECLARE_CLASS(SetUserHeaderImageUiKit)
 public:
  static constexpr const char* kMoveOutOfFrame = "moveOutOfFrame";

  SetUserHeaderImageUiKit() = default;
  explicit SetUserHeaderImageUiKit(std::optional<std::string> appId) : appId_(std::move(appId)) {}
  ~SetUserHeaderImageUiKit() override;

  // Opens the editor in its own window; false without a picture or while a window is open.
  bool popSetHeadImageViewWnd(const std::shared_ptr<setHeadImageDelegate>& delegate, const gfx::ImagePtr& image,
                              const std::optional<std::string>& fileName, const std::optional<std::string>& userNick);
  // The editor for the caller to present; nullptr without a picture.
  std::shared_ptr<ui::ViewController> getHeadImageViewController(const std::shared_ptr<setHeadImageDelegate>& delegate,
                                                                 const gfx::ImagePtr& image,
                                                                 const std::optional<std::string>& fileName,
                                                                 const std::optional<std::string>& userNick);
  // Forwarded to the open editor; false when there is none.
  virtual bool setViewControllerData(const ns::Value& data);
  virtual bool setViewControllerResponse(const ns::Value& response);

  void doClose();
  void closeWindow();
  void MoveOtherWindowOutOfFrame();
  void MoveOhterWindowIntoFrame();
  void animationFinished(const std::string& animationID, bool finished, void* context);
  void onTimerSetPic(const ns::Value& payload);

  const std::shared_ptr<ui::Window>& window() const { return window_; }
  const std::shared_ptr<ui::Window>& keywindow() const { return keywindow_; }
  const std::shared_ptr<ns::Timer>& timer() const { return timer_; }
  const std::vector<std::shared_ptr<ui::Window>>& windowsArray() const { return windowsArray_; }
  const std::shared_ptr<ui::ViewController>& headImageViewController() const { return headImageViewController_; }
  const std::optional<std::string>& appId() const { return appId_; }
  void setAppId(std::optional<std::string> id) { appId_ = std::move(id); }

 private:
  std::shared_ptr<SetHeadImageViewController> makeEditor(const std::shared_ptr<setHeadImageDelegate>& delegate,
                                                         const std::optional<std::string>& fileName,
                                                         const std::optional<std::string>& userNick) const;
  void startTimer(double interval, const gfx::ImagePtr& image, const std::optional<std::string>& userNick);
  // The editor that forwarding reaches: the window's, else the bare one.
  std::shared_ptr<SetHeadImageViewController> editor() const;

  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::Window> keywindow_;
  std::shared_ptr<ns::Timer> timer_;
  std::vector<std::shared_ptr<ui::Window>> windowsArray_;
  std::shared_ptr<ui::ViewController> headImageViewController_;
  std::optional<std::string> appId_;
};
