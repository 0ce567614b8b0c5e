/*
 * Exercises a store that archives values and hands back string keys made of the value's class
 * name, an underscore and a per-class counter. Keys are used to look up, size and remove entries,
 * and to copy an entry's archive onto the general pasteboard under a type built from the key.
 * Values that cannot be keyed-archived are refused without using up a number. The same operations
 * are also reached by selector name through perform, and getInstance returns one shared store.
 */
#include "src/sdk/pemo/bridge/rezidar_data_mgr.h"

#include <gtest/gtest.h>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/paths.h"
#include "platform/ui/pasteboard.h"

namespace {

// An object whose class keyed archives cannot carry, and one whose registered name holds "_".
class NotCodable : public ns::Object {
  NS_DECLARE_CLASS(NotCodable)
};
NS_DEFINE_CLASS(NotCodable, ns::Object)

class Odd_Name : public ns::Object {
  NS_DECLARE_CLASS(Odd_Name)
};
// This class is registered as codable, so it can be stored; its key shows the class name without
// the underscore.
NS_DEFINE_CODABLE_CLASS(Odd_Name, ns::Object)

class DataMgrTest : public ::testing::Test {
 protected:
  // Each test gets a pasteboard rooted in its own temporary home.
  DataMgrTest() { ui::Pasteboard::resetForTesting(home_.path() + "/shared"); }

  // Declared first, so it is built before store_ and destroyed after it.
  ns::paths::ScopedTemporaryHome home_;
  RezidarDataMgr store_;
  const ns::Value payload_ = ns::Dictionary{{"previewimagedata", ns::dataFromString("png")}};
};

TEST_F(DataMgrTest, KeysCountPerClassAndNeverGoBack) {
  // Two dictionaries get 0 and 1, while the first data value starts its own count at 0.
  EXPECT_EQ(store_.addObjectInDataMgr(payload_), "NSDictionary_0");
  EXPECT_EQ(store_.addObjectInDataMgr(ns::Dictionary{{"n", 1}}), "NSDictionary_1");
  EXPECT_EQ(store_.addObjectInDataMgr(ns::dataFromString("x")), "NSData_0");
  EXPECT_EQ(store_.addObjectInDataMgr(ns::Value(std::make_shared<Odd_Name>())), "OddName_0")
      << "the class part never holds the separator";

  EXPECT_TRUE(store_.removeKeyFromDataMgr("NSDictionary_0"));
  // Counters only grow: once NSDictionary_0 is removed, the next dictionary gets 2, not 0.
  EXPECT_EQ(store_.addObjectInDataMgr(ns::Dictionary{{"n", 2}}), "NSDictionary_2") << "a removal frees no number";
  EXPECT_EQ(store_.objByKey("NSDictionary_1"), ns::Value(ns::Dictionary{{"n", 1}})) << "the live payload stays";
  EXPECT_TRUE(store_.objByKey("NSDictionary_0").isNil());
  // Removing a well-formed key that was never issued still reports true.
  EXPECT_TRUE(store_.removeKeyFromDataMgr("NSDictionary_99")) << "a well-formed key never issued";
}

TEST_F(DataMgrTest, WhatCannotBeArchivedIsNotStored) {
  // Nil and a non-codable object both return no key and leave the dictionary counter at 0.
  EXPECT_EQ(store_.addObjectInDataMgr(ns::Value()), std::nullopt);
  EXPECT_EQ(store_.addObjectInDataMgr(ns::Value(std::make_shared<NotCodable>())), std::nullopt);
  EXPECT_EQ(store_.addObjectInDataMgr(payload_), "NSDictionary_0") << "nothing was counted";
}

TEST_F(DataMgrTest, KeysWithoutAClassPartReachNothing) {
  store_.addObjectInDataMgr(payload_);
  // Keys with nothing before an underscore, or with no underscore at all, reach nothing: lookup
  // gives nil, size gives 0, and removal and the pasteboard copy fail.
  for (const char* key : {"X", "_X", "", "_0"}) {
    EXPECT_TRUE(store_.objByKey(key).isNil()) << key;
    EXPECT_EQ(store_.objSize(key), 0u) << key;
    EXPECT_FALSE(store_.removeKeyFromDataMgr(key)) << key;
    EXPECT_EQ(store_.addObjectInPastboard(key), std::nullopt) << key;
  }
  // Both calls report true, yet the stored payload remains afterwards.
  EXPECT_TRUE(store_.removeObjectFromDataMgr(payload_));
  EXPECT_TRUE(store_.removeAllObject());
  EXPECT_FALSE(store_.objByKey("NSDictionary_0").isNil()) << "the two no-op removals remove nothing";
}

TEST_F(DataMgrTest, ThePasteboardGetsTheArchiveUnderTheKeyedType) {
  auto general = ui::Pasteboard::generalPasteboard();
  general->setString("before");
  // A key that holds nothing leaves the pasteboard's earlier string in place.
  EXPECT_EQ(store_.addObjectInPastboard("NSDictionary_0"), std::nullopt);
  EXPECT_EQ(general->string(), "before") << "nothing stored, pasteboard untouched";

  const std::string key = *store_.addObjectInDataMgr(payload_);
  // The pasteboard type is the fixed prefix followed directly by the key. The data put there
  // unarchives back to the payload, and objSize equals its byte count.
  EXPECT_EQ(store_.addObjectInPastboard(key), "com.rezidar.pemoapi.data" + key);
  auto data = general->dataForPasteboardType("com.rezidar.pemoapi.data" + key);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(ns::KeyedUnarchiver::unarchiveObjectWithData(*data), payload_);
  EXPECT_EQ(store_.objSize(key), data->size());
}

TEST_F(DataMgrTest, TheScriptReachesTheStoreByName) {
  const std::string key = *store_.addObjectInDataMgr(payload_);
  EXPECT_EQ(store_.perform("objSize:", {key}).uint64Value(), store_.objSize(key));
  // Called by name with a nil argument, the size reads 0 and removal reads false.
  EXPECT_EQ(store_.perform("objSize:", {ns::Value()}).uint64Value(), 0u);
  EXPECT_EQ(store_.perform("addObjectInPastboard:", {key}), ns::Value("com.rezidar.pemoapi.data" + key));
  EXPECT_EQ(store_.perform("removeKeyFromDataMgr:", {ns::Value()}), ns::Value(false));
  EXPECT_EQ(store_.perform("removeKeyFromDataMgr:", {key}), ns::Value(true));
  EXPECT_EQ(store_.perform("removeAllObject"), ns::Value(true));
  EXPECT_EQ(RezidarDataMgr::getInstance(), RezidarDataMgr::getInstance());
}

}  // namespace
