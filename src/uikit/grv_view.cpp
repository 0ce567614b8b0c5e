/*
 * Keeps each view's addition values in two process-wide maps keyed by an identifier stored as the
 * view's accessibilityIdentifier. One map holds the view's dictionary of values; the other holds a
 * persister that points weakly at the view, so a sweep can drop the entries of views that are
 * gone. Setting a value assigns the identifier on first use and sometimes runs the sweep first,
 * while reading only looks the value up. The HUD shortcuts pick a host from the application's
 * windows before configuring a GRVProgressHUD, and the subview searches walk the tree in
 * pre-order.
 */
#include "src/uikit/grv_view.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/foundation/random.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "src/util/grv_string.h"

NS_DEFINE_CLASS(NSObjectPersister, ns::Object)

namespace GRVView {

namespace {

// A set runs the sweep when a random draw modulo kSweepOutOf is below kSweepOdds, that is for
// remainders 0 to 4 out of 0 to 999.
constexpr uint32_t kSweepOdds = 5;
constexpr uint32_t kSweepOutOf = 1000;
constexpr const char* kLoadingText = "加载中...";

struct AdditionTables {
  std::mutex mutex;
  std::map<std::string, ns::Dictionary> values;
  std::map<std::string, std::shared_ptr<NSObjectPersister>> owners;
};

AdditionTables& tables() {
  static AdditionTables* made = new AdditionTables;  // lives for the process, as its values do
  return *made;
}

// Prints three random 32-bit draws as signed decimals and hashes the result with GRVString. Each
// draw is at most 11 characters with its sign, so 33 characters plus the terminator fit the
// 48-byte buffer.
std::string freshIdentifier() {
  auto draw = [] { return static_cast<int32_t>(ns::Random::arc4random()); };
  int32_t a = draw(), b = draw(), c = draw();
  char digits[48];
  std::snprintf(digits, sizeof digits, "%d%d%d", a, b, c);
  return GRVString::stringByMD5Hash(digits);
}

}  // namespace

// --- Addition values

void setAdditionValue(const ui::ViewPtr& view, ns::Value value, const std::string& key) {
  if (!view) return;
  // The sweep runs before this function takes the lock, because gcForAdditionKey locks the same
  // std::mutex, which is not recursive. Calling it under the lock would deadlock.
  if (ns::Random::arc4random() % kSweepOutOf < kSweepOdds) gcForAdditionKey();
  auto& t = tables();
  std::lock_guard lock(t.mutex);
  std::string identifier = view->accessibilityIdentifier();
  // An identifier the view already carried, whether empty or set elsewhere, is not in the table
  // and gets replaced. A view keeps its values only while its identifier stays the one given here.
  auto entry = identifier.empty() ? t.values.end() : t.values.find(identifier);
  if (entry == t.values.end()) {
    identifier = freshIdentifier();
    view->setAccessibilityIdentifier(identifier);
    // The owners map holds the persister strongly but the view only weakly, so this table never
    // keeps a view alive.
    auto persister = std::make_shared<NSObjectPersister>();
    persister->setTheObject(view);
    t.owners[identifier] = persister;
    entry = t.values.emplace(identifier, ns::Dictionary()).first;
  }
  // Setting a key that already exists overwrites its value.
  entry->second.set(key, std::move(value));
}

ns::Value valueForAdditionKey(const ui::View& view, const std::string& key) {
  // Reads never assign an identifier and never run the sweep.
  const std::string& identifier = view.accessibilityIdentifier();
  if (identifier.empty()) return {};
  auto& t = tables();
  std::lock_guard lock(t.mutex);
  auto entry = t.values.find(identifier);
  if (entry == t.values.end()) return {};
  return entry->second.get(key);
}

void gcForAdditionKey() {
  auto& t = tables();
  std::lock_guard lock(t.mutex);
  // Erases both maps' entries for every persister whose view has expired. The two maps always gain
  // entries together, so they stay in step; erase returns the next iterator, so the walk goes on.
  for (auto it = t.owners.begin(); it != t.owners.end();) {
    if (it->second->theObject()) {
      ++it;
      continue;
    }
    t.values.erase(it->first);
    it = t.owners.erase(it);
  }
}

// Views keep their old identifiers, which no longer match anything, so their next set assigns them
// fresh ones.
void resetAdditionValuesForTesting() {
  auto& t = tables();
  std::lock_guard lock(t.mutex);
  t.values.clear();
  t.owners.clear();
}

// --- HUD shortcuts

std::shared_ptr<GRVProgressHUD> showHUD(const ui::ViewPtr& view) {
  auto windows = ui::Application::sharedApplication()->windows();
  // With one window the HUD goes on view. With two or more it goes on windows[1], whatever view is
  // passed.
  ui::ViewPtr host = windows.size() < 2 ? view : windows[1];
  return GRVProgressHUD::showHUDAddedTo(host, true);
}

std::shared_ptr<GRVProgressHUD> showHUDWithLoadingView(const ui::ViewPtr& view) {
  auto hud = showHUD(view);
  hud->setMode(PGProgressHUDModeIndeterminate);
  hud->setLabelText(kLoadingText);
  return hud;
}

std::shared_ptr<GRVProgressHUD> showHUDWithText(const ui::ViewPtr& view, const std::optional<std::string>& text,
                                                double delay) {
  // A nil text returns before any HUD is shown.
  if (!text) return nullptr;
  auto hud = showHUD(view);
  hud->setMode(PGProgressHUDModeText);
  hud->setLabelText(*text);
  // With a delay of 0 or less the HUD stays up until hideHUD or the caller hides it.
  if (delay > 0) hud->hide(true, delay);
  return hud;
}

void hideHUD(const ui::ViewPtr& view) {
  auto windows = ui::Application::sharedApplication()->windows();
  // With exactly two windows, the last window is the same window that showHUD uses as host.
  if (!windows.empty()) PGProgressHUD::hideAllHUDsForView(windows.back(), true);
  PGProgressHUD::hideAllHUDsForView(view, true);
}

// --- Subview search

ui::ViewPtr subviewWithClass(const ui::View& view, const ns::Class& cls, bool isRecursive) {
  for (const auto& sub : view.subviews()) {
    // The match test comes before the descent into a subview. With subviews [A, B], where a match
    // C lies inside A and B also matches, the recursive search returns C.
    if (sub->isKindOf(cls)) return sub;
    if (!isRecursive) continue;
    if (auto found = subviewWithClass(*sub, cls, true)) return found;
  }
  return nullptr;
}

ui::ViewPtr subviewWithTagId(const ui::View& view, int64_t tag, bool isRecursive) {
  for (const auto& sub : view.subviews()) {
    if (sub->tag() == tag) return sub;
    if (!isRecursive) continue;
    if (auto found = subviewWithTagId(*sub, tag, true)) return found;
  }
  return nullptr;
}

void removeAllSubviews(ui::View& view) {
  // The list is read again on every pass because removeFromSuperview changes it.
  while (!view.subviews().empty()) {
    // Holding the last subview by shared_ptr keeps it alive through its removal and the comparison
    // that follows.
    ui::ViewPtr last = view.subviews().back();
    last->removeFromSuperview();
    if (!view.subviews().empty() && view.subviews().back() == last) break;  // a tree not held by shared_ptr
  }
}

}  // namespace GRVView
