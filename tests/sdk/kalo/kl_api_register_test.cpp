// The registration record on "kalo_register", read back by an independent reader (Python's
// plistlib), the icon it carries, and the kit's small URL and escaping helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "src/sdk/kalo/grv_string_url_arguments.h"
#include "src/sdk/kalo/kalo_api_util.h"
#include "src/sdk/kalo/kl_api_register.h"
#include "tests/sdk/kalo/kalo_exchange_support.h"
#include "peers/kalo_app.h"

namespace {

using kalotest::kAppID;

// Opens in binary mode and truncates any existing file at path, so the bytes land unchanged.
void writeFile(const std::string& path, const ns::Data& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Used only to show the Python script's printed problems when the check fails.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Checks the list as Kalo would read it; argv: list, app id, first time, last time, icon file.
const char* kCheckScript = R"PY(
import plistlib, sys
path, app_id, first, last, icon = sys.argv[1:6]
with open(path, "rb") as f:
    registered = plistlib.load(f)
with open(icon, "rb") as f:
    icon_bytes = f.read()
problems = []
def check(what, got, want):
    if got != want:
        problems.append("%s: %r, not %r" % (what, got, want))
record = registered[app_id]
check("other application", registered.get("klother"), {"appID": "klother"})
check("appID", record.get("appID"), app_id)
check("appName", record.get("appName"), "秘密")
check("appIdentifier", record.get("appIdentifier"), "com.velmor.quillmere")
check("firstLaunchTime", record.get("firstLaunchTime"), first)
check("laststLaunchTime", record.get("laststLaunchTime"), last)
check("appIcon", record.get("appIcon"), icon_bytes)
check("appDescriptionSDK", "appDescriptionSDK" in record, False)
print("\n".join(problems))
sys.exit(1 if problems else 0)
)PY";

// Reads the register list back through the kit's own reader from the "kalo_register" pasteboard.
class KaloRegisterTest : public kalotest::KaloDeviceTest {
 protected:
  std::optional<ns::Dictionary> registered() {
    return KLApiRegister::getRegisterDictionary(ui::Pasteboard::pasteboardWithName("kalo_register", false));
  }
};

TEST_F(KaloRegisterTest, PlistlibReadsTheRecordAcrossTwoLaunches) {
  // std::system returns non-zero when python3 or plistlib is missing, and the test is then skipped
  // rather than failed.
  if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not available";
  writeFile(bundleFolder_ + "/Icon@2x.png", ns::Data{0x89, 'P', 'N', 'G', 2});
  auto board = ui::Pasteboard::pasteboardWithName("kalo_register", true);
  // Seeds an entry for another application so the script can check that registering keeps it as it
  // was.
  board->setData(*KaloApiUtil::dataFromPropertyList(ns::Dictionary{{"klother", ns::Dictionary{{"appID", "klother"}}}}),
                 "content");

  // The clock has a fractional part, but the script receives "1765500000" as a string and compares
  // it with firstLaunchTime. The record therefore holds whole seconds, written as text.
  clock_->set(1765500000.75);
  // A 1024-character description is kept in the record here. After the second registration with
  // 1025 characters, the script expects no appDescriptionSDK key at all.
  ASSERT_TRUE(KLApi::registerApp(std::string(kAppID), std::string(1024, 'a')));
  EXPECT_EQ(registered()->get(kAppID)["appDescriptionSDK"], ns::Value(std::string(1024, 'a')));
  // firstLaunchTime stays 1765500000 while laststLaunchTime becomes 1765500000 + 3600 =
  // 1765503600, the two values passed to the script below.
  clock_->advance(3600);
  ASSERT_TRUE(KLApi::registerApp(std::string(kAppID), std::string(1025, 'a')));
  EXPECT_EQ(KLApi::registeredAppID(), kAppID);
  EXPECT_TRUE(ui::Pasteboard::pasteboardWithName("kalo_register", false)->isPersistent());

  const std::string dir = bundleFolder_;
  // plistlib needs a file, so the pasteboard content is copied out unchanged.
  writeFile(dir + "/registered.plist", *board->dataForPasteboardType("content"));
  writeFile(dir + "/check.py", ns::dataFromString(kCheckScript));
  // Arguments follow the script's argv order: list, app id, first time, last time, icon. All
  // output goes to out.txt, which is printed if the exit code is non-zero.
  const std::string command = "python3 '" + dir + "/check.py' '" + dir + "/registered.plist' " + kAppID +
                              " 1765500000 1765503600 '" + dir + "/Icon@2x.png' > '" + dir + "/out.txt' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << readText(dir + "/out.txt");
}

TEST_F(KaloRegisterTest, TheIconFollowsTheListAndTheScreen) {
  struct Case {
    const char* name;
    ns::Value files;  // CFBundleIconFiles, nil when absent
    ns::Value file;   // CFBundleIconFile, nil when absent
    double scale;
    const char* expected;
  };
  const std::vector<Case> cases{
      {"2x picks the first @2x", ns::Array{"a.png", "b@2x.png", "c@2x.png"}, {}, 2, "b@2x.png"},
      {"1x picks the first plain", ns::Array{"b@2x.png", "a.png", "c.png"}, {}, 1, "a.png"},
      {"3x counts as 1x", ns::Array{"b@2x.png", "a.png"}, {}, 3, "a.png"},
      {"none qualifies: the last", ns::Array{"a.png", "z.png"}, {}, 2, "z.png"},
      {"the single file entry", {}, "single.png", 2, "single.png"},
      {"nothing named, 2x", {}, {}, 2, "Icon@2x.png"},
      {"nothing named, 1x", {}, {}, 1, "Icon.png"},
      {"an empty list", ns::Array{}, "single.png", 1, "Icon.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Screen::mainScreen()->setScaleForTesting(c.scale);
    // KaloApiUtil keeps what it has read between calls (the version test shows this), so it is
    // reset before every case.
    KaloApiUtil::resetForTesting();
    ns::Dictionary info{{"CFBundleIdentifier", "com.velmor.quillmere"}};
    if (!c.files.isNil()) info.set("CFBundleIconFiles", c.files);
    if (!c.file.isNil()) info.set("CFBundleIconFile", c.file);
    useInfo(info);
    EXPECT_EQ(KLApiRegister::getIconString(), bundleFolder_ + "/" + c.expected);
  }
  // With an empty Info dictionary there is no icon path at all, unlike the cases above, which all
  // carry CFBundleIdentifier.
  useInfo({});
  EXPECT_EQ(KLApiRegister::getIconString(), std::nullopt);
}

TEST_F(KaloRegisterTest, AMissingIconFallsBackToIconPngOrIsLeftOut) {
  useInfo(ns::Dictionary{{"CFBundleIconFiles", ns::Array{"gone@2x.png"}}, {"CFBundleName", "Quillmere"},
                         {"CFBundleDisplayName", ""}});
  ns::Dictionary record = KLApiRegister::buildAppDictionary(kAppID, {});
  EXPECT_FALSE(record.contains("appIcon"));
  EXPECT_FALSE(record.contains("appIdentifier"));
  EXPECT_EQ(record.get("appName"), ns::Value("Quillmere"));

  // Once Icon.png exists, its bytes fill appIcon even though the listed file is still missing.
  writeFile(bundleFolder_ + "/Icon.png", ns::Data{1, 2, 3});
  record = KLApiRegister::buildAppDictionary(kAppID, {});
  EXPECT_EQ(record.get("appIcon"), ns::Value(ns::Data{1, 2, 3}));
}

TEST_F(KaloRegisterTest, ProbesTellWhichKaloIsInstalled) {
  ASSERT_TRUE(KLApi::registerApp(std::string(kAppID)));
  EXPECT_FALSE(KLApi::isKLAppInstalled());
  EXPECT_FALSE(KLApi::isKLAppSupportApi());
  // With no Kalo application present, the SDK version reads as the empty string.
  EXPECT_EQ(KaloApiUtil::getSDKVersion(), "");
  {
    // KaloApp(false) counts as installed but does not support the API; the probes tell the two
    // apart.
    qmpeers::KaloApp old(false);
    EXPECT_TRUE(KLApi::isKLAppInstalled());
    EXPECT_FALSE(KLApi::isKLAppSupportApi());
  }
  qmpeers::KaloApp current;
  EXPECT_TRUE(KLApi::isKLAppSupportApi());
  EXPECT_EQ(KaloApiUtil::getSDKVersion(), "1.0");
  // The version in "kalo_sdk_infomation" replaces "1.0" on the very next call, so it is read
  // afresh each time.
  ui::Pasteboard::pasteboardWithName("kalo_sdk_infomation", true)
      ->setData(*KaloApiUtil::dataFromPropertyList(ns::Dictionary{{"version", "1.5.0"}}), "content");
  EXPECT_EQ(KaloApiUtil::getSDKVersion(), "1.5.0");
  EXPECT_TRUE(KaloApiUtil::isAppInstalled(std::string(kAppID)));
}

TEST(KaloUrlTest, AddressesOfTheExchange) {
  EXPECT_EQ(KaloApiUtil::getKaloUrl(std::string("kl1")), "kaloapp://app/kl1/");
  // The suffix is appended as given. An empty suffix gives the same URL as none, and a missing id
  // gives nullopt rather than a URL.
  EXPECT_EQ(KaloApiUtil::getKaloUrl(std::string("kl1"), "sendresp/?"), "kaloapp://app/kl1/sendresp/?");
  EXPECT_EQ(KaloApiUtil::getKaloUrl(std::string("kl1"), ""), "kaloapp://app/kl1/");
  EXPECT_EQ(KaloApiUtil::getKaloUrl(std::nullopt), std::nullopt);
  EXPECT_EQ(KaloApiUtil::getAppUrlWithPlatformId(std::string("kl1")), "kl1://platformId=kalo");
  EXPECT_TRUE(KaloApiUtil::isAppOpenUrl("kl1://platformId=kalo", std::string("kl1")));
  EXPECT_FALSE(KaloApiUtil::isAppOpenUrl("kl12://", std::string("kl1")));
  EXPECT_FALSE(KaloApiUtil::isAppOpenUrl("kl1://", std::nullopt));
  EXPECT_EQ(KLApi::getKLAppInstallUrl(), "http://store.kalo.invalid/cn/app/id900000024?mt=8");
  EXPECT_EQ(KLApi::getApiVersion(), "1.4.2.1");
  // A later duplicate key wins (a becomes "3"). Values are not percent-decoded. A pair without '='
  // ("bare") is dropped, while "c=" keeps an empty value.
  EXPECT_EQ(KLApi::parseURLParams("a=1&b=x%20y&a=3&bare&c="),
            (ns::Dictionary{{"a", "3"}, {"b", "x%20y"}, {"c", ""}}));
}

TEST(KaloUrlTest, EscapingForURLArguments) {
  using namespace GRVNSStringURLArgumentsAdditions;
  // The full variant escapes every reserved character, '%' included, and writes non-ASCII text as
  // its UTF-8 bytes. The "Only" variant below escapes just spaces and non-ASCII, leaving &, =, /,
  // ? and % as they are.
  EXPECT_EQ(grv_stringByEscapingForURLArgument("a b&c=d/é?#%"), "a%20b%26c%3Dd%2F%C3%A9%3F%23%25");
  EXPECT_EQ(grv_stringByEscapingForURLArgumentOnly("a b&c=d/é?%"), "a%20b&c=d/%C3%A9?%");
  // '+' turns into a space, while "%2B" turns into a literal '+'.
  EXPECT_EQ(grv_stringByUnescapingFromURLArgument("a+b%2Bc%E7%A7%98"), "a b+c秘");
  // Backslash-x escapes in either letter case become bytes and '+' becomes a space, but a
  // backslash-n sequence stays as two characters.
  EXPECT_EQ(grv_stringByEncodeByJsonAndUrlEncode("\\xe7\\xa7\\x98+\\X41\\n"), "秘 A\\n");
  // Both a non-hex escape and a byte that is not valid UTF-8 make unescaping fail with nullopt.
  EXPECT_EQ(grv_stringByUnescapingFromURLArgument("%zz"), std::nullopt);
  EXPECT_EQ(grv_stringByUnescapingFromURLArgument("%FF"), std::nullopt);
}

}  // namespace
