// QMInviteAlertView: an invitation card with a name field and a preview of the invitation text
// that shows the typed name in red-orange at insertNameIndex; confirming hands the trimmed name
// to the delegate and closes the card. No screen creates it at present; it is kept ready as a
// component. While the keyboard is up the card and its close button sit 65 points higher.
//
// It observes the keyboard and text-change notifications from creation until it is destroyed.
// Main thread only; the delegate is held weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"
#include "src/uikit/qm_parts_view.h"

class QMInviteAlertView;

class QMInviteAlertViewDelegate {
 public:
  virtual ~QMInviteAlertViewDelegate() = default;
  virtual void inviteAlertViewInviteName(QMInviteAlertView& view, const std::string& name) = 0;
};

class QMInviteAlertView : public QMPartsView {
  NS_DECLARE_CLASS(QMInviteAlertView)
 public:
  static constexpr double kKeyboardLift = 65;

  QMInviteAlertView(const std::string& placeholder, const std::string& content,
                    const std::shared_ptr<QMInviteAlertViewDelegate>& delegate, const std::string& confirmText);
  ~QMInviteAlertView() override;

  int32_t insertNameIndex() const { return insertNameIndex_; }
  void setInsertNameIndex(int32_t index) { insertNameIndex_ = index; }

  void showInView(const ui::ViewPtr& view);
  void dismiss();
  // The preview's plain text as it stands.
  std::string shareContent() const;
  void inviteAction();
  void hideKeyboard();
  void keyboardShow();
  void keyboardHidden();
  void textChange(const ns::Notification& notification);

  const std::shared_ptr<ui::TextField>& nameField() const { return nameField_; }
  const std::shared_ptr<ui::Label>& previewLabel() const { return previewLabel_; }
  const std::shared_ptr<ui::View>& containerView() const { return container_; }
  const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<ui::Button>& confirmButton() const { return confirmButton_; }

 private:
  void moveCard(double lift);

  std::weak_ptr<QMInviteAlertViewDelegate> delegate_;
  std::string content_;
  int32_t insertNameIndex_ = 0;
  std::shared_ptr<ui::Control> backgroundControl_;
  std::shared_ptr<ui::View> container_;
  std::shared_ptr<ui::Button> closeButton_;
  std::shared_ptr<ui::TextField> nameField_;
  std::shared_ptr<ui::Label> previewLabel_;
  std::shared_ptr<ui::Button> confirmButton_;
  gfx::Rect containerFrame_;
  gfx::Rect closeFrame_;
};
