/*
 * Tests named pasteboards kept as files in a temporary folder. It covers creation and removal by
 * name, items of several types and how they read back, and values that are not property lists. It
 * also covers persistence across a simulated restart, sharing with a separate helper process, and
 * recovery from damaged files. The fixture points the store at a fresh folder before each test,
 * then resets it and deletes the folder afterwards. The helper process is run on that same folder,
 * and backing files are located by the name stored inside them.
 */
#include "platform/ui/pasteboard.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/property_list.h"

namespace {

namespace fs = std::filesystem;
using ui::Pasteboard;

class PasteboardTest : public ::testing::Test {
 protected:
  // The folder is made before resetForTesting so that every pasteboard this test creates, and
  // those the helper creates, lands in it.
  PasteboardTest() : folder_(ns::paths::makeTemporaryDirectory("qm-pasteboards")) {
    Pasteboard::resetForTesting(folder_);
  }
  // The store is reset before its folder is removed. Removal errors go into the error_code instead
  // of throwing from the destructor.
  ~PasteboardTest() override {
    Pasteboard::resetForTesting();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // Runs the helper process; its standard output.
  std::string peer(const std::string& arguments) {
    // The program and the folder are single-quoted for the shell. The other arguments go through
    // as written, so words split on spaces.
    std::string command = std::string("'") + QM_PASTEBOARD_PEER + "' '" + folder_ + "' " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    std::string output;
    std::array<char, 256> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
    // A nonzero exit status fails the test, but the output is still returned.
    int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    // Only the final newline is dropped, so a one-line answer compares directly with plain text.
    if (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
  }

  // Reads each file under pasteboards as a property list. It returns the first file whose name
  // entry matches, or an empty string when none does.
  std::string fileOf(const std::string& name) {
    for (const auto& entry : fs::directory_iterator(folder_ + "/pasteboards")) {
      ns::Value stored = ns::propertyListWithContentsOfFile(entry.path().string());
      if (stored["name"].stringValue() == name) return entry.path().string();
    }
    return {};
  }

  std::string folder_;
};

// A missing name is not created when create is false, and an empty name is never created. Asking
// again returns the same object. The general name maps to the general pasteboard, which is
// persistent. Two unique pasteboards get different names.
TEST_F(PasteboardTest, NamedPasteboardsAreMadeOnDemandAndRemovable) {
  EXPECT_EQ(Pasteboard::pasteboardWithName("kalo_data", false), nullptr);
  EXPECT_EQ(Pasteboard::pasteboardWithName("", true), nullptr);
  auto made = Pasteboard::pasteboardWithName("kalo_data", true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name(), "kalo_data");
  EXPECT_FALSE(made->isPersistent());
  EXPECT_EQ(Pasteboard::pasteboardWithName("kalo_data", false), made);
  EXPECT_EQ(Pasteboard::pasteboardWithName(ui::kPasteboardNameGeneral, false), Pasteboard::generalPasteboard());
  EXPECT_TRUE(Pasteboard::generalPasteboard()->isPersistent());

  auto unique1 = Pasteboard::pasteboardWithUniqueName();
  auto unique2 = Pasteboard::pasteboardWithUniqueName();
  EXPECT_NE(unique1->name(), unique2->name());

  made->setString("still mine");
  Pasteboard::removePasteboardWithName("kalo_data");
  EXPECT_EQ(Pasteboard::pasteboardWithName("kalo_data", false), nullptr);
  EXPECT_EQ(made->string(), "still mine");  // a held object keeps working, unnamed
  made->setPersistent(true);                // and cannot come back by persisting
  EXPECT_EQ(Pasteboard::pasteboardWithName("kalo_data", false), nullptr);
}

// Each dictionary is one item, and setItems counts as one change. Data values come back as data.
// Text and numbers under their own types stay as they were.
TEST_F(PasteboardTest, ItemsOfSeveralTypesReadBackAsOnThePhone) {
  auto board = Pasteboard::pasteboardWithName("sayosdk_request_0123", true);
  auto archive = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(ns::Dictionary{{"__class", "SYSendMessageToSayoRequest"}}));
  ASSERT_TRUE(archive);
  auto plist = ns::PropertyListSerialization::dataWithPropertyList(ns::Value(ns::Dictionary{{"command", "1010"}}),
                                                                   ns::PropertyListFormat::Binary);
  ASSERT_TRUE(plist);
  int64_t before = board->changeCount();
  ASSERT_TRUE(board->setItems({
      {{"transferObject", ns::Value(*archive)}},
      {{"content", ns::Value(*plist)}},
      {{"sdkVersion", "2.4"}},
      {{ui::kPasteboardTypeUTF8PlainText, "分享"}, {"public.number", 7}},
  }));
  EXPECT_EQ(board->changeCount(), before + 1);
  EXPECT_EQ(board->numberOfItems(), 4u);

  auto items = board->items();
  const ns::Value transfer = items[0].get("transferObject"), content = items[1].get("content");
  ASSERT_TRUE(transfer.asData() && content.asData());
  EXPECT_EQ(ns::KeyedUnarchiver::unarchiveObjectWithData(*transfer.asData())["__class"],
            ns::Value("SYSendMessageToSayoRequest"));
  EXPECT_EQ(ns::PropertyListSerialization::propertyListWithData(*content.asData())["command"], ns::Value("1010"));
  // A string under a type that is not a text type comes back as its bytes; text stays text.
  EXPECT_EQ(items[2].get("sdkVersion"), ns::Value(ns::dataFromString("2.4")));
  EXPECT_EQ(items[3].get(ui::kPasteboardTypeUTF8PlainText), ns::Value("分享"));
  EXPECT_EQ(items[3].get("public.number"), ns::Value(7));

  // pasteboardTypes lists only the first item's types. containsPasteboardTypes and
  // dataForPasteboardType look across all items, and containsPasteboardTypes is true if any given
  // type is present.
  EXPECT_EQ(board->pasteboardTypes(), std::vector<std::string>{"transferObject"});
  EXPECT_TRUE(board->containsPasteboardTypes({"nothing", "sdkVersion"}));
  EXPECT_FALSE(board->containsPasteboardTypes({"nothing"}));
  EXPECT_EQ(board->dataForPasteboardType("sdkVersion"), ns::dataFromString("2.4"));
  EXPECT_FALSE(board->dataForPasteboardType("userInfo").has_value());
  EXPECT_EQ(board->string(), "分享");

  // addItems and the empty setItems each add one change, for before + 3 in all.
  board->addItems({{{"userInfo", ns::Value(ns::Data{1})}}});
  EXPECT_EQ(board->numberOfItems(), 5u);
  board->setItems({});
  EXPECT_EQ(board->numberOfItems(), 0u);
  EXPECT_EQ(board->changeCount(), before + 3);
}

// A null value and a non-string key are left out, while the string under a is kept as bytes.
// setItems returns false but still counts one change. setValue refuses null, and an array holding
// null, without touching the count. It accepts a list of plain values, which reads back unchanged.
TEST_F(PasteboardTest, ValuesThatAreNotPropertyListsAreLeftOut) {
  auto board = Pasteboard::generalPasteboard();
  int64_t before = board->changeCount();
  EXPECT_FALSE(board->setItems({{{"a", "kept"}, {"b", ns::Value::null()}, {1, "number type"}}}));
  EXPECT_EQ(board->items(), (std::vector<ui::PasteboardItem>{{{"a", ns::Value(ns::dataFromString("kept"))}}}));
  EXPECT_FALSE(board->setValue(ns::Value::null(), "c"));
  EXPECT_FALSE(board->setValue(ns::Value(ns::Array{ns::Value::null()}), "c"));
  EXPECT_EQ(board->changeCount(), before + 1);
  EXPECT_TRUE(board->setValue(ns::Value(ns::Array{ns::Value(1), ns::Value("x")}), "c"));
  EXPECT_EQ(board->valueForPasteboardType("c"), ns::Value(ns::Array{ns::Value(1), ns::Value("x")}));
}

// Before the restart there are four pasteboards: a persistent named one with data, a transient
// one, the general one, and one made persistent and then unpersisted. After resetting to the same
// folder, only the persistent named one and the general one come back. They return as new objects
// with the same data and change count.
TEST_F(PasteboardTest, PersistentPasteboardsOutliveTheProcessAndOthersDoNot) {
  auto kept = Pasteboard::pasteboardWithName("org.FreeUDID.slot.0", true);
  kept->setPersistent(true);
  kept->setData({1, 2, 3}, "org.FreeUDID");
  Pasteboard::pasteboardWithName("transient", true)->setString("gone");
  Pasteboard::generalPasteboard()->setString("general");
  auto unpersisted = Pasteboard::pasteboardWithName("was.persistent", true);
  unpersisted->setPersistent(true);
  unpersisted->setString("x");
  unpersisted->setPersistent(false);
  int64_t count = kept->changeCount();

  Pasteboard::resetForTesting(folder_);  // as if this process had ended and started again

  auto again = Pasteboard::pasteboardWithName("org.FreeUDID.slot.0", false);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, kept);
  EXPECT_TRUE(again->isPersistent());
  EXPECT_EQ(again->dataForPasteboardType("org.FreeUDID"), (ns::Data{1, 2, 3}));
  EXPECT_EQ(again->changeCount(), count);
  EXPECT_EQ(Pasteboard::generalPasteboard()->string(), "general");
  EXPECT_EQ(Pasteboard::pasteboardWithName("transient", false), nullptr);
  EXPECT_EQ(Pasteboard::pasteboardWithName("was.persistent", false), nullptr);
}

// The board is made persistent so the helper, which builds its own store on the same folder, can
// find it. The helper prints the change count and the unarchived string. Its write raises the
// count seen here by one and replaces the data.
TEST_F(PasteboardTest, NamedPasteboardWrittenHereIsReadByAnotherProcessAndBack) {
  auto board = Pasteboard::pasteboardWithName("com.rezidar.mpemo.api.apiMessage", true);
  board->setPersistent(true);
  auto archive = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value("来自第一个进程"));
  ASSERT_TRUE(archive);
  board->setData(*archive, "com.rezidar.mpemo.api.apiMessage");
  int64_t written = board->changeCount();

