// QMContactDeclareView: the explanation the home page lays over the whole screen while the address
// book has never been asked for: why the application wants it, "立即发现" to ask the system now, and
// "暂不访问通讯录" to go on without it. Either answer reloads the home page, tells the server whether
// access was given, and fades the explanation away; the system is asked (and the book uploaded when
// granted) on a background queue, since asking waits for the user.
//
// Owned by its superview once added; main thread only, but for that background work.
#pragma once

#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view.h"
#include "src/uikit/qm_parts_view.h"

class QMContactDeclareView : public QMPartsView {
  NS_DECLARE_CLASS(QMContactDeclareView)
 public:
  static constexpr const char* kTitle = "发现朋友的秘密";
  static constexpr const char* kMessage = "Quillmere需要访问通讯录来识别您的朋友，然后才能向您展示他们的秘密";
  static constexpr double kFadeDuration = 0.3;

  QMContactDeclareView(const gfx::Rect& frame, gfx::ImagePtr background);

  gfx::ImagePtr image() const { return backgroundImageView_ ? backgroundImageView_->image() : nullptr; }
  void setImage(gfx::ImagePtr image);

  void allowedAction();
  void notAllowedAction();
  void dissmiss();

  const std::shared_ptr<ui::Button>& allowedButton() const { return allowedButton_; }
  const std::shared_ptr<ui::Button>& notAllowedButton() const { return notAllowedButton_; }

 private:
  std::shared_ptr<ui::ImageView> backgroundImageView_;
  std::shared_ptr<ui::Button> allowedButton_;
  std::shared_ptr<ui::Button> notAllowedButton_;
};
