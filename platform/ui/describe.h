// Outlines for tests and for the application host: a view tree, one view a line, indented two
// spaces a level, each line "<class> {{x, y}, {w, h}}" followed by what is set: tag=N,
// text="...", hidden, alpha=A; and a navigation stack, bottom first, each line
// "[i] <class> title=\"...\"", the top marked "(top)".
//
// Pure readers; main thread only.
#pragma once

#include <string>

namespace ui {

class View;
class NavigationController;

std::string describe(const View& view);
std::string describe(const NavigationController& navigationController);

}  // namespace ui
