/*
 * Tests a defaults store backed by a property-list file. Values stay in memory until synchronize
 * writes them, and a new instance on the same path reads them back. Typed getters convert stored
 * values, registered defaults answer unset keys without being saved, values that are not property
 * lists are refused, and a damaged file is moved aside. The standard instance is named after the
 * main bundle identifier under the library folder, and a scoped object can replace it for the
 * current thread only.
 */
#include "platform/foundation/user_defaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/foundation/bundle.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/property_list.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using ns::UserDefaults;

class UserDefaultsTest : public qmtest::HomeTest {
 protected:
  UserDefaultsTest() { UserDefaults::resetStandardUserDefaults(); }
  ~UserDefaultsTest() override {
    UserDefaults::resetStandardUserDefaults();
    ns::Bundle::setMainBundle(nullptr);
  }
  // The file sits in the temporary home's Preferences folder, so each test starts with none on
  // disk.
  std::string path_ = ns::paths::library() + "/Preferences/test.plist";
};

TEST_F(UserDefaultsTest, SynchronizeWritesPropertyListThatNextInstanceReads) {
  {
    UserDefaults defaults(path_);
    defaults.setObject(ns::Value("a0b1c2"), "FreeUDID");
    defaults.setBool(true, "cpush_everLaunched");
    defaults.setInteger(110, "version");
    defaults.setObject(ns::Value(ns::Dictionary{{"FreeUDID_slot", "org.FreeUDID.slot.0"}}), "record");
    EXPECT_FALSE(fs::exists(path_));  // nothing written before synchronize
    ASSERT_TRUE(defaults.synchronize());
    defaults.removeObjectForKey("version");
    // A change after the last synchronize is lost with the instance.
  }
  // Reads the raw file to show that synchronize wrote a property-list dictionary, without going
  // through the defaults reader.
  ns::Value file = ns::propertyListWithContentsOfFile(path_);
  ASSERT_TRUE(file.isDictionary());
  EXPECT_EQ(file["FreeUDID"], ns::Value("a0b1c2"));

  UserDefaults reread(path_);
  EXPECT_EQ(reread.stringForKey("FreeUDID"), "a0b1c2");
  EXPECT_TRUE(reread.boolForKey("cpush_everLaunched"));
  EXPECT_EQ(reread.integerForKey("version"), 110);
  EXPECT_EQ(reread.dictionaryForKey("record")["FreeUDID_slot"], ns::Value("org.FreeUDID.slot.0"));
  // A typed getter returns nil when the stored value has another type: record holds a dictionary,
  // not an array.
  EXPECT_TRUE(reread.arrayForKey("record").isNil());
}

TEST_F(UserDefaultsTest, TypedReadsConvertAsThePlatformDoes) {
  UserDefaults defaults(path_);
  // Strings convert by their numeric text, so "2.5" gives integer 2 and double 2.5. "YES" reads as
  // true while its number is 0, and "NO" reads as false. The integer 7 reads as the string "7",
  // but the double 2.75 reads as an empty string. false, data and nil give empty or zero for every
  // getter, except that a nonzero number is true.
  const struct {
    ns::Value value;
    std::string asString;
    bool asBool;
    int64_t asInteger;
    double asDouble;
  } cases[] = {
      {ns::Value("12"), "12", true, 12, 12.0},
      {ns::Value("YES"), "YES", true, 0, 0.0},
      {ns::Value("NO"), "NO", false, 0, 0.0},
      {ns::Value("2.5"), "2.5", true, 2, 2.5},
      {ns::Value(int64_t{7}), "7", true, 7, 7.0},
      {ns::Value(2.75), "", true, 2, 2.75},
      {ns::Value(false), "", false, 0, 0.0},
      {ns::Value(ns::Data{1, 2}), "", false, 0, 0.0},
      {ns::Value(), "", false, 0, 0.0},
  };
  for (const auto& c : cases) {
    // The same key is overwritten for each case; the final nil case removes it.
    defaults.setObject(c.value, "key");
    // Labels any failure with the value's description.
    SCOPED_TRACE(c.value.description());
    EXPECT_EQ(defaults.stringForKey("key"), c.asString);
    EXPECT_EQ(defaults.boolForKey("key"), c.asBool);
    EXPECT_EQ(defaults.integerForKey("key"), c.asInteger);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("key"), c.asDouble);
  }
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerUnsetKeysAndAreNotStored) {
  UserDefaults defaults(path_);
  // Registered values answer only keys that are unset. dictionaryRepresentation merges them under
  // the set values, so b shows 5 there.
  defaults.registerDefaults({{"a", 1}, {"b", 2}});
  defaults.setInteger(5, "b");
  EXPECT_EQ(defaults.integerForKey("a"), 1);
  EXPECT_EQ(defaults.integerForKey("b"), 5);
  EXPECT_EQ(defaults.dictionaryRepresentation(), (ns::Dictionary{{"a", 1}, {"b", 5}}));
  defaults.removeObjectForKey("b");
  // Removing b uncovers its registered value again.
  EXPECT_EQ(defaults.integerForKey("b"), 2);
  defaults.setInteger(9, "c");
  ASSERT_TRUE(defaults.synchronize());
  // Only explicitly set keys are written, so the file holds c alone and not the registered a or b.
  EXPECT_EQ(ns::propertyListWithContentsOfFile(path_), ns::Value(ns::Dictionary{{"c", 9}}));
}

