// ui::RefreshControl: the pull-to-refresh spinner of a list. A pull by the user starts
// refreshing and sends value-changed; the list's owner ends it with endRefreshing.
// Threads: main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/control.h"

namespace ui {

class RefreshControl : public Control {
  NS_DECLARE_CLASS(RefreshControl)
 public:
  RefreshControl() = default;

  bool isRefreshing() const { return refreshing_; }
  // By code: no value-changed, as on the platform.
  void beginRefreshing() { refreshing_ = true; }
  void endRefreshing() { refreshing_ = false; }
  // What a pull far enough does: starts refreshing and sends value-changed (nothing while
  // already refreshing).
  void pullToRefresh();

  const std::string& title() const { return title_; }
  void setTitle(std::string t) { title_ = std::move(t); }
  std::string outlineText() const override { return refreshing_ ? "refreshing" : std::string(); }

 private:
  bool refreshing_ = false;
  std::string title_;
};

}  // namespace ui
