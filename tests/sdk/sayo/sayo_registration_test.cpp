// Registering with the Sayo kit: the key, the registration pasteboard and this application's
// identity.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/bundle.h"
#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/log.h"
#include "platform/ui/application.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/sayo/sayo_sdk.h"
#include "src/sdk/sayo/sayo_sdk_3rd_app.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

// Each test starts from a reset SayoSDK, a pasteboard store in a new temporary folder, and a main
// bundle with a display name and an identifier. The registration entries are expected to copy that
// name and identifier.
class SayoRegistrationTest : public qmtest::HomeTest {
 protected:
  SayoRegistrationTest() {
    SayoSDK::resetForTesting();
    ui::Pasteboard::resetForTesting(ns::paths::makeTemporaryDirectory("sayo-shared"));
    useBundle(ns::Dictionary{{"CFBundleDisplayName", "秘密"}, {"CFBundleIdentifier", "com.velmor.quillmere"}}, {});
  }
  // sharedFolder() is asked for before Pasteboard::resetForTesting() runs, so the temporary folder
  // removed is the one the constructor set up. Errors from the removal go to ec and are ignored.
  ~SayoRegistrationTest() override {
    SayoSDK::resetForTesting();
    ns::Bundle::setMainBundle(nullptr);
    std::error_code ec;
    fs::remove_all(ui::Pasteboard::sharedFolder(), ec);
    ui::Pasteboard::resetForTesting();
    ui::ApplicationRegistry::resetForTesting();
  }

  // A main bundle with this information and these files (name to contents).
  void useBundle(ns::Dictionary info, const std::map<std::string, std::string>& files) {
    const std::string folder = ns::paths::makeTemporaryDirectory("sayo-bundle");
    folders_.push_back(folder);
    for (const auto& [name, contents] : files) {
      if (contents == "<folder>") {
        fs::create_directories(fs::path(folder) / name);
        continue;
      }
      // The file is opened in binary mode, so the bytes of contents are written unchanged.
      std::ofstream(fs::path(folder) / name, std::ios::binary) << contents;
    }
    ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary(std::move(info), folder));
  }

  // The registration pasteboard's entries: each item's key and the app dictionary it holds.
  static std::vector<std::pair<std::string, ns::Value>> entries() {
    auto pasteboard = ui::Pasteboard::pasteboardWithName("sayosdk_registed_apps", false);
    std::vector<std::pair<std::string, ns::Value>> out;
    if (!pasteboard) return out;
    for (const auto& item : pasteboard->items()) {
      // Only the first entry of each item is read, and front() requires the item to have at least
      // one entry.
      const auto& [key, value] = item.entries().front();
      out.emplace_back(key.stringValue(), value.isData() ? ns::KeyedUnarchiver::unarchiveObjectWithData(*value.asData())
                                                         : value);
    }
    return out;
  }

  // These are the entry keys in pasteboard order, which is what the ordering checks compare.
  static std::vector<std::string> keys() {
    std::vector<std::string> out;
    for (const auto& entry : entries()) out.push_back(entry.first);
    return out;
  }

  // This holds every bundle folder made during the test, including several when useBundle is
  // called more than once.
  std::vector<std::string> folders_;

 public:
  // gtest runs TearDown before the destructor, and any removal errors are left in ec.
  void TearDown() override {
    std::error_code ec;
    for (const auto& folder : folders_) fs::remove_all(folder, ec);
  }
};

// New keys are expected to go to the front: registering 111 and then 222 gives 222, 111, 777.
// Registering 111 again keeps it in place but rewrites its dictionary. A later 333 goes to the
// front and becomes registeredAppKey().
TEST_F(SayoRegistrationTest, SameKeyKeepsItsPlaceAndANewKeyGoesFirst) {
  auto pasteboard = ui::Pasteboard::pasteboardWithName("sayosdk_registed_apps", true);
  // This is a pre-existing entry under 777, and every later registration is expected to leave it
  // last.
  pasteboard->setItems({ns::Dictionary{{"777", ns::Data{1}}}});

  ASSERT_TRUE(SayoSDK::registerApp(std::string("111")));
  ASSERT_TRUE(SayoSDK::registerApp(std::string("222")));
  EXPECT_EQ(keys(), (std::vector<std::string>{"222", "111", "777"}));

  // Swapping the bundle between registrations shows that the rewritten entry takes the current
  // bundle's display name.
  useBundle(ns::Dictionary{{"CFBundleDisplayName", "新名字"}, {"CFBundleIdentifier", "com.velmor.quillmere"}}, {});
  ASSERT_TRUE(SayoSDK::registerApp(std::string("111")));
  auto list = entries();
  ASSERT_EQ(keys(), (std::vector<std::string>{"222", "111", "777"}));
  EXPECT_EQ(list[1].second, ns::Value(ns::Dictionary{
                                {"name", "新名字"}, {"appKey", "111"}, {"bundleID", "com.velmor.quillmere"}}));
  EXPECT_TRUE(ui::Pasteboard::pasteboardWithName("sayosdk_registed_apps", false)->isPersistent());

  ASSERT_TRUE(SayoSDK::registerApp(std::string("333")));
  EXPECT_EQ(keys(), (std::vector<std::string>{"333", "222", "111", "777"}));
  EXPECT_EQ(SayoSDK::registeredAppKey(), "333");
}

