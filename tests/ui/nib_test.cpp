// Nibs as JSON view trees: building views with their properties, connecting outlets and actions
// to the owner's named methods, awakeFromNib, finding a nib in a bundle, and refusing bad nibs
// whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/paths.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/nib.h"
#include "platform/ui/text_attributes.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"

// An owner with one outlet and one action, as a screen's controller registers them.
class NibOwner : public ns::Object {
  NS_DECLARE_CLASS(NibOwner)
 public:
  // Adds the owner's two methods to its class under the selector names the nib refers to. The
  // static flag makes the registration run once, however often the fixture calls it.
  static void registerMethods() {
    static const bool once = [] {
      // The setter used for the nib's titleLabel outlet; the label arrives as the first argument.
      staticClass().addMethod("setTitleLabel:", [](ns::Object& self, const ns::Array& arguments) {
        static_cast<NibOwner&>(self).titleLabel = arguments.at(0).objectAs<ui::Label>();
        return ns::Value();
      });
      // The action named in the button's actions. Each call appends its sender, so the list
      // records every press.
      staticClass().addMethod("likeAction:", [](ns::Object& self, const ns::Array& arguments) {
        static_cast<NibOwner&>(self).senders.push_back(arguments.at(0).objectAs<ui::Button>());
        return ns::Value();
      });
      return true;
    }();
    (void)once;
  }
  std::shared_ptr<ui::Label> titleLabel;
  std::vector<std::shared_ptr<ui::Button>> senders;
};
NS_DEFINE_CLASS(NibOwner, ns::Object)

// A view class of the application's own that wants to hear when its nib is done.
class AwakeView : public ui::View {
  NS_DECLARE_CLASS(AwakeView)
 public:
  // Registers awakeFromNib once, the same way NibOwner registers its methods.
  static void registerMethods() {
    static const bool once = [] {
      staticClass().addMethod("awakeFromNib", [](ns::Object& self, const ns::Array&) {
        auto& view = static_cast<AwakeView&>(self);
        // The whole tree is built by then.
        view.subviewsWhenAwoken = view.subviews().size();
        ++view.awoken;
        return ns::Value();
      });
      return true;
    }();
    (void)once;
  }
  // Counts awakeFromNib calls; the tests expect exactly one for each view built.
  int awoken = 0;
  // Subview count seen on waking; a value of 4 shows that all children were added first.
  size_t subviewsWhenAwoken = 0;
};
NS_DEFINE_CLASS(AwakeView, ui::View)

namespace {

// Two top-level objects: an AwakeView cell whose four subviews cover a label outlet, a button
// action, a hidden field and a read-only text view, and then a plain 1 by 1 view. The tests expect
// autoresizingMask 2 to read as flexible width and textAlignment 1 to read as centred.
constexpr const char* kCell = R"({"objects": [
  {"class": "AwakeView", "frame": [0, 0, 320, 60], "backgroundColor": "#FF000080", "tag": 3,
   "autoresizingMask": 2, "clipsToBounds": true, "subviews": [
    {"class": "UILabel", "frame": [10, 5, 200, 20], "text": "标题", "outlet": "titleLabel",
     "font": {"name": "Helvetica-Bold", "size": 15}, "textColor": "#333333", "numberOfLines": 0,
     "textAlignment": 1, "accessibilityLabel": "title"},
    {"class": "UIButton", "frame": [250, 10, 60, 40], "title": "赞", "actions": {"touchUpInside": "likeAction:"}},
    {"class": "UITextField", "frame": [10, 30, 200, 20], "placeholder": "写点什么", "hidden": true},
    {"class": "UITextView", "frame": [0, 0, 10, 10], "text": "x\ny", "editable": false}
  ]},
  {"class": "UIView", "frame": [0, 0, 1, 1]}
]})";

// The test classes are known by name before any nib names them, as an application's are.
class Nib : public ::testing::Test {
 protected:
  // The classes must be registered before a nib names them, so registration runs in the fixture
  // constructor ahead of each test.
  Nib() {
    NibOwner::registerMethods();
    AwakeView::registerMethods();
  }
};

