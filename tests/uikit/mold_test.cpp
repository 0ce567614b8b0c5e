// The template engine: placeholder bodies against one data dictionary under two time zones and a
// fixed clock, the modifier registry, attributed expansion and its bound, and filling a view tree
// from captured templates.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/device/reachability_flags.h"
#include "platform/foundation/paths.h"
#include "platform/graphics/bitmap_context.h"
#include "platform/ui/text_attributes.h"
#include "src/storage/grv_kvdb.h"
#include "src/transport/grv_http_manager.h"
#include "src/uikit/grv_image_view.h"
#include "src/uikit/grv_mold.h"
#include "src/uikit/grv_view.h"
#include "src/uikit/mold.h"
#include "src/uikit/mold_system_function.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_loop.h"
#include "tests/support/time_zone.h"

// A modifier owner of the tests' own: "shout:" upper-cases ASCII, "echo:" hands back its whole
// argument so a test can see what a modifier receives.
class ShoutModifier : public ns::Object {
  NS_DECLARE_CLASS(ShoutModifier)
 public:
  static void registerMethods() {
    staticClass().addMethod("shout:", [](ns::Object&, const ns::Array& arguments) {
      std::string text = arguments.at(0).asDictionary()->get("value").stringValue();
      for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return ns::Value(text);
    });
    staticClass().addMethod("echo:", [](ns::Object&, const ns::Array& arguments) { return arguments.at(0); });
  }
};
NS_DEFINE_CLASS(ShoutModifier, ns::Object)

