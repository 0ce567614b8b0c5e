// QMSNSView: the share sheet over the screen that opens it; without a secret it shares the
// application. This is its outer shape: what its openers set and call. Main thread only.
#pragma once

#include <memory>

#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

class QMSNSView : public ui::View {
  NS_DECLARE_CLASS(QMSNSView)
 public:
  QMSNSView() = default;
  explicit QMSNSView(const gfx::Rect& frame) : ui::View(frame) {}

  std::shared_ptr<ui::ViewController> currentController() const { return currentController_.lock(); }
  void setCurrentController(const std::shared_ptr<ui::ViewController>& controller) { currentController_ = controller; }
  // Lays the sheet over view.
  void showInView(const ui::ViewPtr& view);

 private:
  std::weak_ptr<ui::ViewController> currentController_;
};