TEST_F(Nib, BuildsTheTreeAndConnectsTheOwner) {
  auto owner = std::make_shared<NibOwner>();
  ns::ErrorPtr error;
  // On failure, instantiateWithText reports through error and returns no objects.
  ui::Nib::Objects objects = ui::Nib::instantiateWithText(kCell, owner, &error);
  ASSERT_EQ(error, nullptr) << error->localizedDescription();
  ASSERT_EQ(objects.size(), 2u);

  auto cell = std::dynamic_pointer_cast<AwakeView>(objects[0]);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->frame(), gfx::Rect(0, 0, 320, 60));
  // The last two hex digits are the alpha: 0x80 = 128, so alpha is 128/255.
  EXPECT_EQ(cell->backgroundColor(), gfx::Color::rgba(1, 0, 0, 128 / 255.0));
  EXPECT_EQ(cell->tag(), 3);
  EXPECT_EQ(cell->autoresizingMask(), unsigned{ui::UIViewAutoresizingFlexibleWidth});
  EXPECT_TRUE(cell->clipsToBounds());
  EXPECT_EQ(cell->awoken, 1);
  EXPECT_EQ(cell->subviewsWhenAwoken, 4u);
  ASSERT_EQ(cell->subviews().size(), 4u);

  auto title = std::dynamic_pointer_cast<ui::Label>(cell->subviews()[0]);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(owner->titleLabel, title);
  EXPECT_EQ(title->text(), "标题");
  EXPECT_EQ(title->font(), ui::Font::fontWithName("Helvetica-Bold", 15));
  EXPECT_EQ(title->numberOfLines(), 0);
  EXPECT_EQ(title->textAlignment(), ui::TextAlignment::Center);
  EXPECT_EQ(title->accessibilityLabel(), "title");
  // The label's attributed text carries its text colour as the foreground attribute at index 0.
  EXPECT_EQ(ui::foregroundColorOf(title->attributedText().attributesAtIndex(0)), title->textColor());

  auto button = std::dynamic_pointer_cast<ui::Button>(cell->subviews()[1]);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->titleForState(ui::UIControlStateNormal), "赞");
  // Sending touchUpInside runs the likeAction: connection, so the owner records this button once.
  button->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  EXPECT_EQ(owner->senders, (std::vector<std::shared_ptr<ui::Button>>{button}));

  auto field = std::dynamic_pointer_cast<ui::TextField>(cell->subviews()[2]);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->placeholder(), "写点什么");
  EXPECT_TRUE(field->isHidden());
  auto textView = std::dynamic_pointer_cast<ui::TextView>(cell->subviews()[3]);
  ASSERT_NE(textView, nullptr);
  EXPECT_EQ(textView->text(), "x\ny");
  EXPECT_FALSE(textView->isEditable());
}

TEST_F(Nib, AnOwnerWithoutTheMethodsIsLeftUnconnected) {
  // With a null owner the outlet and action are left unconnected, yet the tree is still built and
  // the button has no control events registered.
  ui::Nib::Objects objects = ui::Nib::instantiateWithText(kCell, nullptr);
  ASSERT_EQ(objects.size(), 2u);
  auto button = std::dynamic_pointer_cast<ui::Button>(std::dynamic_pointer_cast<ui::View>(objects[0])->subviews()[1]);
  EXPECT_EQ(button->allControlEvents(), 0u);
}

TEST_F(Nib, ABadNibFailsWholeWithAClearError) {
  // Each case pairs a bad document with a fragment its error message must contain. The cases cover
  // JSON syntax, unknown and non-view classes, keys a class does not take, malformed values,
  // invalid strings, a missing picture, excess nesting and an out-of-range number.
  const std::pair<std::string, std::string> cases[] = {
      {"", "unexpected end"},
      {"{\"objects\": [}", "expected a value"},
      {"{\"objects\": []} x", "text after the document"},
      {"{\"objects\": [], \"objects\": []}", "given twice"},
      {"[]", "a nib is"},
      {"{\"objects\": [{\"class\": \"NoSuchView\"}]}", "unknown class"},
      {"{\"objects\": [{\"class\": \"NibOwner\"}]}", "is not a view"},
      {"{\"objects\": [{\"class\": \"UIView\", \"colour\": \"#FFFFFF\"}]}", "takes no \"colour\""},
      {"{\"objects\": [{\"class\": \"UIView\", \"text\": \"x\"}]}", "takes no \"text\""},
      {"{\"objects\": [{\"class\": \"UIView\", \"frame\": [1, 2, 3]}]}", "\"frame\" must be"},
      {"{\"objects\": [{\"class\": \"UIView\", \"backgroundColor\": \"#GG0000\"}]}", "#RRGGBB"},
      {"{\"objects\": [{\"class\": \"UIView\", \"hidden\": 1}]}", "true or false"},
      {"{\"objects\": [{\"class\": \"UILabel\", \"font\": {\"name\": \"X\"}}]}", "\"font\" must be"},
      {"{\"objects\": [{\"class\": \"UIView\", \"actions\": {}}]}", "only controls"},
      {"{\"objects\": [{\"class\": \"UIButton\", \"actions\": {\"tap\": \"x:\"}}]}", "unknown control event"},
      {"{\"objects\": [{\"class\": \"UILabel\", \"text\": \"\\ud800\"}]}", "unpaired surrogate"},
      {"{\"objects\": [{\"class\": \"UILabel\", \"text\": \"a\nb\"}]}", "control character"},
      {"{\"objects\": [{\"class\": \"UIImageView\", \"image\": \"no-such-picture\"}]}", "no picture named"},
      {std::string(100, '[') + std::string(100, ']'), "nesting too deep"},
      {"{\"objects\": [{\"class\": \"UIView\", \"subviews\": [{\"class\": \"UIView\", \"tag\": 1e999}]}]}",
       "out of range"},
  };
  // Every bad nib must give an empty result and a non-null error in the nib loading domain whose
  // message contains the expected fragment.
  for (const auto& [json, message] : cases) {
    ns::ErrorPtr error;
    EXPECT_TRUE(ui::Nib::instantiateWithText(json, nullptr, &error).empty()) << json;
    ASSERT_NE(error, nullptr) << json;
    EXPECT_EQ(error->domain(), ui::kNibLoadingErrorDomain);
    EXPECT_NE(error->localizedDescription().find(message), std::string::npos)
        << json << " gave " << error->localizedDescription();
  }
}