namespace {

// 2024-03-10 12:00:00 in Shanghai, 04:00 UTC: a Sunday there, still Saturday in New York.
constexpr int64_t kNow = 1710043200;

ns::Dictionary sampleData() {
  return ns::Dictionary{
      {"a", 5},
      {"u", ns::Dictionary{{"b", 1}, {"name", "Li"}}},
      {"list", ns::Array{"x"}},
      {"nested", ns::Array{ns::Value(ns::Array{"p", "q"})}},
      {"str", "plain"},
      {"s", "abcdefghijklmnopqrst"},
      {"short", "abc"},
      {"ten", "0123456789"},
      {"emoji", "😀😀😀"},
      {"v", "秘密"},
      {"p", "1-2-3"},
      {"f", "3.14159"},
      {"t0", 0},
      {"tNow", kNow},
      {"t59", kNow - 59},
      {"tFuture", kNow + 100},
      {"t5m", kNow - 359},
      {"t11h", kNow - 43199},
      {"t12h", "1710000000"},
  };
}

class MoldTest : public qmtest::MainLoopTest {
 protected:
  MoldTest() {
    clock_->set(kNow);
    Mold::resetForTesting();
    Mold_SystemFunction::systemFunctionRegister();
    GRVView::resetAdditionValuesForTesting();
    GRVMold::resetOriginDataForTesting();
  }
  ~MoldTest() override {
    Mold::resetForTesting();
    GRVView::resetAdditionValuesForTesting();
    GRVMold::resetOriginDataForTesting();
  }
};

TEST_F(MoldTest, BodiesRenderUnderTwoTimeZones) {
  struct Case {
    const char* body;
    const char* shanghai;
    const char* newYork;  // nullptr: as in Shanghai
  };
  const Case cases[] = {
      // Paths: keys, quoted keys, indexes; a failed step empties the whole placeholder.
      {"a", "5", nullptr},
      {"missing", "", nullptr},
      {"u['b']", "1", nullptr},
      {"u[\"name\"]", "Li", nullptr},
      {"list[0]", "x", nullptr},
      {"nested[0][1]", "q", nullptr},
      {"list[1]|default:none", "", nullptr},
      {"missing|default:none", "none", nullptr},
      {"str[0]|default:none", "", nullptr},
      {"list[0]['k']|default:none", "", nullptr},
      {"a|nosuchmodifier:1", "5", nullptr},
      {"a|length|default:z", "1", nullptr},
      // Arguments are taken literally: the space stays part of the fallback.
      {"missing|default: none", " none", nullptr},
      // truncate: cut with the ellipsis at the end or in the middle; a value within the limit
      // stays whole; a cut never splits a surrogate pair.
      {"s|truncate:10", "abcdefg...", nullptr},
      {"s|truncate:10:..:1", "abcd..qrst", nullptr},
      {"short|truncate:10", "abc", nullptr},
      {"ten|truncate:10", "0123456789", nullptr},
      {"s|truncate:0", "", nullptr},
      {"s|truncate:-3", "", nullptr},
      {"emoji|truncate:3:", "😀", nullptr},
      {"s|truncate", "abcdefghijklmnopqrst", nullptr},
      {"v|length", "2", nullptr},
      {"emoji|length", "6", nullptr},
      {"p|replace:-:+", "1+2+3", nullptr},
      {"p|replace:-", "1-2-3", nullptr},
      {"p|replace::+", "1-2-3", nullptr},
      // floatFormat takes only one floating conversion; anything else shows the value.
      {"f|floatFormat:%.2f", "3.14", nullptr},
      {"f|floatFormat:¥%.1f元", "¥3.1元", nullptr},
      {"f|floatFormat:%%%.0f", "%3", nullptr},
      {"f|floatFormat", "3.14159", nullptr},
      {"f|floatFormat:%s", "3.14159", nullptr},
      {"f|floatFormat:%n", "3.14159", nullptr},
      {"f|floatFormat:%d", "3.14159", nullptr},
      {"f|floatFormat:%.2f%f", "3.14159", nullptr},
      {"f|floatFormat:%999f", "3.14159", nullptr},
      {"f|floatFormat:%.2f%", "3.14159", nullptr},
      {"f|floatFormat:%*f", "3.14159", nullptr},
      // Dates in the device's time zone; ":" in a format arrives in pieces and is joined again.
      {"t0|dateFormat:%Y-%m-%d %H:%i", "1970-01-01 08:00", "1969-12-31 19:00"},
      {"tNow|dateFormat:%y/%m/%d %w %H:%i:%s", "24/03/10 0 12:00:00", "24/03/09 6 23:00:00"},
      {"tNow|dateFormat:%Y%Y %q", "20242024 %q", "20242024 %q"},
      {"t59|dateOffset:%m/%d", "刚刚", nullptr},
      {"tFuture|dateOffset:%m/%d", "刚刚", nullptr},
      {"t5m|dateOffset:%m/%d", "5分钟前", nullptr},
      {"t11h|dateOffset:%m/%d", "11小时前", nullptr},
      {"t12h|dateOffset:%m/%d", "03/10", "03/09"},
  };
  const ns::Dictionary data = sampleData();
  for (const char* zone : {"Asia/Shanghai", "America/New_York"}) {
    qmtest::ScopedTimeZone scoped(zone);
    bool shanghai = std::string(zone) == "Asia/Shanghai";
    for (const Case& c : cases) {
      const char* expected = shanghai || !c.newYork ? c.shanghai : c.newYork;
      EXPECT_EQ(Mold::stringByParam(c.body, data), expected) << zone << ": " << c.body;
      // The same body inside a text, through the placeholder pattern.
      EXPECT_EQ(Mold::stringByReplaceingMoldCode(std::string("[<{$") + c.body + "}>]", data),
                std::string("[") + expected + "]")
          << zone << ": " << c.body;
    }
  }
}

TEST_F(MoldTest, DatesFarOutsideTheCalendarRenderEmpty) {
  ns::Dictionary data{{"t", "9223372036854775807"}, {"n", "-9223372036854775808"}};
  EXPECT_EQ(Mold::stringByParam("t|dateFormat:%Y", data), "");
  EXPECT_EQ(Mold::stringByParam("n|dateOffset:%Y", data), "");
  EXPECT_EQ(Mold::stringByParam("t|dateOffset:%Y", data), "刚刚");
}

TEST_F(MoldTest, TemplatesAreTextsWithBothDelimiters) {
  EXPECT_TRUE(Mold::isMold("}> then <{"));
  EXPECT_TRUE(Mold::isMold("<{$a}>"));
  EXPECT_FALSE(Mold::isMold("<{ only"));
  EXPECT_FALSE(Mold::isMold(std::nullopt));
  // Both delimiters but no placeholder: left as it is.
  EXPECT_EQ(Mold::stringByReplaceingMoldCode("<{a}> and }>", sampleData()), "<{a}> and }>");
  ns::AttributedString text("<{a}> and }>");
  EXPECT_EQ(Mold::attributedStringByReplaceingMoldCode(text, sampleData()), text);
}

TEST_F(MoldTest, RegistryReplacesByNameAndForgetsByOwnerIdentity) {
  ShoutModifier::registerMethods();
  auto first = std::make_shared<ShoutModifier>();
  auto second = std::make_shared<ShoutModifier>();
  ns::Dictionary data{{"w", "hi"}};

  Mold::functionRegisterWithName("loud", first, "shout:");
  Mold::functionRegisterWithName("both", first, "shout:");
  Mold::functionRegisterWithName("other", second, "shout:");
  EXPECT_EQ(Mold::stringByParam("w|loud", data), "HI");
  // A registered owner without the method gives the empty text.
  Mold::functionRegisterWithName("loud", first, "whisper:");
  EXPECT_EQ(Mold::stringByParam("w|loud", data), "");
  // The modifier gets the value as text and the stage's pieces, its name first.
  Mold::functionRegisterWithName("echo", first, "echo:");
  ns::Value echoed = Mold::executeFunctionWithName("echo", "v", ns::Array{"echo", "1", ""});
  EXPECT_EQ(echoed, ns::Value(ns::Dictionary{{"value", "v"}, {"params", ns::Array{"echo", "1", ""}}}));

  // Only an owner: every entry of that very object goes, an equal other owner's stays.
  Mold::functionUnregisterWithName(std::nullopt, first);
  EXPECT_EQ(Mold::stringByParam("w|both", data), "hi");
  EXPECT_EQ(Mold::stringByParam("w|other", data), "HI");
  // A name: that entry whatever its owner.
  Mold::functionUnregisterWithName("other", first);
  EXPECT_EQ(Mold::stringByParam("w|other", data), "hi");
  // Neither: everything, the built-in modifiers included.
  Mold::functionUnregisterWithName(std::nullopt, nullptr);
  EXPECT_EQ(Mold::stringByParam("missing|default:none", data), "");
}

TEST_F(MoldTest, AttributedExpansionKeepsTheReplacedAttributesAndStopsOnSelfReference) {
  ns::Attributes red{{ui::kForegroundColorAttributeName, ui::colorValue(gfx::Color::redColor())}};
  ns::Attributes blue{{ui::kForegroundColorAttributeName, ui::colorValue(gfx::Color::blueColor())}};
  ns::AttributedString text("Hi ", red);
  text.appendAttributedString(ns::AttributedString("<{$u['name']}>", blue));
  text.appendAttributedString(ns::AttributedString("!", red));

  ns::AttributedString result = Mold::attributedStringByReplaceingMoldCode(text, sampleData());
  EXPECT_EQ(result.string(), "Hi Li!");
  ns::Range blueRange;
  EXPECT_EQ(result.attributesAtIndex(3, &blueRange), blue);
  EXPECT_EQ(blueRange, (ns::Range{3, 2}));

  // An expansion is expanded in turn, where the plain form does one pass only.
  ns::Dictionary chained{{"outer", "<{$inner}>"}, {"inner", "done"}};
  EXPECT_EQ(Mold::attributedStringByReplaceingMoldCode(ns::AttributedString("<{$outer}>"), chained).string(), "done");
  EXPECT_EQ(Mold::stringByReplaceingMoldCode("<{$outer}>", chained), "<{$inner}>");

  // A value that holds itself twice would double for ever; the expansion stops at its bound.
  ns::Dictionary runaway{{"a", "<{$a}><{$a}>"}};
  EXPECT_EQ(Mold::stringByReplaceingMoldCode("<{$a}>", runaway), "<{$a}><{$a}>");
  ns::AttributedString bounded = Mold::attributedStringByReplaceingMoldCode(ns::AttributedString("<{$a}>"), runaway);
  EXPECT_LE(bounded.length(), Mold::kMaxAttributedLength + 64);
}

// A container as a nib would lay it out, rendered the way a screen does.
class MoldViewTest : public MoldTest {
 protected:
  MoldViewTest() : reachability_(std::make_shared<dev::FakeReachabilityFlags>()) {
    dev::ReachabilityFlagsProvider::install(reachability_);
    std::filesystem::create_directories(ns::paths::temporary());
    GRVHTTPManager::resetForTesting();
    GRVKVDB::reset();
    container_ = std::make_shared<ui::View>(gfx::Rect(0, 0, 320, 200));
  }
  ~MoldViewTest() override {
    server_.stop();
    GRVHTTPManager::resetForTesting();
    GRVKVDB::reset();
    dev::ReachabilityFlagsProvider::install(nullptr);
  }

