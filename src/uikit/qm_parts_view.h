// QMPartsView: a view that makes its parts as it is created. A view can take subviews only once
// something holds it, so the parts made in a constructor wait and join the view, in the order
// made, when the view itself joins a superview (or at once, when it is already held).
// Main thread only.
#pragma once

#include <vector>

#include "platform/ui/view.h"

class QMPartsView : public ui::View {
  NS_DECLARE_CLASS(QMPartsView)
 public:
  QMPartsView() = default;
  explicit QMPartsView(const gfx::Rect& frame) : ui::View(frame) {}
  void willMoveToSuperview(ui::View* newSuperview) override;

 protected:
  void addPart(ui::ViewPtr part);

 private:
  void attachParts();
  std::vector<ui::ViewPtr> waiting_;
};
