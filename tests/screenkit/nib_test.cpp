// A controller made with a nib name builds its view from the nib in the main bundle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/bundle.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"
#include "tests/support/main_loop.h"

namespace {

// A controller that a nib can fill. The "setTitleLabel:" method is registered by name so that the
// nib's titleLabel outlet reaches the field.
class NibScreen : public ui::ViewController {
  NS_DECLARE_CLASS(NibScreen)
 public:
  using ui::ViewController::ViewController;
  std::shared_ptr<ui::Label> titleLabel;
  // This must run before any nib is loaded, which is why the test calls it first. The outlet's
  // object arrives as the only argument and is cast to a label.
  static void registerMembers() {
    staticClass().addMethod("setTitleLabel:", [](ns::Object& self, const ns::Array& args) {
      static_cast<NibScreen&>(self).titleLabel = args.at(0).objectAs<ui::Label>();
      return ns::Value();
    });
  }
};
NS_DEFINE_CLASS(NibScreen, ui::ViewController)

TEST(ControllerNib, AControllerWithANibNameLoadsItFromTheBundle) {
  NibScreen::registerMembers();
  const auto folder = std::filesystem::temp_directory_path() / "screenkit_nib_bundle";
  std::filesystem::create_directories(folder / "nibs");
  // The file has two top-level views and only the second is the view outlet. The frame check shows
  // that the outlet wins over the order.
  std::ofstream(folder / "nibs" / "NibScreen.json") << R"({"objects": [
    {"class": "UIView", "frame": [0, 0, 320, 100]},
    {"class": "UIView", "frame": [0, 0, 320, 568], "outlet": "view", "subviews": [
      {"class": "UILabel", "frame": [10, 20, 300, 30], "text": "谁会看到这个秘密？", "outlet": "titleLabel"}]}]})";
  // Nibs are looked up in the main bundle, so the bundle must be set before the controllers are
  // made. It is cleared at the end, along with the temporary folder.
  ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(folder.string()));
  auto screen = std::make_shared<NibScreen>("NibScreen");
  ASSERT_TRUE(screen->view());
  EXPECT_EQ(gfx::Rect(0, 0, 320, 568), screen->view()->frame()) << "the view outlet, not the first view";
  ASSERT_TRUE(screen->titleLabel);
  EXPECT_EQ(screen->view(), screen->titleLabel->superview());

  auto missing = std::make_shared<NibScreen>("NoSuchNib");
  // A missing nib does not fail the controller: it falls back to an empty view.
  ASSERT_TRUE(missing->view()) << "a nib that fails gives a plain view";
  EXPECT_TRUE(missing->view()->subviews().empty());
  ns::Bundle::setMainBundle(nullptr);
  std::filesystem::remove_all(folder);
}

}  // namespace
