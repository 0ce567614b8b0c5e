// The kit's tools: SDK information, scheme checks, window slides, token scrambling, random hex
// and sequence numbers.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/device/device_facts.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/random.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "src/sdk/pemo/request/rz_api_tool.h"
#include "tests/support/main_loop.h"

namespace {

// Scrambling XORs each token byte with the key byte at the same position, the key repeating, and
// writes each result as two hex digits. For example, "ab" with key byte 0x01 gives 0x61^0x01=0x60
// and 0x62^0x01=0x63, hence "6063".
TEST(RzApiToolToken, ScrambledAsciiTokensComeBack) {
  const std::pair<const char*, const char*> cases[] = {
      {"6A1F0C2E9B7D43A1", "a3f9"}, {"token with spaces~", "0"}, {"x", "long key longer than the token"}, {"", "k"}};
  for (const auto& [token, key] : cases) {
    const auto scrambled = RzApiTool::encryAccessToken(token, key);
    ASSERT_TRUE(scrambled) << token;
    // Two hex digits per token byte, so the length doubles. The empty token gives an empty result
    // that is still present, since the assert above passes for it.
    EXPECT_EQ(scrambled->size(), 2 * std::string(token).size());
    EXPECT_EQ(RzApiTool::decodeAccessToken(scrambled, key), token) << token;
  }
  // Equal token and key bytes cancel: '1'^'1' and 'f'^'f' are both zero, so every pair reads "00".
  EXPECT_EQ(RzApiTool::encryAccessToken(std::string("1f"), "1f"), "0000");
  EXPECT_EQ(RzApiTool::encryAccessToken(std::string("ab"), "\x01"), "6063");
}

TEST(RzApiToolToken, WhatCannotComeBackGivesNothing) {
  // An odd-length text can't be split into hex pairs, so there is nothing to decode.
  EXPECT_FALSE(RzApiTool::decodeAccessToken(std::string("abc"), "k")) << "odd length";
  EXPECT_FALSE(RzApiTool::encryAccessToken(std::nullopt, "k"));
  // An empty key gives nothing in both directions, for scrambling here and decoding on the next
  // line.
  EXPECT_FALSE(RzApiTool::encryAccessToken(std::string("t"), ""));
  EXPECT_FALSE(RzApiTool::decodeAccessToken(std::string("00"), ""));
  // Non-ASCII bytes in the token, the key or the scrambled text each make the whole call give
  // nothing.
  EXPECT_FALSE(RzApiTool::encryAccessToken(std::string("令牌"), "k")) << "not ASCII";
  EXPECT_FALSE(RzApiTool::encryAccessToken(std::string("t"), "钥"));
  EXPECT_FALSE(RzApiTool::decodeAccessToken(std::string("令牌"), "k"));
  // 0xff ^ 'a' (0x61) is 0x9e, above 0x7f, so the decoded byte isn't ASCII and the whole result is
  // dropped.
  EXPECT_FALSE(RzApiTool::decodeAccessToken(std::string("ff"), "a")) << "decodes past ASCII";
}

TEST(RzApiToolToken, HexPairs) {
  const std::pair<const char*, int> cases[] = {{"ff", 255}, {"FF", 255}, {"fF", 255}, {"0a", 10},
                                               {"10", 16},  {"f", 0},    {"fff", 0},  {"", 0}};
  // Only exactly two hex digits parse, in either letter case. Any other length, including one or
  // three digits, yields 0 rather than a partial value.
  for (const auto& [pair, value] : cases) EXPECT_EQ(RzApiTool::NSString16toNSNumber(pair), value) << pair;
}

class RzApiToolRandom : public ::testing::Test {
 protected:
  // The random source is installed process-wide; removing it here keeps each test's scripted
  // sequence out of the next test.
  ~RzApiToolRandom() override { ns::Random::install(nullptr); }
};

TEST_F(RzApiToolRandom, HexTextsAreTwoToSixteenEvenDigits) {
  for (uint32_t draw = 0; draw < 16; ++draw) {
    // The first draw picks the length as draw % 8 + 1 pairs; draw 11 gives 2*(11%8)+2 = 8 digits.
    // The later draws are the same each time, so every length starts with "b0".
    ns::Random::install(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{draw, 0xABCDE0B, 0x10, 0x7}));
    const std::string text = RzApiTool::random16Str();
    EXPECT_EQ(text.size(), 2 * (draw % 8) + 2) << draw;
    EXPECT_EQ(text.substr(0, 2), "b0");
  }
  // A seeded source checks the range over many calls: even lengths from 2 to 16, lowercase hex
  // digits only.
  ns::Random::install(std::make_shared<ns::SeededRandom>(7));
  for (int i = 0; i < 200; ++i) {
    const std::string text = RzApiTool::random16Str();
    EXPECT_TRUE(text.size() % 2 == 0 && text.size() >= 2 && text.size() <= 16) << text;
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
  }
}