  EXPECT_EQ(peer("read com.rezidar.mpemo.api.apiMessage com.rezidar.mpemo.api.apiMessage"),
            std::to_string(written) + " 来自第一个进程");
  EXPECT_EQ(peer("read never.written x"), "missing");

  // The helper's output is not checked here, but peer still requires exit status 0.
  peer("write com.rezidar.mpemo.api.apiMessage com.rezidar.mpemo.api.apiMessage reply");
  // The object this process holds sees the other process's write.
  EXPECT_EQ(board->changeCount(), written + 1);
  auto data = board->dataForPasteboardType("com.rezidar.mpemo.api.apiMessage");
  ASSERT_TRUE(data);
  EXPECT_EQ(ns::KeyedUnarchiver::unarchiveObjectWithData(*data), ns::Value("reply"));

  // A pasteboard first made by the other process is found here.
  peer("write sayosdk_registed_apps 418305927 app");
  auto registered = Pasteboard::pasteboardWithName("sayosdk_registed_apps", false);
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(ns::KeyedUnarchiver::unarchiveObjectWithData(*registered->dataForPasteboardType("418305927")),
            ns::Value("app"));

  // Removed by another application: gone here too.
  fs::remove(fileOf("sayosdk_registed_apps"));
  // Deleting the backing file directly is enough for a lookup by name to report the pasteboard
  // gone.
  EXPECT_EQ(Pasteboard::pasteboardWithName("sayosdk_registed_apps", false), nullptr);
}

