// The toolkit's additions to every view: values attached to a view by key (kept process-wide,
// found again through the view's identifier), the HUD shortcuts that every screen uses for
// loading indicators and toasts, and searches among a view's subviews.
//
// Addition values: the first value given to a view replaces its accessibilityIdentifier with a
// fresh random identifier (MD5 hex) under which its values are kept for the life of the process.
// Values of views that are gone are dropped by a sweep, which runs on its own now and then (5
// times in 1000) when a value is set. Reset for tests with resetAdditionValuesForTesting().
//
// Threads: main thread only (the value tables are locked, so a stray call elsewhere does not
// corrupt them). Failure: none; a view without values answers nil.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/ui/view.h"
#include "src/uikit/grv_progress_hud.h"

// Points weakly at the view whose addition values it stands for; the sweep drops the values once
// the view is gone.
class NSObjectPersister : public ns::Object {
  NS_DECLARE_CLASS(NSObjectPersister)
 public:
  std::shared_ptr<ns::Object> theObject() const { return theObject_.lock(); }
  void setTheObject(const std::shared_ptr<ns::Object>& object) { theObject_ = object; }

 private:
  std::weak_ptr<ns::Object> theObject_;
};

namespace GRVView {

// --- Addition values. A nil value is outside the contract (there is no removal of one value).
void setAdditionValue(const ui::ViewPtr& view, ns::Value value, const std::string& key);
// nil when the view has no identifier, no values or none under key.
ns::Value valueForAdditionKey(const ui::View& view, const std::string& key);
// Drops the values of every view that is gone.
void gcForAdditionKey();
void resetAdditionValuesForTesting();

// --- HUD shortcuts
// A GRVProgressHUD shown, animated, over view; with two windows or more, over the application's
// second window instead.
std::shared_ptr<GRVProgressHUD> showHUD(const ui::ViewPtr& view);
// showHUD with the spinner and "加载中...".
std::shared_ptr<GRVProgressHUD> showHUDWithLoadingView(const ui::ViewPtr& view);
// A text-only HUD; hidden (animated) after delay seconds when delay > 0, else left up. nullptr,
// showing nothing, for a nil text.
std::shared_ptr<GRVProgressHUD> showHUDWithText(const ui::ViewPtr& view, const std::optional<std::string>& text,
                                                double delay);
// Hides, animated and with removal, every HUD directly inside the application's last window,
// then every one directly inside view.
void hideHUD(const ui::ViewPtr& view);

// --- Subview search. The recursive forms go depth first: each direct subview in order, itself
// when it matches, else what the search inside it finds.
// The first subview of cls or a subclass, or nullptr.
ui::ViewPtr subviewWithClass(const ui::View& view, const ns::Class& cls, bool isRecursive = false);
template <class T>
std::shared_ptr<T> subviewWithClass(const ui::View& view, bool isRecursive = false) {
  return std::dynamic_pointer_cast<T>(subviewWithClass(view, T::staticClass(), isRecursive));
}
// The first subview whose tag equals tag, or nullptr.
ui::ViewPtr subviewWithTagId(const ui::View& view, int64_t tag, bool isRecursive = false);
// Removes the subviews, last first.
void removeAllSubviews(ui::View& view);

}  // namespace GRVView
