/*
 * Drives the FreeUDID protocol end to end: two applications share one device's persistent
 * pasteboard slots but have their own defaults. Each test seeds slots or local records, launches
 * an application as a fresh process, and checks the identifier and status it gets back. It also
 * checks the local record and slot the application leaves behind. The fixture's newProcess()
 * clears both FreeUDID caches and rebinds the pasteboards to a temporary folder, so state carries
 * over between launches only through disk. Opt-out runs once with a stored application id and once
 * without one.
 */
#include "src/sdk/freeudid/free_udid.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/random.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/uuid.h"
#include "platform/security/digest.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/pasteboard.h"

namespace {

using ui::Pasteboard;

const std::string kA(40, 'a');
const std::string kB(40, 'b');
const std::string kC(40, 'c');

// Slot pasteboards are named by index, so the first slot is "org.FreeUDID.slot.0".
std::string slotName(int slot) { return "org.FreeUDID.slot." + std::to_string(slot); }

// Two applications on one device: their own homes and defaults, the device's pasteboards. Each
// launch() is a new process of one of them: no cached values, pasteboards read afresh from disk.
class FreeUDIDTest : public ::testing::Test {
 protected:
  FreeUDIDTest()
      : folder_(ns::paths::makeTemporaryDirectory("qm-freeudid")),
        first_(std::make_shared<ui::PeerApplication>("com.example.first", std::vector<std::string>{})),
        second_(std::make_shared<ui::PeerApplication>("com.example.second", std::vector<std::string>{})) {
    // Every test starts with both caches empty and the pasteboards rooted in this test's own
    // folder.
    newProcess();
  }
  ~FreeUDIDTest() override {
    // Caches and the pasteboard binding are dropped before the folder is deleted, so nothing still
    // refers to the removed files.
    newProcess();
    Pasteboard::resetForTesting();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  void newProcess() {
    FreeUDID::resetForTesting();
    VovEdavuFreeUDID::resetForTesting();
    Pasteboard::resetForTesting(folder_);
  }

  struct Result {
    std::string value;
    ns::ErrorPtr status;
  };
  // launch() simulates a new process. call() keeps the caches, which is how a second call in the
  // same process is reached.
  Result launch(ui::PeerApplication& app) {
    newProcess();
    return call(app);
  }
  Result call(ui::PeerApplication& app) {
    Result result;
    // The identifier is read inside the application's run(), so it sees that application's
    // defaults.
    app.run([&] { result.value = FreeUDID::valueWithError(&result.status); });
    return result;
  }

  // A slot as another application would have written it.
  void writeSlot(int slot, const ns::Dictionary& record) {
    auto board = Pasteboard::pasteboardWithName(slotName(slot), true);
    board->setPersistent(true);
    // The dictionary is archived and stored under the same type the library reads, as a peer
    // application would store it.
    board->setData(*ns::KeyedArchiver::archivedDataWithRootObject(record), "org.FreeUDID");
  }
  void writeSlotID(int slot, const std::string& id) {
    writeSlot(slot, ns::Dictionary{{"FreeUDID", id}, {"FreeUDID_appUID", "peer-" + std::to_string(slot)}});
  }
  ns::Dictionary slotRecord(int slot) {
    auto board = Pasteboard::pasteboardWithName(slotName(slot), false);
    // A missing slot gives an empty dictionary, so get() on it yields nil instead of failing.
    return board ? FreeUDID::_getDictFromPasteboard(*board) : ns::Dictionary{};
  }
  ns::Value localRecord(ui::PeerApplication& app) { return app.userDefaults()->objectForKey("FreeUDID"); }

  static void expectStatus(const Result& result, int64_t code, const std::string& text) {
    // ASSERT here returns only from this helper, and the calling test goes on.
    ASSERT_NE(result.status, nullptr);
    EXPECT_EQ(result.status->domain(), "org.FreeUDID");
    EXPECT_EQ(result.status->code(), code);
    EXPECT_EQ(result.status->userInfo().get("description").stringValue(), text);
  }

  std::string folder_;
  ns::paths::ScopedTemporaryHome home_;
  std::shared_ptr<ui::PeerApplication> first_;
  std::shared_ptr<ui::PeerApplication> second_;
};

TEST_F(FreeUDIDTest, FreshDeviceClaimsSlotZeroAndTheNextApplicationTakesTheValueOver) {
  // The clock is pinned so the record's creation stamp can be compared exactly.
  ns::ScopedManualClock clock(1400000000);
  Result made = launch(*first_);
  ASSERT_EQ(made.value.size(), 40u);
  // A new identifier is 40 characters, all lowercase hex.
  EXPECT_EQ(made.value.find_first_not_of("0123456789abcdef"), std::string::npos) << made.value;
  expectStatus(made, 0, "FreeUDID succesfully retrieved");

  ns::Value record = localRecord(*first_);
  EXPECT_EQ(record["FreeUDID"].stringValue(), made.value);
  EXPECT_EQ(record["FreeUDID_slot"].stringValue(), "org.FreeUDID.slot.0");
  EXPECT_TRUE(ns::UUID::fromString(record["FreeUDID_appUID"].stringValue()).has_value());
  EXPECT_EQ(record["FreeUDID_createdTS"], ns::Value(ns::Date{1400000000}));
  EXPECT_EQ(slotRecord(0).get("FreeUDID").stringValue(), made.value);
  EXPECT_TRUE(Pasteboard::pasteboardWithName(slotName(0), false)->isPersistent());

  // The second application has no local record. It takes slot 0's value and claims slot 1, the
  // first free one.
  Result taken = launch(*second_);
  EXPECT_EQ(taken.value, made.value);
  expectStatus(taken, 0, "FreeUDID succesfully retrieved");
  EXPECT_EQ(localRecord(*second_)["FreeUDID_slot"].stringValue(), "org.FreeUDID.slot.1");
  EXPECT_EQ(slotRecord(1).get("FreeUDID").stringValue(), made.value);

  // The first application's next launch finds its own record and slot and writes nothing new.
  EXPECT_EQ(launch(*first_).value, made.value);
  EXPECT_EQ(localRecord(*first_)["FreeUDID_slot"].stringValue(), "org.FreeUDID.slot.0");
  // A repeat launch that finds its own record creates no slot 2.
  EXPECT_EQ(Pasteboard::pasteboardWithName(slotName(2), false), nullptr);
}

TEST_F(FreeUDIDTest, NewIdentifierIsTheDigestOfAUUIDTextAndARandomPart) {
  struct Case {
    uint32_t random;
    std::string tail;
  };
  for (const Case& c : {Case{0x1234abcd, "1234abcd"}, Case{5, "00000005"}, Case{0xFFFFFFFF, "00000000"}}) {
    // The draws before the last feed the UUID, and the last one becomes the 8-digit tail.
    const std::vector<uint32_t> draws{1, 2, 3, 4, c.random};
    std::string uuidText;
    {
      ns::ScopedRandom random(std::make_shared<ns::SequenceRandom>(draws));
      uuidText = ns::UUID().UUIDString();
    }
    // The same sequence is replayed so the UUID made inside the library matches uuidText built
    // above. 32 digest digits plus 8 tail digits give 40.
    ns::ScopedRandom random(std::make_shared<ns::SequenceRandom>(draws));
    EXPECT_EQ(FreeUDID::_generateFreshFreeUDID(), ns::hexString(sec::md5(uuidText)) + c.tail);
  }
}

TEST_F(FreeUDIDTest, WithoutALocalRecordTheMostFrequentSlotValueWins) {
  struct Case {
    const char* name;
    std::vector<std::string> slots;  // "" leaves the slot unwritten
    std::string expected;
    int claimed;  // the slot the application writes
  };
  // In {kA, kA, kB}, A counts 2 against 1 and wins, and slots 0 to 2 are taken, so slot 3 is
  // claimed. In {kB, kA}, each value counts 1, and B wins because it was seen first. The gap case
  // leaves slot 1 empty, so that slot is claimed even though B fills later slots.
  const Case cases[] = {
      {"two A and one B", {kA, kA, kB}, kA, 3},
      {"the majority comes last", {kB, kA, kA}, kA, 3},
      {"a tie goes to the first seen", {kB, kA}, kB, 2},
      {"a gap is the free slot", {kA, "", kB, kB}, kB, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Slots and the local record from the previous case are cleared, so only this case's slots
    // decide.
    for (int slot = 0; slot < 10; ++slot) Pasteboard::removePasteboardWithName(slotName(slot));
    first_->userDefaults()->removeObjectForKey("FreeUDID");
    for (size_t slot = 0; slot < c.slots.size(); ++slot) {
      if (!c.slots[slot].empty()) writeSlotID(static_cast<int>(slot), c.slots[slot]);
    }
    Result result = launch(*first_);
    EXPECT_EQ(result.value, c.expected);
    expectStatus(result, 0, "FreeUDID succesfully retrieved");
    EXPECT_EQ(localRecord(*first_)["FreeUDID_slot"].stringValue(), slotName(c.claimed));
    EXPECT_EQ(slotRecord(c.claimed).get("FreeUDID").stringValue(), c.expected);
  }
}

TEST_F(FreeUDIDTest, LocalValueOutranksTheSlotsAndReportsTheDiscrepancy) {
  // Two slots agree on A, but the local record holds C. Code 2 signals the disagreement, and C is
  // still returned.
  writeSlotID(0, kA);
  writeSlotID(1, kA);
  first_->userDefaults()->setObject(ns::Dictionary{{"FreeUDID", kC}, {"FreeUDID_appUID", "mine"}}, "FreeUDID");
  Result result = launch(*first_);
  EXPECT_EQ(result.value, kC);
  expectStatus(result, 2,
               "Found a discrepancy between stored FreeUDID (reliable) and redundant copies; one of the apps on the "
               "device is most likely corrupting the FreeUDID protocol");
  // It still leaves its copy in the first free slot.
  EXPECT_EQ(slotRecord(2).get("FreeUDID").stringValue(), kC);
}

TEST_F(FreeUDIDTest, SlotsThatAreNotRecordsCountAsEmpty) {
  struct Case {
    const char* name;
    ns::Value item;  // stored under "org.FreeUDID"
  };
  const Case cases[] = {
      {"bytes that are no archive", ns::dataFromString("garbage\x01\x02")},
      {"an archive of an array", *ns::KeyedArchiver::archivedDataWithRootObject(ns::Array{kB, kB})},
      {"an identifier that is a number", *ns::KeyedArchiver::archivedDataWithRootObject(ns::Dictionary{{"FreeUDID", 7}})},
      {"an identifier of the wrong form", *ns::KeyedArchiver::archivedDataWithRootObject(
                                              ns::Dictionary{{"FreeUDID", "ZZ" + kB.substr(2)}})},
      {"a text item", "hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    first_->userDefaults()->removeObjectForKey("FreeUDID");
    // Junk goes into slots 0 and 2 around a valid slot 1. setValue stores the raw item, not an
    // archive.
    for (int slot : {0, 2}) {
      auto board = Pasteboard::pasteboardWithName(slotName(slot), true);
      board->setPersistent(true);
      board->setValue(c.item, "org.FreeUDID");
    }
    writeSlotID(1, kA);
    Result result = launch(*first_);
    EXPECT_EQ(result.value, kA);
    // The unreadable slot 0 is the free one it claims.
    EXPECT_EQ(localRecord(*first_)["FreeUDID_slot"].stringValue(), slotName(0));
    EXPECT_EQ(slotRecord(0).get("FreeUDID").stringValue(), kA);
  }
}

TEST_F(FreeUDIDTest, LocalRecordOfTheWrongKindIsRebuilt) {
  writeSlotID(0, kA);
  // A local record that is not a dictionary is ignored, and a proper record is written in its
  // place.
  first_->userDefaults()->setObject("not a record", "FreeUDID");
  EXPECT_EQ(launch(*first_).value, kA);
  EXPECT_EQ(localRecord(*first_)["FreeUDID"].stringValue(), kA);
}

TEST_F(FreeUDIDTest, SecondCallAnswersFromTheCacheOfItsOwnName) {
  Result made = launch(*first_);
  writeSlotID(5, kB);
  first_->userDefaults()->removeObjectForKey("FreeUDID");
  // call() keeps the caches, so the record removal and the new slot 5 do not affect this answer.
  Result again = call(*first_);
  EXPECT_EQ(again.value, made.value);
  expectStatus(again, 0, "FreeUDID in cache from first call");

  // The analytics name has a cache of its own and computes once: from the defaults that now lack
  // the record, the slots give it the value the first call left in slot 0 (a tie with B, seen first).
  std::string analytics;
  ns::ErrorPtr status;
  first_->run([&] { analytics = VovEdavuFreeUDID::valueWithError(&status); });
  EXPECT_EQ(analytics, made.value);
  EXPECT_EQ(status->code(), 0);
  EXPECT_EQ(status->userInfo().get("description").stringValue(), "FreeUDID succesfully retrieved");
  // The second call on this name is answered from its own cache.
  first_->run([&] { analytics = VovEdavuFreeUDID::valueWithError(&status); });
  EXPECT_EQ(status->userInfo().get("description").stringValue(), "FreeUDID in cache from first call");
  // value() without a status pointer returns the same cached identifier.
  first_->run([&] { EXPECT_EQ(VovEdavuFreeUDID::value(), made.value); });
}

// Opting out is kept in the local record and in the application's own slot, so it holds whether
// or not the application's unique id is stored where the survey can match its slot.
class FreeUDIDOptOutTest : public FreeUDIDTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FreeUDIDOptOutTest, OptingOutGivesZerosAndOptingInTheStoredValue) {
  const bool storesAppUID = GetParam();
  ns::ScopedManualClock clock(1400000000);
  // Only when the id is stored in defaults is its text known ahead of time. Otherwise only the
  // start and end of the message are checked.
  if (storesAppUID) first_->userDefaults()->setObject("APP-1", "FreeUDID_appUID");
  const std::string value = launch(*first_).value;

  // The opt-out is stamped 100 seconds after creation, and that instant appears in the expected
  // date text.
  clock->set(1400000100);
  first_->run([] { FreeUDID::setOptOut(true); });
  Result out = launch(*first_);
  // An opted-out application gets forty zeros and status code 1.
  EXPECT_EQ(out.value, std::string(40, '0'));
  ASSERT_NE(out.status, nullptr);
  EXPECT_EQ(out.status->code(), 1);
  const std::string text = out.status->userInfo().get("description").stringValue();
  EXPECT_EQ(text.rfind("Application with unique id ", 0), 0u) << text;
  const std::string tail = " is opted-out from FreeUDID as of 2014-05-13 16:55:00 +0000";
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  if (storesAppUID) EXPECT_EQ(text, "Application with unique id APP-1" + tail);
  // Other applications still see the value itself.
  EXPECT_EQ(launch(*second_).value, value);

  first_->run([] { FreeUDID::setOptOut(false); });
  Result in = launch(*first_);
  EXPECT_EQ(in.value, value);
  expectStatus(in, 0, "FreeUDID succesfully retrieved");
  // Opting back in removes the opt-out stamp from the local record.
  EXPECT_TRUE(localRecord(*first_)["FreeUDID_optOutTS"].isNil());
}

// The test names get the suffix "Stored" for the true parameter and "MadePerCall" for false.
INSTANTIATE_TEST_SUITE_P(AppUID, FreeUDIDOptOutTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Stored" : "MadePerCall"; });

}  // namespace
