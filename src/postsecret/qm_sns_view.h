// QMSNSView: the share sheet over the screen that opens it; without a secret it shares the
// application. This is its outer shape: what its openers set and call. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/graphics/image.h"

#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

class QMSNSView : public ui::View {
  NS_DECLARE_CLASS(QMSNSView)
 public:
  QMSNSView() = default;
  explicit QMSNSView(const gfx::Rect& frame) : ui::View(frame) {}

  std::shared_ptr<ui::ViewController> currentController() const { return currentController_.lock(); }
  void setCurrentController(const std::shared_ptr<ui::ViewController>& controller) { currentController_ = controller; }
  // What is shared: the picture, its thumbnail, the text and the secret it came from.
  const gfx::ImagePtr& image() const { return image_; }
  void setImage(gfx::ImagePtr image) { image_ = std::move(image); }
  const gfx::ImagePtr& thumbImage() const { return thumbImage_; }
  void setThumbImage(gfx::ImagePtr image) { thumbImage_ = std::move(image); }
  const std::string& content() const { return content_; }
  void setContent(std::string content) { content_ = std::move(content); }
  int64_t secretID() const { return secretID_; }
  void setSecretID(int64_t secretID) { secretID_ = secretID; }
  // Lays the sheet over view.
  void showInView(const ui::ViewPtr& view);

 private:
  std::weak_ptr<ui::ViewController> currentController_;
  gfx::ImagePtr image_;
  gfx::ImagePtr thumbImage_;
  std::string content_;
  int64_t secretID_ = 0;
};