// A bundle in the temporary folder whose nibs folder holds kCell as Cell.json.
std::shared_ptr<const ns::Bundle> bundleWithCell(std::string& folder) {
  // Writes kCell to nibs/Cell.json under the temporary folder and returns a bundle rooted there.
  // The folder path is handed back so tests can rewrite the file.
  folder = ns::paths::temporary() + "/bundle";
  std::filesystem::create_directories(folder + "/nibs");
  std::ofstream(folder + "/nibs/Cell.json") << kCell;
  return ns::Bundle::bundleWithPath(folder);
}

TEST_F(Nib, FoundByNameInTheBundlesNibsFolder) {
  ns::paths::ScopedTemporaryHome home;
  std::string folder;
  auto bundle = bundleWithCell(folder);
  // loadNibNamed finds Cell as nibs/Cell.json in the bundle. A name with no file gives an empty
  // result and the exact message checked below.
  EXPECT_EQ(ui::Nib::loadNibNamed("Cell", nullptr, bundle).size(), 2u);

  ns::ErrorPtr error;
  EXPECT_TRUE(ui::Nib::loadNibNamed("Missing", nullptr, bundle, &error).empty());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->localizedDescription(), "Could not load NIB in bundle with name 'Missing'");
}

// A bundle's nib is parsed once; each load still builds views of its own, and a file written
// anew, or spoilt, is what the next load reads.
TEST_F(Nib, EachLoadOfABundleNibBuildsFreshViewsFromTheFileAsItIsNow) {
  ns::paths::ScopedTemporaryHome home;
  std::string folder;
  auto bundle = bundleWithCell(folder);
  auto owner = std::make_shared<NibOwner>();
  ui::Nib::Objects first = ui::Nib::loadNibNamed("Cell", owner, bundle);
  auto firstTitle = owner->titleLabel;
  ui::Nib::Objects second = ui::Nib::loadNibNamed("Cell", owner, bundle);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  // Separate loads give separate root views, and the outlet now points to the label in the second
  // tree.
  EXPECT_NE(first[0], second[0]);
  EXPECT_NE(owner->titleLabel, firstTitle);
  EXPECT_EQ(std::dynamic_pointer_cast<AwakeView>(second[0])->awoken, 1);

  // Truncating and rewriting the file changes what the next load builds.
  std::ofstream(folder + "/nibs/Cell.json", std::ios::trunc) << R"({"objects": [{"class": "UILabel", "text": "新"}]})";
  ui::Nib::Objects rewritten = ui::Nib::loadNibNamed("Cell", nullptr, bundle);
  ASSERT_EQ(rewritten.size(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<ui::Label>(rewritten[0])->text(), "新");

  // An unfinished document in the rewritten file fails with a nib loading error.
  std::ofstream(folder + "/nibs/Cell.json", std::ios::trunc) << R"({"objects": [)";
  ns::ErrorPtr error;
  EXPECT_TRUE(ui::Nib::loadNibNamed("Cell", nullptr, bundle, &error).empty());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->domain(), ui::kNibLoadingErrorDomain);
}

}  // namespace