  template <class T>
  std::shared_ptr<T> add(const ui::ViewPtr& parent) {
    auto view = std::make_shared<T>(gfx::Rect(0, 0, 100, 20));
    parent->addSubview(view);
    return view;
  }

  ns::paths::ScopedTemporaryHome home_;
  std::shared_ptr<dev::FakeReachabilityFlags> reachability_;
  qmtest::LoopbackServer server_;
  ui::ViewPtr container_;
};

TEST_F(MoldViewTest, EveryKindOfSubviewIsFilledFromItsCapturedTemplate) {
  auto label = add<ui::Label>(container_);
  label->setText("Hi <{$name}>");
  label->setTextColor(gfx::Color::redColor());
  auto field = add<ui::TextField>(container_);
  field->setPlaceholder("for <{$name}>");
  field->setText("<{$count|default:0}> left");
  auto textView = add<ui::TextView>(container_);
  textView->setText("<{$name|length}> letters");
  auto button = add<ui::Button>(container_);
  button->setTitle("Like <{$name}>", ui::UIControlStateNormal);
  auto picture = add<ui::ImageView>(container_);
  picture->setAccessibilityLabel(server_.url("/<{$id}>.png"));
  auto plain = add<ui::Label>(container_);
  plain->setText("no template");
  auto inner = add<ui::View>(container_);
  auto deep = add<ui::Label>(inner);
  deep->setText("<{$name}> inside");

  gfx::BitmapContext context(gfx::Size{3, 2}, 1);
  qmtest::LoopbackReply png;
  png.headers = {{"Content-Type", "image/png"}};
  png.body = ns::stringFromData(*gfx::PNGRepresentation(*context.image()));
  server_.reply("GET", "/7.png", png);

  GRVMold::moldRendWithDictionary(*container_, ns::Dictionary{{"name", "Wang"}, {"id", 7}}, false);
  EXPECT_EQ(label->text(), "Hi Wang");
  // The label's own font and colour carry over to what the placeholder became.
  EXPECT_EQ(ui::foregroundColorOf(label->attributedText().attributesAtIndex(4)), gfx::Color::redColor());
  EXPECT_EQ(field->placeholder(), "for Wang");
  EXPECT_EQ(field->text(), "0 left");
  EXPECT_EQ(textView->text(), "4 letters");
  EXPECT_EQ(button->titleForState(ui::UIControlStateNormal), "Like Wang");
  EXPECT_EQ(plain->text(), "no template");
  EXPECT_TRUE(GRVMold::valueForOriginData(*plain, "text").isNil());
  EXPECT_EQ(deep->text(), "<{$name}> inside");
  ASSERT_TRUE(pumpUntil([&] { return picture->image() != nullptr; }));
  EXPECT_EQ(picture->image()->size(), (gfx::Size{3, 2}));

  // Again with other data: from the templates, not from what the first rendering left.
  GRVMold::moldRendWithDictionary(*container_, ns::Dictionary{{"name", "Zhao"}, {"count", 3}}, true);
  EXPECT_EQ(label->text(), "Hi Zhao");
  EXPECT_EQ(field->placeholder(), "for Zhao");
  EXPECT_EQ(field->text(), "3 left");
  EXPECT_EQ(button->titleForState(ui::UIControlStateNormal), "Like Zhao");
  EXPECT_EQ(deep->text(), "Zhao inside");
  EXPECT_EQ(GRVMold::valueForOriginData(*deep, "text"), ns::Value("<{$name}> inside"));
}

TEST_F(MoldViewTest, AViewIsCapturedOnlyOnceItShowsATemplate) {
  auto label = add<ui::Label>(container_);
  label->setText("later");
  GRVMold::moldRendWithDictionary(*container_, ns::Dictionary{{"n", 1}}, false);
  EXPECT_TRUE(GRVView::valueForAdditionKey(*label, GRVMold::kOriginKeyName).isNil());

  label->setText("n=<{$n}>");
  GRVMold::moldRendWithDictionary(*container_, ns::Dictionary{{"n", 1}}, false);
  EXPECT_EQ(label->text(), "n=1");
  ns::Value key = GRVView::valueForAdditionKey(*label, GRVMold::kOriginKeyName);
  ASSERT_TRUE(key.isString());
  EXPECT_EQ(key.stringValue().size(), 32u);
  // Once captured, a text the program sets later is not a new template.
  label->setText("n=<{$n}>!");
  GRVMold::moldRendWithDictionary(*container_, ns::Dictionary{{"n", 2}}, false);
  EXPECT_EQ(label->text(), "n=2");
}

}  // namespace
