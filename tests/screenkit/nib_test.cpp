// Nibs: view trees as JSON, built with their properties, outlets and actions connected through
// the owner's named members, awakeFromNib sent; bad nibs fail whole with the place named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/nib.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_controller.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;

// A screen as the nibs see it: two outlets and one action, registered by name.
class NibScreen : public ui::ViewController {
  NS_DECLARE_CLASS(NibScreen)
 public:
  using ui::ViewController::ViewController;
  std::shared_ptr<ui::Label> titleLabel;
  std::shared_ptr<ui::TextField> nameField;
  std::vector<std::string> actions;
  static void registerMembers() {
    const ns::Class& cls = staticClass();
    cls.addMethod("setTitleLabel:", [](ns::Object& self, const ns::Array& args) {
      static_cast<NibScreen&>(self).titleLabel = args.at(0).objectAs<ui::Label>();
      return ns::Value();
    });
    cls.addMethod("setNameField:", [](ns::Object& self, const ns::Array& args) {
      static_cast<NibScreen&>(self).nameField = args.at(0).objectAs<ui::TextField>();
      return ns::Value();
    });
    cls.addMethod("closeAction:", [](ns::Object& self, const ns::Array& args) {
      auto sender = args.at(0).objectAs<ui::Button>();
      static_cast<NibScreen&>(self).actions.push_back("close from " + (sender ? sender->currentTitle() : "?"));
      return ns::Value();
    });
  }
};
NS_DEFINE_CLASS(NibScreen, ui::ViewController)

// Remembers the order views woke in.
std::vector<int64_t> gWoken;
class WakingView : public ui::View {
  NS_DECLARE_CLASS(WakingView)
 public:
  void awakeFromNib() override { gWoken.push_back(tag()); }
};
NS_DEFINE_CLASS(WakingView, ui::View)

const char* kScreen = R"({"objects": [
  {"class": "UIView", "frame": [0, 0, 320, 568], "backgroundColor": "#FF0000", "outlet": "view",
   "subviews": [
     {"class": "UILabel", "frame": [10, 20, 300, 30], "text": "谁会看到这个秘密？", "outlet": "titleLabel",
      "font": {"name": "System-Bold", "size": 18}, "textColor": [1, 1, 1, 1], "textAlignment": 1, "numberOfLines": 0},
     {"class": "UITextField", "frame": [10, 60, 300, 40], "placeholder": "昵称", "outlet": "nameField",
      "borderStyle": 3, "secureTextEntry": true},
     {"class": "UIButton", "frame": [0, 500, 100, 44], "title": "关闭", "tag": 7,
      "actions": [{"event": "touchUpInside", "selector": "closeAction:"}]},
     {"class": "UITableView", "style": 1, "frame": [0, 100, 320, 300], "rowHeight": 60}
   ]},
  {"class": "WakingView", "tag": 1, "subviews": [{"class": "WakingView", "tag": 2}]}
]})";

class Nibs : public qmtest::MainLoopTest {
 protected:
  Nibs() {
    // Classes register on first use; a screen's own classes are known before its nib loads.
    NibScreen::registerMembers();
    WakingView::staticClass();
    gWoken.clear();
  }
};

TEST_F(Nibs, AScreensNibBuildsItsViewsAndConnectsOutletsAndActions) {
  auto owner = std::make_shared<NibScreen>();
  ns::ErrorPtr error;
  auto objects = ui::Nib::loadJSON(kScreen, owner, &error);
  ASSERT_TRUE(objects) << error->localizedDescription();
  ASSERT_EQ(2u, objects->size());
  EXPECT_EQ(objects->front(), owner->view()) << "the view outlet of a controller";
  ASSERT_TRUE(owner->titleLabel);
  EXPECT_EQ("谁会看到这个秘密？", owner->titleLabel->text());
  EXPECT_EQ(18, owner->titleLabel->font().pointSize());
  EXPECT_TRUE(owner->titleLabel->font().isBold());
  EXPECT_EQ(ui::TextAlignment::Center, owner->titleLabel->textAlignment());
  EXPECT_EQ(Rect(10, 20, 300, 30), owner->titleLabel->frame());
  ASSERT_TRUE(owner->nameField);
  EXPECT_TRUE(owner->nameField->isSecureTextEntry());
  EXPECT_EQ(ui::TextBorderStyle::RoundedRect, owner->nameField->borderStyle());
  auto table = std::dynamic_pointer_cast<ui::TableView>(owner->view()->subviews()[3]);
  ASSERT_TRUE(table);
  EXPECT_EQ(ui::TableViewStyle::Grouped, table->style());
  EXPECT_EQ(60, table->rowHeight());

  auto button = std::dynamic_pointer_cast<ui::Button>(owner->view()->viewWithTag(7));
  ASSERT_TRUE(button);
  button->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  EXPECT_EQ((std::vector<std::string>{"close from 关闭"}), owner->actions);
  EXPECT_EQ((std::vector<int64_t>{1, 2}), gWoken) << "parents wake before their subviews";
}

