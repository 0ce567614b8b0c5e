/*
 * Turns the device's hardware identifier into a display name through a fixed, ordered table, and
 * builds the system text from dev::DeviceFacts. platform() reads the identifier, platformString()
 * runs an identifier through kModels and falls back to the identifier itself, and
 * currentOSVersion() joins the system name and version.
 */
#include "src/util/qm_infomation.h"

#include "platform/device/device_facts.h"

namespace QMInfomation {

namespace {

// Equals needs the whole identifier to match. StartsWith accepts any identifier that begins with
// the row's text.
enum class Match { Equals, StartsWith };

// One table row: the identifier text, how it is compared, and the name returned when it matches.
struct Model {
  std::string_view machine;
  Match match;
  std::string_view name;
};

// Tested in order: the first row that matches names the model.
constexpr Model kModels[] = {
    {"iPhone1,1", Match::Equals, "iPhone 1G"},
    {"iPhone1,2", Match::Equals, "iPhone 3G"},
    {"iPhone2,1", Match::Equals, "iPhone 3GS"},
    {"iPhone3,1", Match::Equals, "iPhone 4"},
    {"iPhone3,2", Match::Equals, "iPhone 4 Verizon"},
    {"iPhone4,1", Match::Equals, "iPhone 4S"},
    {"iPhone5,1", Match::Equals, "iPhone 5 (GSM/LTE)"},
    {"iPhone5,2", Match::Equals, "iPhone 5 (CDMA/LTE)"},
    {"iPhone5,3", Match::StartsWith, "iPhone 5C (GSM)"},
    {"iPhone5,4", Match::StartsWith, "iPhone 5C (Global)"},
    {"iPhone6,1", Match::StartsWith, "iPhone 5S (GSM)"},
    {"iPhone6,2", Match::StartsWith, "iPhone 5S (Global)"},
    {"iPod1,1", Match::Equals, "iPod Touch 1G"},
    {"iPod2,1", Match::Equals, "iPod Touch 2G"},
    {"iPod3,1", Match::Equals, "iPod Touch 3G"},
    {"iPod4,1", Match::Equals, "iPod Touch 4G"},
    {"iPod5,1", Match::Equals, "iPod touch 5G"},
    {"iPad1,1", Match::Equals, "iPad"},
    {"iPad2,1", Match::Equals, "iPad 2 (WiFi)"},
    {"iPad2,2", Match::Equals, "iPad 2 (GSM)"},
    {"iPad2,3", Match::Equals, "iPad 2 (CDMA)"},
    {"iPad2,4", Match::Equals, "iPad 2 (CDMAS)"},
    {"iPad2,5", Match::Equals, "iPad Mini (WiFi)"},
    {"iPad2,6", Match::Equals, "iPad Mini (GSM)"},
    {"iPad2,7", Match::Equals, "iPad Mini (GSM+CDMA)"},
    {"iPad3,1", Match::Equals, "iPad 3 (WiFi)"},
    {"iPad3,2", Match::Equals, "iPad 3 (GSM)"},
    {"iPad3,3", Match::Equals, "iPad 3 (CDMA)"},
    {"iPad3,4", Match::Equals, "iPad 4 (WiFi)"},
    {"iPad3,5", Match::Equals, "iPad 4 (GSM)"},
    {"iPad3,6", Match::Equals, "iPad 4 (GSM+CDMA)"},
    {"iPad4,1", Match::Equals, "iPad Air (WiFi)"},
    {"iPad4,2", Match::Equals, "iPad air (Cellular)"},
    {"iPad4,4", Match::Equals, "iPad mini Retina (WiFi)"},
    {"iPad4,5", Match::Equals, "iPad mini Retina (Cellular)"},
    {"i386", Match::Equals, "Simulator"},
    {"x86_64", Match::Equals, "Simulator"},
};

}  // namespace

std::string platform() { return dev::DeviceFacts::shared().machine(); }

// The overload without arguments just looks up the running device's identifier. The string_view
// overload takes any identifier.
std::string platformString() { return platformString(platform()); }

std::string platformString(std::string_view machine) {
  for (const Model& model : kModels) {
    // Rows are tried in table order and the first match wins. Because of StartsWith, "iPhone6,10"
    // also matches the "iPhone6,1" row and gets "iPhone 5S (GSM)".
    bool matches = model.match == Match::Equals ? machine == model.machine : machine.starts_with(model.machine);
    if (matches) return std::string(model.name);
  }
  // An identifier no row matches, including an empty one, is returned unchanged.
  return std::string(machine);
}

std::string currentOSVersion() {
  const dev::DeviceFacts& facts = dev::DeviceFacts::shared();
  // With system name "iOS" and version "7.0" the result is "iOS 7.0". Both parts come from the
  // shared DeviceFacts instance.
  return facts.systemName() + " " + facts.systemVersion();
}

}  // namespace QMInfomation
