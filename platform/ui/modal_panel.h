// How a shown alert or action sheet sits on screen, shared by both: the alert (or sheet) view
// fills its window over everything else, dims the window's tint and what lies below, and holds
// a white panel with its title, its message and a button per title, so that snapshots show it
// and taps and finding on screen reach its buttons. An alert's panel is centred, 270 points
// wide, its buttons side by side when there are two; a sheet's lies at the bottom, its buttons
// stacked, the cancel button apart at the end. Internal to the UI stand-in.
//
// Threads: main thread only. Nothing happens without a window to show in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/view.h"

namespace ui {
class Window;
}

namespace ui::detail {

struct PanelContent {
  bool sheet = false;
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
  int64_t cancelIndex = -1;
  int64_t destructiveIndex = -1;
  // A tap on button i.
  std::function<void(int64_t)> press;
};

// The window to show in: the key window, else nullptr.
std::shared_ptr<Window> panelWindow(const ViewPtr& shownIn);
void presentPanel(View& host, const std::shared_ptr<Window>& window, const PanelContent& content);
// Takes the host off screen; the window's tint comes back when no other panel is up in it.
void removePanel(View& host);

}  // namespace ui::detail