TEST_F(UserDefaultsTest, ValuesThatAreNotPropertyListsAreRefused) {
  UserDefaults defaults(path_);
  defaults.setObject(ns::Value("kept"), "key");
  // Null, an array containing null, and a dictionary with a non-string key are each refused, and
  // the earlier value stays.
  EXPECT_FALSE(defaults.setObject(ns::Value::null(), "key"));
  EXPECT_FALSE(defaults.setObject(ns::Value(ns::Array{ns::Value("a"), ns::Value::null()}), "key"));
  EXPECT_FALSE(defaults.setObject(ns::Value(ns::Dictionary{{1, "number key"}}), "key"));
  EXPECT_EQ(defaults.stringForKey("key"), "kept");
  EXPECT_TRUE(defaults.setObject(ns::Value(), "key"));  // nil removes
  EXPECT_TRUE(defaults.objectForKey("key").isNil());
}

TEST_F(UserDefaultsTest, DamagedFileIsMovedAsideAndDefaultsStartEmpty) {
  fs::create_directories(fs::path(path_).parent_path());
  // Writes bytes that do not parse as a property list.
  std::ofstream(path_, std::ios::binary) << "bplist00\xff\xff garbage";
  // Loading the unreadable file renames it with a .corrupt suffix and starts empty. The next
  // synchronize can then write a fresh file at the same path.
  UserDefaults defaults(path_);
  EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
  EXPECT_TRUE(fs::exists(path_ + ".corrupt"));
  defaults.setInteger(1, "fresh");
  ASSERT_TRUE(defaults.synchronize());
  EXPECT_EQ(UserDefaults(path_).integerForKey("fresh"), 1);
}

TEST_F(UserDefaultsTest, StandardDefaultsFollowHomeAndBundleAndCanBeStoodInForPerThread) {
  // The standard instance's file name comes from this bundle identifier.
  ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary({{ns::kCFBundleIdentifierKey, "com.example.app"}}));
  auto standard = UserDefaults::standardUserDefaults();
  // The standard instance is shared: each call returns the same pointer.
  EXPECT_EQ(standard, UserDefaults::standardUserDefaults());
  EXPECT_EQ(standard->path(), ns::paths::library() + "/Preferences/com.example.app.plist");

  auto peer = std::make_shared<UserDefaults>(ns::paths::library() + "/peer.plist");
  {
    // Only this thread sees peer as standard while scoped lives. Another thread still gets the
    // shared instance, and leaving the scope restores it here.
    UserDefaults::ScopedStandard scoped(peer);
    EXPECT_EQ(UserDefaults::standardUserDefaults(), peer);
    std::thread other([&] { EXPECT_EQ(UserDefaults::standardUserDefaults(), standard); });
    other.join();
  }
  EXPECT_EQ(UserDefaults::standardUserDefaults(), standard);
}

}  // namespace