TEST(RzApiToolSeq, CountsFromOneAcrossThreads) {
  // The counter is shared by the whole process; resetting it makes the next number handed out "1".
  RzApiTool::resetSeqForTesting();
  EXPECT_EQ(RzApiTool::seq(), "1");
  EXPECT_EQ(RzApiTool::seq(), "2");
  std::vector<std::thread> threads;
  std::vector<std::vector<std::string>> drawn(4);
  for (auto& mine : drawn) {
    threads.emplace_back([&mine] {
      // Each thread appends only to its own vector, so the vectors need no lock; the counter is
      // the only shared state.
      for (int i = 0; i < 500; ++i) mine.push_back(RzApiTool::seq());
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> all;
  for (const auto& mine : drawn) all.insert(mine.begin(), mine.end());
  // 2000 distinct strings from 4 × 500 calls means no two calls, on any thread, received the same
  // number.
  EXPECT_EQ(all.size(), 2000u) << "no number is handed out twice";
  // Two numbers drawn before the threads plus 2000 inside them leave 2003 as the next one.
  EXPECT_EQ(RzApiTool::seq(), "2003");
}

class RzApiToolDevice : public ::testing::Test {
 protected:
  // Device, device facts and main bundle are process-wide singletons; resetting them keeps each
  // test's overrides from leaking.
  ~RzApiToolDevice() override {
    ui::Device::resetForTesting();
    dev::DeviceFacts::resetForTesting();
    ns::Bundle::setMainBundle(nullptr);
  }
};

TEST_F(RzApiToolDevice, SDKInformation) {
  ui::Device::currentDevice()->setSystemVersion("7.1.2");
  dev::DeviceFacts::shared().setMachine("iPhone6,1");
  // status_version keeps only the major part of the OS version, so "7" comes from "7.1.2".
  EXPECT_EQ(RzApiTool::SDKInfo(), (ns::Dictionary{{"sdkv", "2.2"},
                                                  {"sdkp", "i"},
                                                  {"status_os", "7.1.2"},
                                                  {"status_machine", "iPhone6,1"},
                                                  {"status_version", "7"}}));
  // The first two parts of "7.1.2" are read as one number, giving 7.1.
  EXPECT_FLOAT_EQ(RzApiTool::systemVersion(), 7.1f);
  dev::DeviceFacts::shared().setMachine("");
  // An empty machine name is replaced with "i386".
  EXPECT_EQ(RzApiTool::VAVIRUdeviceMachine(), "i386");
  dev::DeviceFacts::shared().setMachine(std::nullopt);
  // Without an override the value depends on the host, so only non-emptiness is checked.
  EXPECT_FALSE(RzApiTool::VAVIRUdeviceMachine().empty()) << "the machine uname reports";
}

TEST_F(RzApiToolDevice, RegisteredSchemesAndTheWindowCustomisation) {
  // The entry without CFBundleURLSchemes and the non-string 7 must be passed over without spoiling
  // the lookup of the strings around them.
  ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary(ns::Dictionary{
      {"CFBundleURLTypes",
       ns::Array{ns::Dictionary{{"CFBundleURLName", "odd"}},
                 ns::Dictionary{{"CFBundleURLSchemes", ns::Array{"rezidar100", 7}}},
                 ns::Dictionary{{"CFBundleURLSchemes", ns::Array{"kl3d9f0c2a71b84e56"}}}}},
      {"rezidarSDKResource", ns::Dictionary{{"navigationBarColor", "#ffffff"}}}}));
  EXPECT_TRUE(RzApiTool::isRegistSchemeInfoPlistFile(std::string("rezidar100")));
  EXPECT_TRUE(RzApiTool::isRegistSchemeInfoPlistFile(std::string("kl3d9f0c2a71b84e56")));
  // Matching is on the whole string: a prefix of a registered scheme doesn't count.
  EXPECT_FALSE(RzApiTool::isRegistSchemeInfoPlistFile(std::string("rezidar")));
  EXPECT_FALSE(RzApiTool::isRegistSchemeInfoPlistFile(std::nullopt));

  // The script-facing form answers with the text "YES" or "NO" whenever the appSchema key is
  // present. A number or a null under that key counts as "NO".
  EXPECT_EQ(RzApiTool::jsIsRegistSchemeInfoPlistFile(ns::Value(ns::Dictionary{{"appSchema", "rezidar100"}})), "YES");
  EXPECT_EQ(RzApiTool::jsIsRegistSchemeInfoPlistFile(ns::Value(ns::Dictionary{{"appSchema", "otherapp"}})), "NO");
  EXPECT_EQ(RzApiTool::jsIsRegistSchemeInfoPlistFile(ns::Value(ns::Dictionary{{"appSchema", 5}})), "NO");
  EXPECT_EQ(RzApiTool::jsIsRegistSchemeInfoPlistFile(ns::Value(ns::Dictionary{{"appSchema", ns::Value::null()}})), "NO");
  // A missing appSchema key, or an argument that isn't a dictionary, gives no answer at all rather
  // than "NO".
  EXPECT_FALSE(RzApiTool::jsIsRegistSchemeInfoPlistFile(ns::Value(ns::Dictionary{{"scheme", "rezidar100"}})));
  EXPECT_FALSE(RzApiTool::jsIsRegistSchemeInfoPlistFile(ns::Value("rezidar100")));

  EXPECT_EQ(RzApiTool::getAppDefinePath(), (ns::Dictionary{{"navigationBarColor", "#ffffff"}}));
  ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary(ns::Dictionary{{"rezidarSDKResource", "x"}}));
  // rezidarSDKResource is returned only when it is a dictionary; a string there gives nothing.
  EXPECT_FALSE(RzApiTool::getAppDefinePath());
  // Schemes are read from the current main bundle on each call. The swapped-in bundle has no URL
  // types, so the scheme found earlier is gone.
  EXPECT_FALSE(RzApiTool::isRegistSchemeInfoPlistFile(std::string("rezidar100")));
}

// The keyboard's window, as the system names it.
class TextEffectsWindow : public ui::Window {
  NS_DECLARE_CLASS(TextEffectsWindow)
 public:
  using ui::Window::Window;
};
// Registers this class under the system keyboard window's class name, so a slide that picks
// windows by class name treats it as the keyboard.
NS_DEFINE_CLASS_NAMED(TextEffectsWindow, ui::Window, "UITextEffectsWindow")

class RzApiToolWindows : public qmtest::MainLoopTest {
 protected:
  // The application keeps the list of windows; resetting it keeps windows from earlier tests out
  // of the slide.
  RzApiToolWindows() { ui::Application::resetForTesting(); }
  ~RzApiToolWindows() override { ui::Application::resetForTesting(); }

  std::shared_ptr<ui::Window> shown(std::shared_ptr<ui::Window> window) {
    // makeKeyAndVisible puts the window into the application's window list, which is what the
    // slide walks.
    window->makeKeyAndVisible();
    return window;
  }
};

TEST_F(RzApiToolWindows, SlidingLeavesListedAndSystemWindowsInPlace) {
  const double width = ui::Screen::mainScreen()->bounds().size.width;
  auto app = shown(std::make_shared<ui::Window>(gfx::Rect(0, 0, 320, 568)));
  auto other = shown(std::make_shared<ui::Window>(gfx::Rect(10, 20, 100, 100)));
  auto kit = shown(std::make_shared<ui::Window>(gfx::Rect(0, 0, 320, 568)));
  auto keyboard = shown(std::make_shared<TextEffectsWindow>(gfx::Rect(0, 352, 320, 216)));

  // Every window that is neither listed nor the keyboard moves right by one screen width, keeping
  // its y and size. For example, x 10 becomes 10 + width.
  RzApiTool::MoveAllWindowOutOfScreen({kit}, false);
  EXPECT_EQ(app->frame(), gfx::Rect(width, 0, 320, 568));
  EXPECT_EQ(other->frame(), gfx::Rect(10 + width, 20, 100, 100));
  EXPECT_EQ(kit->frame(), gfx::Rect(0, 0, 320, 568));
  EXPECT_EQ(keyboard->frame(), gfx::Rect(0, 352, 320, 216));

  // Moving back subtracts the same width, so the frames return exactly to their starting values.
  RzApiTool::MoveAllWindowIntoScreen({kit}, false);
  EXPECT_EQ(app->frame(), gfx::Rect(0, 0, 320, 568));
  EXPECT_EQ(other->frame(), gfx::Rect(10, 20, 100, 100));
}

TEST_F(RzApiToolWindows, AnimatedSlideTakesThreeTenthsOfASecond) {
  auto app = shown(std::make_shared<ui::Window>(gfx::Rect(0, 0, 320, 568)));
  const double start = clock_->now();
  RzApiTool::MoveAllWindowOutOfScreen({}, true);
  // The screen here is 320 points wide, so x goes from 0 to 320.
  EXPECT_EQ(app->frame().origin.x, 320) << "the model moves at once";
  // "position" is the layer's centre. For a 320-wide window the centre x travels from 160 to 480,
  // so any point mid-animation lies strictly between them.
  const auto halfway = std::get<gfx::Point>(app->presentationValue("position", start + 0.15));
  EXPECT_GT(halfway.x, 160);
  EXPECT_LT(halfway.x, 480);
  // 0.29 s is just before the 0.3 s end and 0.31 s just after, which brackets the duration.
  clock_->advance(0.29);
  EXPECT_FALSE(app->layer()->animationKeys().empty());
  clock_->advance(0.02);
  EXPECT_TRUE(app->layer()->animationKeys().empty());

  // Any other animation id changes nothing.
  RzApiTool::MoveWindowAnimation(app, 1, gfx::Rect(0, 0, 1, 1), 0.3, std::nullopt, nullptr);
  // x stays at 320 instead of taking 0 from the rect passed in.
  EXPECT_EQ(app->frame().origin.x, 320);
}

}  // namespace
