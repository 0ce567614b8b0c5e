/*
 * Gives the account and settings screens their shared look and exit path. setUpBar puts a
 * white-tinted left item and a white 18-point title label on a screen's navigation item. trimmed
 * strips blanks, and finish unwinds a presented account flow together with the navigation
 * controller that presented it.
 */
#include "src/signup/qm_account_screen.h"

#include "platform/graphics/image.h"
#include "platform/ui/font.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "src/uikit/image_qm_style.h"

namespace QMAccountScreen {

void setUpBar(ui::ViewController& screen, const std::string& title, std::function<void()> cancel,
              const char* leftImage, const char* leftName) {
  auto left = std::make_shared<ui::BarButtonItem>(
      gfx::Image::imageNamed(leftImage), ui::BarButtonItem::Style::Done,
      [cancel = std::move(cancel)](ui::BarButtonItem&) {
        // A null cancel makes the item do nothing instead of calling an empty std::function.
        if (cancel) cancel();
      });
  left->setTintColor(gfx::Color::whiteColor());
  left->setAccessibilityLabel(leftName);
  screen.navigationItem()->setLeftBarButtonItem(left);

  auto label = std::make_shared<ui::Label>(gfx::Rect(0, 0, 200, 44));
  label->setFont(ui::Font::systemFontOfSize(18));
  label->setTextColor(gfx::Color::whiteColor());
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setBackgroundColor(gfx::Color::clearColor());
  label->setText(title);
  // sizeToFit shrinks the 200 by 44 frame to fit the title text.
  label->sizeToFit();
  screen.navigationItem()->setTitleView(label);
}

void setMainBackground(ui::Button* button) {
  if (button) button->setBackgroundImage(QMStyle::stretchImageNamed("button_background.png"), ui::UIControlStateNormal);
}

std::string trimmed(const std::string& text) {
  const char* blanks = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(blanks);
  // All-blank input, and empty input, give an empty string. For example, " 138 \n" has first 1 and
  // last 3, so it gives "138".
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

void finish(const std::shared_ptr<ui::NavigationController>& flow, bool popAnimated) {
  if (!flow) return;
  flow->popToRootViewControllerAnimated(popAnimated);
  // Only when a navigation controller presented the flow is that one also popped to its root and
  // given its bar back.
  if (auto root = std::dynamic_pointer_cast<ui::NavigationController>(flow->presentingViewController())) {
    root->popToRootViewControllerAnimated(popAnimated);
    root->setNavigationBarHidden(false);
  }
  // Dismissal comes last, once both stacks are at their roots.
  flow->dismissViewControllerAnimated(true);
}

}  // namespace QMAccountScreen
