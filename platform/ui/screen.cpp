#include "platform/ui/screen.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(Screen, ns::Object, "UIScreen")

namespace {
std::shared_ptr<Screen>& slot() {
  // Never destroyed: background work may still ask the screen while the process exits.
  static auto* screen = new std::shared_ptr<Screen>(std::make_shared<Screen>());
  return *screen;
}
}  // namespace

std::shared_ptr<Screen> Screen::mainScreen() { return slot(); }
void Screen::resetForTesting() { slot() = std::make_shared<Screen>(); }

gfx::Rect Screen::applicationFrame() const {
  return gfx::Rect(0, kStatusBarHeight, size_.width, size_.height - kStatusBarHeight);
}

void Screen::setSizeForTesting(gfx::Size size) {
  if (size.width > 0 && size.height > 0) size_ = size;
}

void Screen::setScaleForTesting(double scale) {
  if (scale > 0) scale_ = scale;
}

}  // namespace ui
