// QMAlertView: the small white card with one phone-number field through which the invitation
// chooser adds a number by hand. It covers the screen, pops in, and hands the trimmed text to its
// delegate on confirm; the delegate decides whether the card goes (dismiss).
//
// Also here: the pop-in both invitation cards share, and the invitation text preview with the
// typed name inserted in red-orange, which the free invitation screen and QMInviteAlertView show.
// Main thread only; the delegate is held weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/text/attributed_string.h"
#include "platform/ui/button.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"
#include "src/uikit/qm_parts_view.h"

class QMAlertView;

class QMAlertViewDelegate {
 public:
  virtual ~QMAlertViewDelegate() = default;
  virtual void alertViewPhone(QMAlertView& alertView, const std::string& phone) = 0;
};

class QMAlertView : public QMPartsView {
  NS_DECLARE_CLASS(QMAlertView)
 public:
  QMAlertView(const std::string& title, const std::string& placeholder,
              const std::shared_ptr<QMAlertViewDelegate>& delegate, const std::string& cancelTitle,
              const std::string& confirmTitle);

  void showInView(const ui::ViewPtr& view);
  void dismiss();
  void cancel() { dismiss(); }
  // The confirm button: the field's text, trimmed, to the delegate.
  void addContact();

  const std::shared_ptr<ui::TextField>& textField() const { return textField_; }
  const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
  const std::shared_ptr<ui::Button>& confirmButton() const { return confirmButton_; }

  // The invitation cards' entrance: a 0.35 s pop (0.01, 1.1, 0.9, 1 at 0, 0.5, 0.75, 1); 0.3 s
  // later dim runs, to bring the backdrop in.
  static void popIn(ui::View& view, std::function<void()> dim);
  static constexpr double kDimDuration = 0.15;
  // Both cards leave the same way: alpha to 0 in 0.4 s, then out of their superview.
  static void fadeOut(ui::View& view);

 private:
  std::weak_ptr<QMAlertViewDelegate> delegate_;
  std::shared_ptr<ui::TextField> textField_;
  std::shared_ptr<ui::Button> cancelButton_;
  std::shared_ptr<ui::Button> confirmButton_;
};

namespace QMInviteText {

// The SMS the server sends in the user's name, without a name: the name goes in at kNameIndex.
std::string smsText();
inline constexpr int32_t kNameIndex = 6;
// The name's colour in the preview.
gfx::Color nameColor();
// text with name inserted at index (UTF-16 units, clamped), bold 14 with baseline offset 5 and
// lines 20 high, the name in nameColor.
ns::AttributedString preview(const std::string& text, const std::string& name, int32_t index);

}  // namespace QMInviteText