// An absent key and an empty key are both refused. The refusal is logged only in debug mode, and
// the earlier key and its single entry are kept.
TEST_F(SayoRegistrationTest, MissingKeyIsRefusedAndTheEarlierKeyStays) {
  SayoSDK::enableDebugMode(true);
  ASSERT_TRUE(SayoSDK::registerApp(std::string("418305927")));
  for (const auto& key : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ns::LogCapture log;
    EXPECT_FALSE(SayoSDK::registerApp(key));
    EXPECT_TRUE(log.contains("SayoSDK registerApp error : appKey不能为空"));
  }
  EXPECT_EQ(SayoSDK::registeredAppKey(), "418305927");
  EXPECT_EQ(keys(), std::vector<std::string>{"418305927"});

  // With debug mode off, the same refusal writes no log lines at all.
  SayoSDK::enableDebugMode(false);
  ns::LogCapture quiet;
  EXPECT_FALSE(SayoSDK::registerApp(std::nullopt));
  EXPECT_TRUE(quiet.lines().empty());
}

// Before any registration the prefix is the bare "sy". After registration it is "sy" + key +
// "://", which is also the current app's callback scheme.
TEST_F(SayoRegistrationTest, CallbackSchemePrefixFollowsTheKey) {
  EXPECT_EQ(SayoSDK::callbackSchemePrefix(), "sy");
  SayoSDK::registerApp(std::string("418305927"));
  EXPECT_EQ(SayoSDK::callbackSchemePrefix(), "sy418305927://");
  EXPECT_EQ(SayoSDK3rdApp::currentApp()->callbackScheme(), "sy418305927://");
}

TEST_F(SayoRegistrationTest, IconIsTheSecondNamedFileElseTheFixedNamesInOrder) {
  struct Case {
    const char* what;
    ns::Dictionary info;
    std::map<std::string, std::string> files;
    std::optional<std::string> expected;
  };
  // Every file has distinct contents, so the returned bytes show which file was chosen.
  const std::map<std::string, std::string> all = {
      {"a.png", "A"}, {"b.png", "B"}, {"icon@2x.png", "i2"}, {"Icon@2x.png", "I2"}, {"icon.png", "i"}, {"Icon.png", "I"}};
  const ns::Value twoNames = ns::Array{"a.png", "b.png"};
  const Case cases[] = {
      {"two names take the second", {{"CFBundleIconFiles", twoNames}}, all, "B"},
      {"one name", {{"CFBundleIconFiles", ns::Array{"a.png"}}}, all, "A"},
      {"primary icon list", {{"CFBundleIcons", ns::Dictionary{{"CFBundlePrimaryIcon", ns::Dictionary{{"CFBundleIconFiles", twoNames}}}}}}, all, "B"},
      {"no list", {}, all, "i2"},
      {"empty list", {{"CFBundleIconFiles", ns::Array{}}}, {{"Icon@2x.png", "I2"}, {"icon.png", "i"}}, "I2"},
      {"named file missing", {{"CFBundleIconFiles", ns::Array{"gone.png"}}}, {{"icon.png", "i"}, {"Icon.png", "I"}}, "i"},
      {"named file unreadable", {{"CFBundleIconFiles", ns::Array{"dir.png"}}}, {{"dir.png", "<folder>"}, {"Icon.png", "I"}}, "I"},
      {"nothing at all", {}, {}, std::nullopt},
  };
  // Each case installs a fresh bundle, and the test relies on currentApp() reading the bundle set
  // just before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    useBundle(c.info, c.files);
    auto icon = SayoSDK3rdApp::currentApp()->iconData();
    EXPECT_EQ(icon ? std::optional<std::string>(ns::stringFromData(*icon)) : std::nullopt, c.expected);
  }
}

// Equality and hash depend on appKey and bundleID but not on name. A
// dictionaryWithApp/appWithDictionary round trip keeps both fields.
TEST_F(SayoRegistrationTest, AppsAreEqualByKeyAndBundleAndReadBackFromTheirDictionary) {
  auto a = std::make_shared<SayoSDK3rdApp>();
  a->setAppKey("1");
  a->setBundleID("b");
  a->setName("one");
  auto b = SayoSDK3rdApp::appWithDictionary(SayoSDK3rdApp::dictionaryWithApp(*a));
  b->setName("another name");
  EXPECT_TRUE(a->isEqual(*b));
  EXPECT_EQ(a->hash(), b->hash());
  b->setBundleID("c");
  EXPECT_FALSE(a->isEqual(*b));

  // Values of the wrong type are read as absent: a numeric name and a string iconData give
  // nullopt, while the string appKey is kept. An app with nothing set turns into an empty
  // dictionary.
  auto odd = SayoSDK3rdApp::appWithDictionary(ns::Dictionary{{"name", 5}, {"appKey", "k"}, {"iconData", "not data"}});
  EXPECT_EQ(odd->name(), std::nullopt);
  EXPECT_EQ(odd->appKey(), "k");
  EXPECT_EQ(odd->iconData(), std::nullopt);
  EXPECT_TRUE(SayoSDK3rdApp::dictionaryWithApp(SayoSDK3rdApp()).empty());
}

// An app counts as installed when some registered application declares the scheme "sy" + appKey.
// So 555 matches the peer's "sy555" and 556 does not. With no key, the answer is false, with a
// debug log line.
TEST_F(SayoRegistrationTest, AnAppIsInstalledWhenItsCallbackSchemeOpens) {
  auto peer = std::make_shared<ui::PeerApplication>("com.example.peer", std::vector<std::string>{"sy555"});
  ui::ApplicationRegistry::shared().install(peer);
  SayoSDK3rdApp app;
  SayoSDK::enableDebugMode(true);
  {
    ns::LogCapture log;
    EXPECT_FALSE(app.isAppInstalled());
    EXPECT_TRUE(log.contains("SayoSDK3rdApp isAppInstalled appKey 为空，默认返回未安装！"));
  }
  app.setAppKey("555");
  EXPECT_TRUE(app.isAppInstalled());
  app.setAppKey("556");
  EXPECT_FALSE(app.isAppInstalled());
}

}  // namespace
