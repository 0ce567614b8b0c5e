#include "src/postsecret/qm_sns_view.h"

NS_DEFINE_CLASS(QMSNSView, ui::View)

void QMSNSView::showInView(const ui::ViewPtr& view) {
  if (view) view->addSubview(std::static_pointer_cast<ui::View>(shared_from_this()));
}