TEST_F(Nibs, ABadNibFailsWholeAndSaysWhere) {
  struct Case {
    std::string json;
    std::string says;
  } cases[] = {
      {"{", "not JSON"},
      {R"({"views": []})", "expects {\"objects\""},
      {R"({"objects": [{"class": "UINoSuchView"}]})", "objects[0]: unknown class \"UINoSuchView\""},
      {R"({"objects": [{"class": "UIViewController"}]})", "is not a view"},
      {R"({"objects": [{"subviews": [{"colour": "#FFFFFF"}]}]})", "objects[0].subviews[0].colour: no such property of UIView"},
      {R"({"objects": [{"class": "UILabel", "placeholder": "x"}]})", "placeholder: does not apply to UILabel"},
      {R"({"objects": [{"frame": [0, 0, 10]}]})", "frame: expects 4 numbers"},
      {R"({"objects": [{"backgroundColor": "#12"}]})", "backgroundColor: expects a colour"},
      {R"({"objects": [{"outlet": "missing"}]})", "NibScreen has no outlet \"missing\""},
      {R"({"objects": [{"class": "UIButton", "actions": [{"event": "touchUpInside", "selector": "nope:"}]}]})",
       "NibScreen has no action \"nope:\""},
      {R"({"objects": [{"actions": []}]})", "only controls send actions"},
  };
  for (const auto& c : cases) {
    auto owner = std::make_shared<NibScreen>();
    ns::ErrorPtr error;
    auto objects = ui::Nib::loadJSON(c.json, owner, &error);
    EXPECT_FALSE(objects) << c.json;
    ASSERT_TRUE(error) << c.json;
    EXPECT_EQ(ui::kNibErrorDomain, error->domain());
    EXPECT_NE(std::string::npos, error->localizedDescription().find(c.says))
        << c.json << " said " << error->localizedDescription();
    EXPECT_FALSE(owner->isViewLoaded()) << "nothing is connected";
  }
  // Nesting is bounded.
  std::string deep = R"({"objects": [)";
  for (int i = 0; i < 200; ++i) deep += R"({"subviews": [)";
  deep += "{}";
  for (int i = 0; i < 200; ++i) deep += "]}";
  deep += "]}";
  ns::ErrorPtr error;
  EXPECT_FALSE(ui::Nib::loadJSON(deep, nullptr, &error));
  EXPECT_NE(std::string::npos, error->localizedDescription().find("nested too deeply"));
}

TEST_F(Nibs, AControllerWithANibNameLoadsItFromTheBundle) {
  const auto folder = std::filesystem::temp_directory_path() / "screenkit_nib_bundle";
  std::filesystem::create_directories(folder / "nibs");
  std::ofstream(folder / "nibs" / "NibScreen.json") << kScreen;
  ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(folder.string()));
  auto screen = std::make_shared<NibScreen>("NibScreen");
  ASSERT_TRUE(screen->view());
  EXPECT_EQ(4u, screen->view()->subviews().size());
  EXPECT_TRUE(screen->titleLabel);

  auto missing = std::make_shared<NibScreen>("NoSuchNib");
  ASSERT_TRUE(missing->view()) << "a nib that fails gives a plain view";
  EXPECT_TRUE(missing->view()->subviews().empty());
  ns::Bundle::setMainBundle(nullptr);
  std::filesystem::remove_all(folder);
}

}  // namespace
