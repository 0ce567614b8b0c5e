// RzApiTool: small services the Pemo kit shares: the SDK information sent with every open-API
// call, checks of the application's registered URL schemes, the device model, sliding the
// application's windows aside around the kit's own, the web login's token scrambling, random hex
// texts and a sequence-number source.
//
// Class methods only. The window methods run on the main thread; the rest anywhere (seq is
// atomic). Random draws come from ns::Random, the model from dev::DeviceFacts (uname unless a
// test sets it), the system version from ui::Device.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"

namespace ui {
class Window;
}

inline constexpr const char* kSDKInfoKeySDKV = "sdkv";
inline constexpr const char* kSDKInfoKeySDKP = "sdkp";
inline constexpr const char* kSDKInfoKeyStatusOS = "status_os";
inline constexpr const char* kSDKInfoKeyStatusMachine = "status_machine";
inline constexpr const char* kSDKInfoKeyStatusVersion = "status_version";
inline constexpr const char* kSDKInfoSDKVersion = "2.2";
inline constexpr const char* kSDKInfoSDKPlatform = "i";

class RzApiTool {
 public:
  // {"sdkv": "2.2", "sdkp": "i", "status_os": system version, "status_machine": model,
  // "status_version": the version's major number}, made fresh each time.
  static ns::Dictionary SDKInfo();
  // The hardware model ("hw.machine"); "i386" when the system gives none.
  static std::string VAVIRUdeviceMachine(const ns::Value& ignored = {});
  static float systemVersion();

  // Whether the main bundle declares scheme among its URL types' schemes.
  static bool isRegistSchemeInfoPlistFile(const std::optional<std::string>& scheme);
  // The same for the dictionary's "appSchema", as "YES" or "NO"; nullopt without "appSchema".
  static std::optional<std::string> jsIsRegistSchemeInfoPlistFile(const ns::Value& dictionary);
  // The application's customisation of the kit's windows: the main bundle's "rezidarSDKResource"
  // when it is a dictionary.
  static std::optional<ns::Dictionary> getAppDefinePath();
  // URLTools::GetURLWithParam.
  static std::optional<std::string> GetURLWithParam(const std::optional<std::string>& base, const ns::Dictionary& params);

  // Slides every window of the application but those in keep (and the system's keyboard and
  // alert overlay windows) one screen width to the right (out) or back to the left (into);
  // animated, over 0.3 s of the clock.
  static void MoveAllWindowOutOfScreen(const std::vector<std::shared_ptr<ui::Window>>& keep, bool animation);
  static void MoveAllWindowIntoScreen(const std::vector<std::shared_ptr<ui::Window>>& keep, bool animation);
  // Whether window is one the system puts up for itself (the keyboard's, an alert's overlay),
  // which slides leave alone.
  static bool isSystemWindow(const ui::Window& window);
  // One animated frame change; the frame is set only for animation id 0. The name and context of
  // the platform's animation block are taken and not needed here.
  static void MoveWindowAnimation(const std::shared_ptr<ui::Window>& window, int32_t animationId, const gfx::Rect& rect,
                                  double timeInterVal, const std::optional<std::string>& name, const void* context);

  // The web login's token scrambling: each UTF-16 unit XOR the key's unit (cycling), as two or
  // more lower-case hex digits. nullopt for no token, an empty key, or a token or key that is not
  // ASCII (its scramble would not come back).
  static std::optional<std::string> encryAccessToken(const std::optional<std::string>& token, const std::string& key);
  // The inverse: nullopt for no text, an empty key, an odd length, a text or key that is not
  // ASCII, or pairs that do not decode to an ASCII token.
  static std::optional<std::string> decodeAccessToken(const std::optional<std::string>& text, const std::string& key);
  // One hex byte; 0 unless the text is two units long. Other characters are read leniently.
  static int NSString16toNSNumber(const std::string& pair);
  // 2 to 16 (even) random lower-case hex digits.
  static std::string random16Str();
  // The next sequence number as decimal text, from "1".
  static std::string seq();
  static void resetSeqForTesting();
};
