/*
 * Lays out an alert or action sheet inside a host view. presentPanel() clears the host, stretches
 * it over the window as a dimming layer, and builds a panel of labels and buttons stacked by a
 * running y offset. It then places the panel centred (alert) or at the bottom (sheet), puts the
 * host on the window and dims the window's tint. removePanel() takes the host off and restores the
 * tint only when no other alert or sheet remains. A tap passes its button index to content.press,
 * but only while the host is alive.
 */
#include "platform/ui/modal_panel.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/action_sheet.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/window.h"

namespace ui::detail {

namespace {

constexpr double kAlertWidth = 270;
constexpr double kButtonHeight = 44;
constexpr double kPadding = 16;

// Measures wrapped, centred text at the given width. The label starts at x = kPadding and y = 0,
// and the caller moves it down.
std::shared_ptr<Label> panelLabel(const std::string& text, const Font& font, double width) {
  auto label = std::make_shared<Label>();
  label->setText(text);
  label->setFont(font);
  label->setNumberOfLines(0);
  label->setTextAlignment(TextAlignment::Center);
  gfx::Size size = label->sizeThatFits({width, 0});
  label->setFrame(gfx::Rect(kPadding, 0, width, size.height));
  return label;
}

}  // namespace

// A view the panel is shown from gives its own window; with no view, or one outside any window,
// the application's key window is used.
std::shared_ptr<Window> panelWindow(const ViewPtr& shownIn) {
  if (shownIn) {
    if (auto window = shownIn->window()) return window;
  }
  return Application::sharedApplication()->keyWindow();
}

void presentPanel(View& host, const std::shared_ptr<Window>& window, const PanelContent& content) {
  if (!window) return;
  // Iterates over a copy because removeFromSuperview changes the list. Clearing lets a host be
  // presented again without stacking old panels.
  for (auto sub : std::vector<ViewPtr>(host.subviews())) sub->removeFromSuperview();
  const gfx::Rect screen = window->bounds();
  host.setFrame(screen);
  host.setBackgroundColor(gfx::Color::white(0, 0.4));
  host.setTintAdjustmentMode(TintAdjustmentMode::Normal);

  // A sheet spans the window less 8 points each side: a 320-wide window gives 304, leaving 272 for
  // text.
  const double panelWidth = content.sheet ? screen.width() - 16 : kAlertWidth;
  const double textWidth = panelWidth - 2 * kPadding;
  auto panel = std::make_shared<View>();
  panel->setBackgroundColor(gfx::Color::white(0.97));
  panel->layer()->setCornerRadius(content.sheet ? 4 : 7);
  // y is the next free vertical position in the panel. It starts at 0 only when there is no text,
  // so the buttons then begin at the top.
  double y = content.title.empty() && content.message.empty() ? 0 : kPadding;
  for (auto [text, font] : {std::pair{content.title, Font::boldSystemFontOfSize(content.sheet ? 13 : 17)},
                            std::pair{content.message, Font::systemFontOfSize(13)}}) {
    if (text.empty()) continue;
    auto label = panelLabel(text, font, textWidth);
    label->setFrame(label->frame().offsetBy(0, y));
    label->setTextColor(content.sheet ? gfx::Color::white(0.56) : gfx::Color::blackColor());
    panel->addSubview(label);
    y = label->frame().maxY() + 4;
  }
  // Replaces the 4-point gap after the last label with the full padding: a label ending at 40
  // leaves y at 44, then 56.
  if (y > 0) y += kPadding - 4;

  // Requires the host to be owned by a shared_ptr; the same holds when the host is added to the
  // window.
  std::weak_ptr<View> weakHost = std::static_pointer_cast<View>(host.shared_from_this());
  auto makeButton = [&](int64_t index, const gfx::Rect& frame) {
    auto button = std::make_shared<Button>(frame);
    button->setTitle(content.buttons[static_cast<size_t>(index)], UIControlStateNormal);
    gfx::Color color = index == content.destructiveIndex ? gfx::Color::redColor() : gfx::Color::rgba(0, 122.0 / 255, 1);
    button->setTitleColor(color, UIControlStateNormal);
    button->titleLabel()->setFont(index == content.cancelIndex && !content.sheet ? Font::boldSystemFontOfSize(17)
                                                                                 : Font::systemFontOfSize(17));
    button->setAccessibilityLabel(content.buttons[static_cast<size_t>(index)]);
    auto press = content.press;
    button->addTarget(button.get(), [weakHost, press, index](Control&) {
      if (weakHost.lock() && press) press(index);
    }, UIControlEventTouchUpInside);
    panel->addSubview(button);
  };
  const auto count = static_cast<int64_t>(content.buttons.size());
  // Exactly two alert buttons sit side by side at half the panel width each; any other count is
  // stacked.
  if (!content.sheet && count == 2) {
    makeButton(0, gfx::Rect(0, y, panelWidth / 2, kButtonHeight));
    makeButton(1, gfx::Rect(panelWidth / 2, y, panelWidth / 2, kButtonHeight));
    y += kButtonHeight;
  } else {
    for (int64_t i = 0; i < count; ++i) {
      // A sheet's cancel button is left out here and built apart below.
      if (content.sheet && i == content.cancelIndex) continue;
      makeButton(i, gfx::Rect(0, y, panelWidth, kButtonHeight));
      y += kButtonHeight;
    }
  }
  if (content.sheet) {
    panel->setFrame(gfx::Rect(8, 0, panelWidth, y));
    double bottom = screen.height() - 8;
    // A cancelIndex outside the button range means there is no separate cancel button.
    if (content.cancelIndex >= 0 && content.cancelIndex < count) {
      auto cancel = std::make_shared<View>(gfx::Rect(8, bottom - kButtonHeight, panelWidth, kButtonHeight));
      cancel->setBackgroundColor(gfx::Color::whiteColor());
      cancel->layer()->setCornerRadius(4);
      host.addSubview(cancel);
      // makeButton adds to whatever `panel` names, since it captures it by reference. Swapping
      // points it at the cancel view for one call and then back.
      std::swap(panel, cancel);
      makeButton(content.cancelIndex, gfx::Rect(0, 0, panelWidth, kButtonHeight));
      std::swap(panel, cancel);
      // The main panel then sits 52 points higher: the button's 44 plus an 8-point gap.
      bottom -= kButtonHeight + 8;
    }
    panel->setFrame(gfx::Rect(8, bottom - y, panelWidth, y));
  } else {
    panel->setFrame(gfx::Rect(std::floor((screen.width() - panelWidth) / 2), std::floor((screen.height() - y) / 2),
                              panelWidth, y));
  }
  // Index 0 keeps the panel beneath the cancel view added to the host earlier.
  host.insertSubviewAtIndex(panel, 0);
  window->addSubview(std::static_pointer_cast<View>(host.shared_from_this()));
  window->setTintAdjustmentMode(TintAdjustmentMode::Dimmed);
  host.layoutIfNeeded();
}

void removePanel(View& host) {
  auto window = host.window();
  host.removeFromSuperview();
  if (!window) return;
  // The host has just been removed, so this finds only other alerts or sheets still in the window.
  bool others = std::any_of(window->subviews().begin(), window->subviews().end(),
                            [](const ViewPtr& v) { return dynamic_cast<AlertView*>(v.get()) || dynamic_cast<ActionSheet*>(v.get()); });
  if (!others) window->setTintAdjustmentMode(TintAdjustmentMode::Automatic);
}

}  // namespace ui::detail
