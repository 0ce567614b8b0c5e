/*
 * Presents action sheets headlessly and as panels, and dismisses them. The constructor fixes
 * button indices: destructive first, then the others, then cancel. A static list holds a strong
 * reference to each shown sheet, while the panel's tap callback holds only a weak one. pressButton
 * tells the delegate of the click, then dismiss sends will-dismiss, removes the sheet from the
 * list and its panel, and sends did-dismiss.
 */
#include "platform/ui/action_sheet.h"

#include <algorithm>

#include "platform/ui/modal_panel.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(ActionSheet, View, "UIActionSheet")

namespace {
// Strong references: a shown sheet stays alive until dismissed or reset, even if its owner lets it
// go.
std::vector<std::shared_ptr<ActionSheet>>& shown() {
  static std::vector<std::shared_ptr<ActionSheet>> sheets;
  return sheets;
}
}  // namespace

// Destructive "Delete", others {"A", "B"}, cancel "Cancel" gives 0 Delete, 1 A, 2 B, 3 Cancel;
// with no destructive title A is 0 and Cancel is 2.
ActionSheet::ActionSheet(std::string title, const std::shared_ptr<ActionSheetDelegate>& delegate,
                         std::string cancelButtonTitle, std::string destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(delegate) {
  if (!destructiveButtonTitle.empty()) {
    destructiveIndex_ = 0;
    buttons_.push_back(std::move(destructiveButtonTitle));
  }
  // Read before the others are appended, so it equals the number of buttons so far; stays -1 with
  // no others.
  if (!otherButtonTitles.empty()) firstOtherIndex_ = numberOfButtons();
  for (auto& other : otherButtonTitles) buttons_.push_back(std::move(other));
  if (!cancelButtonTitle.empty()) {
    cancelIndex_ = numberOfButtons();
    buttons_.push_back(std::move(cancelButtonTitle));
  }
}

std::string ActionSheet::buttonTitleAtIndex(int64_t index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttons_[static_cast<size_t>(index)];
}

int64_t ActionSheet::firstOtherButtonIndex() const { return firstOtherIndex_; }

void ActionSheet::showInView(const ViewPtr& view) {
  // Updated even when already visible, but a second call presents no second panel.
  shownIn_ = view;
  if (visible_) return;
  visible_ = true;
  auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
  shown().push_back(self);
  // A weak capture keeps the panel from holding the sheet alive; once the sheet is gone a tap does
  // nothing.
  std::weak_ptr<ActionSheet> weak = self;
  detail::presentPanel(*this, detail::panelWindow(view),
                       {true, title_, "", buttons_, cancelIndex_, destructiveIndex_, [weak](int64_t index) {
                          if (auto sheet = weak.lock()) sheet->pressButton(index);
                        }});
}

void ActionSheet::dismiss(int64_t index) {
  // Holds the sheet alive, because removing it from the shown list may drop the last reference
  // before did-dismiss is sent.
  auto keep = std::static_pointer_cast<ActionSheet>(shared_from_this());
  if (auto d = delegate()) d->actionSheetWillDismissWithButtonIndex(*this, index);
  visible_ = false;
  auto& list = shown();
  list.erase(std::remove(list.begin(), list.end(), keep), list.end());
  detail::removePanel(*this);
  if (auto d = delegate()) d->actionSheetDidDismissWithButtonIndex(*this, index);
}

// The animated flag is ignored; a sheet not shown gets no delegate calls.
void ActionSheet::dismissWithClickedButtonIndex(int64_t buttonIndex, bool) {
  if (!visible_) return;
  dismiss(buttonIndex);
}

bool ActionSheet::pressButton(int64_t index) {
  if (!visible_ || index < 0 || index >= numberOfButtons()) return false;
  // The delegate's click handler might release the sheet; this keeps it alive through dismiss.
  auto keep = shared_from_this();
  if (auto d = delegate()) d->actionSheetClickedButtonAtIndex(*this, index);
  dismiss(index);
  return true;
}

std::vector<std::shared_ptr<ActionSheet>> ActionSheet::visibleActionSheets() { return shown(); }

// Hides and unlists every sheet without calling any delegate.
void ActionSheet::resetForTesting() {
  for (auto& sheet : shown()) {
    sheet->visible_ = false;
    detail::removePanel(*sheet);
  }
  shown().clear();
}

}  // namespace ui
