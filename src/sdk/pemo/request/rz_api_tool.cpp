/*
 * Class-level helpers for the kit: device and bundle facts that go with API calls or scheme
 * checks, sliding the application's windows sideways around the kit's own, an XOR-and-hex scramble
 * of access tokens with its inverse, random hex text, and a process-wide counter. Both window
 * moves go through slideWindows, which shifts every non-system window not in the keep list by one
 * screen width and hands each animated move to MoveWindowAnimation. The only state kept is the
 * atomic sequence counter.
 */
#include "src/sdk/pemo/request/rz_api_tool.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

#include "platform/device/device_facts.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/number_value.h"
#include "platform/foundation/random.h"
#include "platform/foundation/utf16.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "src/sdk/pemo/request/url_tools.h"

namespace {

// Reported when the device facts give an empty model.
constexpr const char* kDefaultMachine = "i386";
constexpr const char* kAppDefineKey = "rezidarSDKResource";
constexpr const char* kAppSchemaKey = "appSchema";
constexpr double kSlideDuration = 0.3;
// Windows the system puts up for itself: the keyboard's and the alerts' overlays stay in place.
constexpr std::string_view kSystemWindowPrefixes[] = {"<UITextEffectsWindow", "<_UIAlertNormalizingOverlayWindow",
                                                      "<_UIAlertOverlayWindow"};

// Starts at 0, so the first number seq hands out is 1.
std::atomic<uint32_t> sequence{0};

// When every byte is below 0x80, each character is one byte, so byte index and character index
// agree in the scramble.
bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

void slideWindows(const std::vector<std::shared_ptr<ui::Window>>& keep, bool animation, double direction) {
  // The shift is the main screen's width times direction: +1 moves a window right out of view, -1
  // moves it back.
  const double width = ui::Screen::mainScreen()->bounds().size.width;
  for (const auto& window : ui::Application::sharedApplication()->windows()) {
    if (!window || RzApiTool::isSystemWindow(*window)) continue;
    bool kept = false;
    // Kept windows are matched by pointer identity.
    for (const auto& k : keep) kept = kept || k == window;
    if (kept) continue;
    gfx::Rect frame = window->frame();
    frame.origin.x += direction * width;
    if (animation) {
      // Animation id 0 is the only id for which MoveWindowAnimation sets the frame.
      RzApiTool::MoveWindowAnimation(window, 0, frame, kSlideDuration, std::nullopt, nullptr);
    } else {
      window->setFrame(frame);
    }
  }
}

}  // namespace

