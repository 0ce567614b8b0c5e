#include "src/homepage/qm_contact_declare_view.h"

NS_DEFINE_CLASS(QMContactDeclareView, ui::ImageView)

QMContactDeclareView::QMContactDeclareView(const gfx::Rect& frame, gfx::ImagePtr background) {
  setFrame(frame);
  setImage(std::move(background));
  setUserInteractionEnabled(true);
}
