// QMContactDeclareView: the explanation laid over the whole screen before the address book is
// first asked for, on its background picture. This is its outer shape; its answers come with the
// contact picker. Main thread only.
#pragma once

#include "platform/ui/image_view.h"

class QMContactDeclareView : public ui::ImageView {
  NS_DECLARE_CLASS(QMContactDeclareView)
 public:
  QMContactDeclareView() = default;
  QMContactDeclareView(const gfx::Rect& frame, gfx::ImagePtr background);
};
