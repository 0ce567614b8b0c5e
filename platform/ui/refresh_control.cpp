/*
 * Registers the class by its platform name; a pull starts refreshing only when enabled and idle.
 */
#include "platform/ui/refresh_control.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(RefreshControl, Control, "UIRefreshControl")

void RefreshControl::pullToRefresh() {
  if (refreshing_ || !isEnabled()) return;
  refreshing_ = true;
  sendActionsForControlEvents(UIControlEventValueChanged);
}

}  // namespace ui
