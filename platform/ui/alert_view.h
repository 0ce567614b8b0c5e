// ui::AlertView: the system alert: a title, a message and buttons (the cancel button first when
// there is one, then the others in order), a tag to tell alerts apart, and a delegate or a
// handler told which button was pressed.
//
// Headless: show() records the alert among the shown ones (visibleAlertViews(), in the order
// shown) and keeps it alive until dismissed; a test presses button i with pressButton, which
// tells the delegate (clicked, will dismiss, did dismiss) and then the handler, as a tap would.
// While shown it also lies over the key window as a panel whose buttons a tap reaches, and the
// window's tint is dimmed (modal_panel.h).
// The delegate is held weakly. Threads: main thread only. Failure: pressing a button of an alert
// not shown, or an index out of range, does nothing and answers false.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace ui {

class AlertView;

// Every method is optional.
class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void alertViewClickedButtonAtIndex(AlertView& /*alertView*/, int64_t /*buttonIndex*/) {}
  virtual void alertViewWillDismissWithButtonIndex(AlertView& /*alertView*/, int64_t /*buttonIndex*/) {}
  virtual void alertViewDidDismissWithButtonIndex(AlertView& /*alertView*/, int64_t /*buttonIndex*/) {}
  virtual void alertViewCancel(AlertView& /*alertView*/) {}
};

class AlertView : public View {
  NS_DECLARE_CLASS(AlertView)
 public:
  using Handler = std::function<void(AlertView& alertView, int64_t buttonIndex)>;

  AlertView() = default;
  // An empty cancel title means no cancel button.
  AlertView(std::string title, std::string message, const std::shared_ptr<AlertViewDelegate>& delegate,
            std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

  const std::string& title() const { return title_; }
  void setTitle(std::string t) { title_ = std::move(t); }
  const std::string& message() const { return message_; }
  void setMessage(std::string m) { message_ = std::move(m); }
  std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<AlertViewDelegate>& d) { delegate_ = d; }
  // The block form: told after the delegate.
  void setHandler(Handler handler) { handler_ = std::move(handler); }

  // The new button's index.
  int64_t addButtonWithTitle(std::string title);
  int64_t numberOfButtons() const { return static_cast<int64_t>(buttons_.size()); }
  // "" out of range.
  std::string buttonTitleAtIndex(int64_t index) const;
  // -1 when there is none.
  int64_t cancelButtonIndex() const { return cancelIndex_; }
  int64_t firstOtherButtonIndex() const;

  void show();
  bool isVisible() const { return visible_; }
  // Dismisses as if by code: will/did dismiss with the index, no click.
  void dismissWithClickedButtonIndex(int64_t buttonIndex, bool animated);
  // A tap on button index.
  bool pressButton(int64_t index);

  // Alerts shown and not yet dismissed, in the order shown.
  static std::vector<std::shared_ptr<AlertView>> visibleAlertViews();
  static std::shared_ptr<AlertView> lastVisibleAlertView();
  static void resetForTesting();

  std::string outlineText() const override { return title_.empty() ? message_ : title_; }

 private:
  void dismiss(int64_t index);

  std::string title_;
  std::string message_;
  std::weak_ptr<AlertViewDelegate> delegate_;
  Handler handler_;
  std::vector<std::string> buttons_;
  int64_t cancelIndex_ = -1;
  bool visible_ = false;
};

}  // namespace ui