bool RzApiTool::isSystemWindow(const ui::Window& window) {
  const std::string description = window.description();
  for (std::string_view prefix : kSystemWindowPrefixes) {
    // A window counts as a system window when its description starts with one of the prefixes.
    if (description.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

std::string RzApiTool::VAVIRUdeviceMachine(const ns::Value&) {
  std::string machine = dev::DeviceFacts::shared().machine();
  return machine.empty() ? kDefaultMachine : machine;
}

float RzApiTool::systemVersion() {
  // strtof reads the leading number of the version text and ignores the rest; text that starts
  // with no number gives 0.
  return std::strtof(ui::Device::currentDevice()->systemVersion().c_str(), nullptr);
}

ns::Dictionary RzApiTool::SDKInfo() {
  const std::string version = ui::Device::currentDevice()->systemVersion();
  return ns::Dictionary{
      {kSDKInfoKeySDKV, kSDKInfoSDKVersion},
      {kSDKInfoKeySDKP, kSDKInfoSDKPlatform},
      {kSDKInfoKeyStatusOS, version},
      {kSDKInfoKeyStatusMachine, VAVIRUdeviceMachine()},
      {kSDKInfoKeyStatusVersion, std::to_string(ns::intValue(ns::Value(version)))},
  };
}

bool RzApiTool::isRegistSchemeInfoPlistFile(const std::optional<std::string>& scheme) {
  if (!scheme) return false;
  const ns::Value types = ns::Bundle::mainBundle()->objectForInfoDictionaryKey(ns::kCFBundleURLTypesKey);
  const ns::Array* list = types.asArray();
  if (!list) return false;
  for (const ns::Value& type : *list) {
    const ns::Array* schemes = type[ns::kCFBundleURLSchemesKey].asArray();
    // An entry without a schemes array is skipped, and the search goes on.
    if (!schemes) continue;
    for (const ns::Value& declared : *schemes) {
      if (declared == ns::Value(*scheme)) return true;
    }
  }
  return false;
}

std::optional<std::string> RzApiTool::jsIsRegistSchemeInfoPlistFile(const ns::Value& dictionary) {
  const ns::Value& schema = dictionary[kAppSchemaKey];
  if (schema.isNil()) return std::nullopt;
  const std::string* text = schema.asString();
  // An "appSchema" that is present but not text is checked as no scheme, so the answer is "NO".
  return isRegistSchemeInfoPlistFile(text ? std::optional<std::string>(*text) : std::nullopt) ? "YES" : "NO";
}

std::optional<ns::Dictionary> RzApiTool::getAppDefinePath() {
  const ns::Value define = ns::Bundle::mainBundle()->objectForInfoDictionaryKey(kAppDefineKey);
  if (const ns::Dictionary* dictionary = define.asDictionary()) return *dictionary;
  return std::nullopt;
}

std::optional<std::string> RzApiTool::GetURLWithParam(const std::optional<std::string>& base,
                                                      const ns::Dictionary& params) {
  return URLTools::GetURLWithParam(base, params);
}

void RzApiTool::MoveAllWindowOutOfScreen(const std::vector<std::shared_ptr<ui::Window>>& keep, bool animation) {
  slideWindows(keep, animation, 1);
}

void RzApiTool::MoveAllWindowIntoScreen(const std::vector<std::shared_ptr<ui::Window>>& keep, bool animation) {
  slideWindows(keep, animation, -1);
}

void RzApiTool::MoveWindowAnimation(const std::shared_ptr<ui::Window>& window, int32_t animationId,
                                    const gfx::Rect& rect, double timeInterVal, const std::optional<std::string>&,
                                    const void*) {
  ui::View::animateWithDuration(timeInterVal, [&] {
    if (animationId == 0 && window) window->setFrame(rect);
  });
}

std::optional<std::string> RzApiTool::encryAccessToken(const std::optional<std::string>& token,
                                                       const std::string& key) {
  if (!token || key.empty() || !isAscii(*token) || !isAscii(key)) return std::nullopt;
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < token->size(); ++i) {
    // Example: token "A" (0x41) with key "a" (0x61) gives 0x20, written "20"; the key repeats
    // every key.size() characters, and each byte always gives exactly two digits.
    const auto x = static_cast<unsigned char>((*token)[i] ^ key[i % key.size()]);
    out += kHex[x >> 4];
    out += kHex[x & 15];
  }
  return out;
}

std::optional<std::string> RzApiTool::decodeAccessToken(const std::optional<std::string>& text,
                                                        const std::string& key) {
  // An odd length cannot split into whole byte pairs.
  if (!text || key.empty() || text->size() % 2 != 0 || !isAscii(*text) || !isAscii(key)) return std::nullopt;
  std::string token;
  for (size_t i = 0; i < text->size(); i += 2) {
    // Example: "20" reads as 32, and XOR 0x61 gives 0x41, "A"; pair i/2 uses the same cycling key
    // character that the scramble used.
    const int x = NSString16toNSNumber(text->substr(i, 2)) ^ key[(i / 2) % key.size()];
    // A zero result (NUL) or one of 0x80 or more is rejected, so only a non-NUL ASCII token comes
    // back.
    if (x <= 0 || x >= 0x80) return std::nullopt;
    token += static_cast<char>(x);
  }
  return token;
}

int RzApiTool::NSString16toNSNumber(const std::string& pair) {
  const std::u16string units = ns::utf16::fromUtf8(pair);
  // Only a text of exactly two UTF-16 units is read; any other length gives 0.
  if (units.size() != 2) return 0;
  // A unit below ':' maps to its value mod 16, any other to (c + 9) mod 16, so "a" and "A" both
  // give 10 and letters past "f" still give some digit.
  auto nibble = [](char16_t c) { return c < u':' ? c % 16 : (c + 9) % 16; };
  return 16 * nibble(units[0]) + nibble(units[1]);
}

std::string RzApiTool::random16Str() {
  static const char kHex[] = "0123456789abcdef";
  // arc4random() % 8 is 0 to 7, which gives an even length from 2 to 16.
  const uint32_t length = 2 * (ns::Random::arc4random() % 8) + 2;
  std::string out;
  for (uint32_t i = 0; i < length; ++i) out += kHex[ns::Random::arc4random() & 0xF];
  return out;
}

// fetch_add answers the old value, so the first call gives "1" and concurrent callers never get
// the same number.
std::string RzApiTool::seq() { return std::to_string(sequence.fetch_add(1) + 1); }

// After this the next seq answers "1" again.
void RzApiTool::resetSeqForTesting() { sequence = 0; }
