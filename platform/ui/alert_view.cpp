/*
 * Presents system alerts headlessly and as panels, and dismisses them. A static list keeps each
 * shown alert alive in the order shown, while the panel's tap callback holds the alert only
 * weakly. pressButton calls the delegate's clicked method, then dismiss sends will-dismiss,
 * unlists the alert, removes its panel and sends did-dismiss, and only after that is the handler
 * called.
 */
#include "platform/ui/alert_view.h"

#include <algorithm>

#include "platform/ui/modal_panel.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(AlertView, View, "UIAlertView")

namespace {
std::vector<std::shared_ptr<AlertView>>& shownAlerts() {
  static std::vector<std::shared_ptr<AlertView>> alerts;
  return alerts;
}
}  // namespace

// Cancel "OK" with others {"Yes", "No"} gives 0 OK, 1 Yes, 2 No; without a cancel title Yes is 0.
AlertView::AlertView(std::string title, std::string message, const std::shared_ptr<AlertViewDelegate>& delegate,
                     std::string cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(delegate) {
  if (!cancelButtonTitle.empty()) {
    cancelIndex_ = 0;
    buttons_.push_back(std::move(cancelButtonTitle));
  }
  for (auto& other : otherButtonTitles) buttons_.push_back(std::move(other));
}

// Added buttons go last and never move the cancel index.
int64_t AlertView::addButtonWithTitle(std::string title) {
  buttons_.push_back(std::move(title));
  return numberOfButtons() - 1;
}

std::string AlertView::buttonTitleAtIndex(int64_t index) const {
  if (index < 0 || index >= numberOfButtons()) return {};
  return buttons_[static_cast<size_t>(index)];
}

// With cancel at 0 and 3 buttons this gives 1; with cancel alone, -1; with no cancel and any
// buttons, 0.
int64_t AlertView::firstOtherButtonIndex() const {
  int64_t first = cancelIndex_ == 0 ? 1 : 0;
  return first < numberOfButtons() ? first : -1;
}

void AlertView::show() {
  if (visible_) return;
  visible_ = true;
  auto self = std::static_pointer_cast<AlertView>(shared_from_this());
  shownAlerts().push_back(self);
  std::weak_ptr<AlertView> weak = self;
  // No view is passed, and the destructive index is -1 since alerts have no such button.
  detail::presentPanel(*this, detail::panelWindow(nullptr),
                       {false, title_, message_, buttons_, cancelIndex_, -1, [weak](int64_t index) {
                          if (auto alert = weak.lock()) alert->pressButton(index);
                        }});
}

void AlertView::dismiss(int64_t index) {
  // Removing the alert from the list may drop its last reference; this keeps it alive until
  // did-dismiss.
  auto keep = std::static_pointer_cast<AlertView>(shared_from_this());
  if (auto d = delegate()) d->alertViewWillDismissWithButtonIndex(*this, index);
  visible_ = false;
  auto& list = shownAlerts();
  list.erase(std::remove(list.begin(), list.end(), keep), list.end());
  detail::removePanel(*this);
  if (auto d = delegate()) d->alertViewDidDismissWithButtonIndex(*this, index);
}

void AlertView::dismissWithClickedButtonIndex(int64_t buttonIndex, bool) {
  if (!visible_) return;
  dismiss(buttonIndex);
}

bool AlertView::pressButton(int64_t index) {
  if (!visible_ || index < 0 || index >= numberOfButtons()) return false;
  auto keep = shared_from_this();
  if (auto d = delegate()) d->alertViewClickedButtonAtIndex(*this, index);
  dismiss(index);
  if (handler_) {
    // Called through a copy so the handler can replace or clear handler_ while it runs; by then
    // the alert is no longer visible.
    auto handler = handler_;
    handler(*this, index);
  }
  return true;
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlertViews() { return shownAlerts(); }

// The most recently shown alert still visible, or null when none is.
std::shared_ptr<AlertView> AlertView::lastVisibleAlertView() {
  return shownAlerts().empty() ? nullptr : shownAlerts().back();
}

// Hides and unlists every alert without calling any delegate or handler.
void AlertView::resetForTesting() {
  for (auto& alert : shownAlerts()) {
    alert->visible_ = false;
    detail::removePanel(*alert);
  }
  shownAlerts().clear();
}

}  // namespace ui