// Each case overwrites the backing file. Garbage, a truncated file, a file that names another
// pasteboard, and items that are not a list all read as no items. When the items list holds a
// number and one dictionary, only the dictionary survives, despite the bad changeCount. In every
// case the next write still works.
TEST_F(PasteboardTest, DamagedPasteboardFileReadsAsEmpty) {
  auto board = Pasteboard::pasteboardWithName("kalo_register", true);
  board->setPersistent(true);
  board->setString("sound");
  std::string file = fileOf("kalo_register");
  ASSERT_FALSE(file.empty());

  // Encodes a value as a binary property list and returns the bytes as a string, so it can be
  // written out or cut to 20 bytes with substr.
  auto binary = [](const ns::Value& v) {
    auto data = ns::PropertyListSerialization::dataWithPropertyList(v, ns::PropertyListFormat::Binary);
    return std::string(data->begin(), data->end());
  };
  const struct {
    const char* what;
    std::string content;
    size_t items;
  } cases[] = {
      {"garbage", "not a property list at all", 0},
      {"truncated", binary(ns::Value(ns::Dictionary{{"name", "kalo_register"}, {"items", ns::Array{}}})).substr(0, 20), 0},
      {"another name", binary(ns::Value(ns::Dictionary{{"name", "other"}, {"changeCount", 1}, {"items", ns::Array{}}})), 0},
      {"items not a list", binary(ns::Value(ns::Dictionary{{"name", "kalo_register"}, {"items", "x"}})), 0},
      {"items not dictionaries",
       binary(ns::Value(ns::Dictionary{{"name", "kalo_register"}, {"changeCount", "many"},
                                       {"items", ns::Array{ns::Value(1), ns::Value(ns::Dictionary{{"content", "ok"}})}}})),
       1},
  };
  for (const auto& c : cases) {
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << c.content;
    }
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(1));  // a new stamp
    EXPECT_EQ(board->numberOfItems(), c.items) << c.what;
    // Still usable: the next write replaces the damaged file.
    board->setString("again");
    EXPECT_EQ(board->string(), "again") << c.what;
  }
}

}  // namespace
