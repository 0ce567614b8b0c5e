/*
 * Queues parts added before the view is held, and adds them as subviews once it is held or joins a
 * superview.
 */
#include "src/uikit/qm_parts_view.h"

NS_DEFINE_CLASS(QMPartsView, ui::View)

void QMPartsView::addPart(ui::ViewPtr part) {
  waiting_.push_back(std::move(part));
  // weak_from_this stays expired until a shared_ptr holds the view, as in its constructor.
  if (!weak_from_this().expired()) attachParts();
}

void QMPartsView::willMoveToSuperview(ui::View* newSuperview) {
  if (newSuperview) attachParts();
}

void QMPartsView::attachParts() {
  std::vector<ui::ViewPtr> parts;
  // Swapping empties the queue first, so each part is added only once.
  parts.swap(waiting_);
  for (auto& part : parts) addSubview(part);
}
