/*
 * Renders a view tree, or a navigation controller with its stack and bar, as plain indented text
 * with one line per view or stack entry. Optional parts are left out when they hold default
 * values, which keeps the output short and stable for comparison.
 */
#include "platform/ui/describe.h"

#include <cstdio>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/view.h"

namespace ui {

namespace {

// Escapes quotes, backslashes and newlines; other characters pass through unchanged. For example,
// a"b becomes "a\"b".
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Each depth indents two spaces. The tag, text, hidden and alpha parts appear only when they are
// non-zero, non-empty, true, and not 1 respectively; alpha prints with %g, so 0.5 appears as
// alpha=0.5.
void outline(const View& view, int depth, std::string& out) {
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += view.className();
  out += ' ';
  out += gfx::toString(view.frame());
  if (view.tag() != 0) out += " tag=" + std::to_string(view.tag());
  std::string text = view.outlineText();
  if (!text.empty()) out += " text=" + quoted(text);
  if (view.isHidden()) out += " hidden";
  if (view.alpha() != 1) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " alpha=%g", view.alpha());
    out += buffer;
  }
  out += '\n';
  for (const auto& sub : view.subviews()) outline(*sub, depth + 1, out);
}

}  // namespace

std::string describe(const View& view) {
  std::string out;
  outline(view, 0, out);
  return out;
}

std::string describe(const NavigationController& navigationController) {
  std::string out = navigationController.className();
  if (navigationController.isNavigationBarHidden()) out += " bar hidden";
  out += '\n';
  auto stack = navigationController.viewControllers();
  for (size_t i = 0; i < stack.size(); ++i) {
    out += "  [" + std::to_string(i) + "] " + stack[i]->className();
    const std::string& title = stack[i]->navigationItem()->title();
    if (!title.empty()) out += " title=" + quoted(title);
    // Marks the last entry of the stack as the top.
    if (i + 1 == stack.size()) out += " (top)";
    out += '\n';
  }
  // What the bar shows: its title and the items on either side.
  auto bar = navigationController.existingNavigationBar();
  // There is no bar line when the bar was never created or is hidden, nor when the left, title and
  // right texts are all empty.
  if (!bar || navigationController.isNavigationBarHidden()) return out;
  auto itemText = [](const std::shared_ptr<View>& view) {
    if (!view) return std::string();
    std::string text = view->outlineText();
    // An item with no outline text is shown by its accessibility label.
    return text.empty() ? view->accessibilityLabel() : text;
  };
  std::string left = itemText(bar->leftView()), right = itemText(bar->rightView());
  std::string title = bar->titleView() ? itemText(bar->titleView()) : std::string();
  if (!title.empty() || !left.empty() || !right.empty()) {
    out += "  bar";
    if (!left.empty()) out += " left=" + quoted(left);
    if (!title.empty()) out += " title=" + quoted(title);
    if (!right.empty()) out += " right=" + quoted(right);
    out += '\n';
  }
  return out;
}

}  // namespace ui
