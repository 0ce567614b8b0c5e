/*
 * Tests bundle loading from a folder that holds an Info.plist. It covers the shipped resources'
 * information and resource lookup by name, type and subfolder, kept inside the bundle folder. It
 * also covers property-list resources, damaged or missing files, and the process-wide main bundle.
 * The fixture writes a fresh Test.app under the temporary home with an identifier and version. It
 * clears the main bundle afterwards so no test sees another test's setting.
 */
#include "platform/foundation/bundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/property_list.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using ns::Bundle;

// Creates any missing parent folders first, so a nested resource can be written in one call. The
// content is written in binary mode so the bytes stay as given.
void writeFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

class BundleTest : public qmtest::HomeTest {
 protected:
  BundleTest() : folder_(fs::path(home_.path()) / "Test.app") {
    fs::create_directories(folder_);
    ns::Dictionary info{{ns::kCFBundleIdentifierKey, "com.example.test"}, {ns::kCFBundleVersionKey, "7"}};
    EXPECT_TRUE(ns::writePropertyListToFile(ns::Value(info), (folder_ / "Info.plist").string()));
  }
  ~BundleTest() override { Bundle::setMainBundle(nullptr); }

  fs::path folder_;
};

// Reads the real resources folder. The display name must be a string and the version is fixed. The
// URL schemes are gathered from every URL type entry, in order.
TEST_F(BundleTest, ShippedInformationNamesTheApplicationAndItsSchemes) {
  auto bundle = Bundle::bundleWithPath(QM_RESOURCES_DIR);
  ASSERT_NE(bundle, nullptr);
  EXPECT_FALSE(bundle->bundleIdentifier().empty());
  EXPECT_TRUE(bundle->objectForInfoDictionaryKey(ns::kCFBundleDisplayNameKey).isString());
  EXPECT_EQ(bundle->objectForInfoDictionaryKey(ns::kCFBundleVersionKey).stringValue(), "110");
  std::vector<std::string> schemes;
  ns::Value types = bundle->infoDictionary().get(ns::kCFBundleURLTypesKey);
  for (size_t i = 0; i < types.count(); ++i) {
    ns::Value list = types.at(i)[ns::kCFBundleURLSchemesKey];
    for (size_t j = 0; j < list.count(); ++j) schemes.push_back(list.at(j).stringValue());
  }
  EXPECT_EQ(schemes, (std::vector<std::string>{"rezidar100735921", "sy418305927", "kl3d9f0c2a71b84e56"}));
}

// The search covers the folder and its subfolders. When two subfolders hold the same name, the
// test expects the one in folder a to win over images. A type is accepted with or without a
// leading dot, and the name may already carry the extension. Names that climb out with .., are
// absolute, or are empty find nothing, even though secret.txt exists beside the folder.
TEST_F(BundleTest, ResourcesAreFoundByNameInTheFolderAndBelow) {
  writeFile(folder_ / "l1.jpg", "top");
  writeFile(folder_ / "images" / "l2.jpg", "nested");
  writeFile(folder_ / "images" / "deeper" / "l3.jpg", "deeper");
  writeFile(folder_ / "a" / "l2.jpg", "first folder by name");
  writeFile(fs::path(home_.path()) / "secret.txt", "outside");
  auto bundle = Bundle::bundleWithPath(folder_.string());
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(bundle->bundleIdentifier(), "com.example.test");

  const struct {
    std::string name, type;
    std::optional<fs::path> found;
  } cases[] = {
      {"l1", "jpg", folder_ / "l1.jpg"},
      {"l1.jpg", "", folder_ / "l1.jpg"},
      {"l1", ".jpg", folder_ / "l1.jpg"},
      {"l2", "jpg", folder_ / "a" / "l2.jpg"},
      {"l3", "jpg", folder_ / "images" / "deeper" / "l3.jpg"},
      {"images/l2", "jpg", folder_ / "images" / "l2.jpg"},
      {"l4", "jpg", std::nullopt},
      {"../secret", "txt", std::nullopt},
      {"/etc/passwd", "", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : cases) {
    auto path = bundle->pathForResource(c.name, c.type);
    EXPECT_EQ(path, c.found ? std::optional<std::string>(c.found->string()) : std::nullopt) << c.name;
  }
  // The third argument limits the search to that subfolder, and it cannot point outside the bundle
  // either.
  EXPECT_EQ(bundle->pathForResource("l2", "jpg", "images"), (folder_ / "images" / "l2.jpg").string());
  EXPECT_FALSE(bundle->pathForResource("secret", "txt", "..").has_value());
}

// backgroundID is written as a binary list, and both it and a text list can be read. A truncated
// list and a missing file both read as nil. An unreadable Info.plist still gives a bundle, with an
// empty dictionary and an empty identifier. A folder that does not exist gives no bundle at all.
TEST_F(BundleTest, PropertyListsByNameAndDamagedFilesReadAsNothing) {
  ns::Array backgrounds{ns::Value("l1.jpg"), ns::Value("l2.jpg")};
  ASSERT_TRUE(ns::writePropertyListToFile(ns::Value(backgrounds), (folder_ / "backgroundID.plist").string(),
                                          ns::PropertyListFormat::Binary));
  writeFile(folder_ / "broken.plist", "<plist><array><string>l1");
  auto bundle = Bundle::bundleWithPath(folder_.string());
  EXPECT_EQ(bundle->propertyListForResource("backgroundID"), ns::Value(backgrounds));
  EXPECT_TRUE(bundle->propertyListForResource("broken").isNil());
  EXPECT_TRUE(bundle->propertyListForResource("missing").isNil());

  writeFile(folder_ / "Info.plist", "not a list");
  auto damaged = Bundle::bundleWithPath(folder_.string());
  ASSERT_NE(damaged, nullptr);
  EXPECT_TRUE(damaged->infoDictionary().empty());
  EXPECT_EQ(damaged->bundleIdentifier(), "");
  EXPECT_EQ(Bundle::bundleWithPath((folder_ / "nowhere").string()), nullptr);
}

// The main bundle is whatever was set last. With no strings table, localizedStringForKey returns
// the key when the given value is empty and the value otherwise. A bundle made from a dictionary
// alone has no folder, so it finds no resource.
TEST_F(BundleTest, MainBundleIsWhatTheHostSets) {
  Bundle::setMainBundle(Bundle::bundleWithPath(folder_.string()));
  EXPECT_EQ(Bundle::mainBundle()->bundleIdentifier(), "com.example.test");
  EXPECT_EQ(Bundle::mainBundle()->localizedStringForKey("WiFi", ""), "WiFi");
  EXPECT_EQ(Bundle::mainBundle()->localizedStringForKey("WiFi", "无线"), "无线");
  auto made = Bundle::bundleWithInfoDictionary({{ns::kCFBundleIdentifierKey, "com.example.peer"}});
  Bundle::setMainBundle(made);
  EXPECT_EQ(Bundle::mainBundle()->bundleIdentifier(), "com.example.peer");
  EXPECT_FALSE(made->pathForResource("l1", "jpg").has_value());
}

}  // namespace
