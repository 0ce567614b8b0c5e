// ui::ActionSheet: the list of choices that slides up from the bottom: a title and buttons (the
// destructive button first when there is one, then the others, the cancel button last), a tag,
// and a delegate told which button was pressed.
//
// Headless: showInView records the sheet among the shown ones (visibleActionSheets()) with the
// view it was shown in; a test presses button i with pressButton (clicked, will dismiss, did
// dismiss). While shown it also lies over the window of that view (or the key window) as a panel
// whose buttons a tap reaches (modal_panel.h). The delegate is held weakly. Threads: main thread
// only. Failure: pressing a button of a sheet not shown, or an index out of range, does nothing
// and answers false.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace ui {

class ActionSheet;

// Every method is optional.
class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  virtual void actionSheetClickedButtonAtIndex(ActionSheet& /*actionSheet*/, int64_t /*buttonIndex*/) {}
  virtual void actionSheetWillDismissWithButtonIndex(ActionSheet& /*actionSheet*/, int64_t /*buttonIndex*/) {}
  virtual void actionSheetDidDismissWithButtonIndex(ActionSheet& /*actionSheet*/, int64_t /*buttonIndex*/) {}
  virtual void actionSheetCancel(ActionSheet& /*actionSheet*/) {}
};

class ActionSheet : public View {
  NS_DECLARE_CLASS(ActionSheet)
 public:
  ActionSheet() = default;
  // Empty cancel or destructive titles mean no such button.
  ActionSheet(std::string title, const std::shared_ptr<ActionSheetDelegate>& delegate, std::string cancelButtonTitle,
              std::string destructiveButtonTitle, std::vector<std::string> otherButtonTitles = {});

  const std::string& title() const { return title_; }
  std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ActionSheetDelegate>& d) { delegate_ = d; }

  int64_t numberOfButtons() const { return static_cast<int64_t>(buttons_.size()); }
  std::string buttonTitleAtIndex(int64_t index) const;
  // -1 when there is none.
  int64_t cancelButtonIndex() const { return cancelIndex_; }
  int64_t destructiveButtonIndex() const { return destructiveIndex_; }
  int64_t firstOtherButtonIndex() const;

  void showInView(const ViewPtr& view);
  bool isVisible() const { return visible_; }
  // The view it was last shown in.
  ViewPtr shownInView() const { return shownIn_.lock(); }
  void dismissWithClickedButtonIndex(int64_t buttonIndex, bool animated);
  bool pressButton(int64_t index);

  static std::vector<std::shared_ptr<ActionSheet>> visibleActionSheets();
  static void resetForTesting();

  std::string outlineText() const override { return title_; }

 private:
  void dismiss(int64_t index);

  std::string title_;
  std::weak_ptr<ActionSheetDelegate> delegate_;
  std::vector<std::string> buttons_;
  int64_t cancelIndex_ = -1;
  int64_t destructiveIndex_ = -1;
  int64_t firstOtherIndex_ = -1;
  bool visible_ = false;
  std::weak_ptr<View> shownIn_;
};

}  // namespace ui
