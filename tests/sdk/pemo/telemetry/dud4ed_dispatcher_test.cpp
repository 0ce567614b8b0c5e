// The upload as the collector sees it, and the online configuration its replies carry.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "src/sdk/pemo/telemetry/dud4ed_dispatcher.h"
#include "tests/sdk/pemo/telemetry/telemetry_fixture.h"

namespace {

using qmtest::TelemetryTest;

// Adds a helper that sends one event string through the dispatcher and waits for its reply.
class DUD4EDDispatcherTest : public TelemetryTest {
 protected:
  // Sends one JSON string of n characters (body: 4 + n bytes); the upload's outcome.
  std::optional<bool> sendText(size_t n) {
    // If the value is still -1 after the queue has drained, the callback never ran, and nullopt is
    // returned.
    std::atomic<int> outcome{-1};
    // The string is quoted JSON and the list is sent inside brackets, so n characters give 2
    // quotes, 2 brackets and n more bytes.
    DUD4EDDispatcher::getInstance().send({"\"" + std::string(n, 'x') + "\""},
                                         [&](bool ok) { outcome = ok ? 1 : 0; });
    DUD4EDDispatcher::getInstance().queue()->sync([] {});
    if (outcome < 0) return std::nullopt;
    return outcome == 1;
  }
};

TEST_F(DUD4EDDispatcherTest, BodiesFrom256BytesOnAreCompressedBehindTheirLength) {
  // 251 characters give a 255-byte body, sent with RC4 only; 252 characters give 256 bytes, which
  // are gzipped and prefixed with their length.
  EXPECT_EQ(sendText(251), true);
  EXPECT_EQ(sendText(252), true);
  EXPECT_EQ(collector_.faults(), std::vector<std::string>{});
  const auto uploads = collector_.uploads();
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0].encoding, "rc4");
  EXPECT_EQ(uploads[0].deciphered.size(), 255u);
  EXPECT_EQ(uploads[0].body, "[\"" + std::string(251, 'x') + "\"]");
  EXPECT_EQ(uploads[1].encoding, "rc4,gzip");
  ASSERT_GT(uploads[1].deciphered.size(), 4u);
  // The prefix 00 00 01 00 is 256 in big-endian order, the length of the body before compression.
  EXPECT_EQ(std::vector<uint8_t>(uploads[1].deciphered.begin(), uploads[1].deciphered.begin() + 4),
            (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x00}));
  EXPECT_EQ(uploads[1].body, "[\"" + std::string(252, 'x') + "\"]");
}

TEST_F(DUD4EDDispatcherTest, AnEmptyListGoesNowhereAndABadStatusFails) {
  bool called = false;
  // An empty list is never sent, and its callback never runs.
  DUD4EDDispatcher::getInstance().send({}, [&](bool) { called = true; });
  DUD4EDDispatcher::getInstance().queue()->sync([] {});
  EXPECT_FALSE(called);
  EXPECT_TRUE(collector_.uploads().empty());

  collector_.setReply(500);
  EXPECT_EQ(sendText(3), false);
  // Only the status decides success: a 200 whose body is not JSON, or is empty, still counts as
  // sent.
  collector_.setReply(200, "not json at all");
  EXPECT_EQ(sendText(3), true);
  collector_.setReply(200, "");
  EXPECT_EQ(sendText(3), true);
}

TEST_F(DUD4EDDispatcherTest, AnEncipheredReplySetsTheStrategyOnceAndIsStored) {
  // In the reply, part 1 carries content c, version v and checksum m; rs inside the content sets
  // the report strategy.
  const std::string reply = R"({"cfg":{"1":{"c":{"rs":2},"v":1,"m":"x"}}})";
  collector_.setReply(200, reply, "RC4");
  EXPECT_EQ(sendText(3), true);
  EXPECT_EQ(DUD4EDConfig::getInstance()->reportStrategy(), 2);
  const auto stored = rows("select type, content, md5sum, version from config");
  ASSERT_EQ(stored.size(), 1u);
  // The stored row holds the type, the content written back as JSON, the checksum and the version.
  EXPECT_EQ(stored[0], (std::vector<std::optional<std::string>>{"1", R"({"rs":2})", "x", "1"}));

  // The same version again is neither applied nor stored.
  DUD4EDConfig::getInstance()->setReportStrategy(5);
  // Version 1 arrives again, so rs 4 and checksum y are ignored.
  collector_.setReply(200, R"({"cfg":{"1":{"c":{"rs":4},"v":1,"m":"y"}}})", "RC4");
  EXPECT_EQ(sendText(3), true);
  EXPECT_EQ(DUD4EDConfig::getInstance()->reportStrategy(), 5);
  EXPECT_EQ(rows("select md5sum from config")[0][0], "x");

  // A stored configuration is applied again when the module sets up afresh.
  DUD4EDConfig::resetForTesting();
  DUD4EDAgent::getInstance()->resetForTesting();
  EXPECT_EQ(DUD4EDConfig::getInstance()->reportStrategy(), 2);
}

TEST_F(DUD4EDDispatcherTest, OnlineConfigurationsThatSwitchTheModuleOrDoNothing) {
  struct Case {
    const char* content;
    bool enabled;
    int32_t strategy;
  };
  // __HIBERNATE__ is compared with 0.5.5: an equal or higher value turns the module off and a
  // lower one leaves it on; rs 0 and the string "2" are ignored and 3 stays, while 6 is applied.
  const std::vector<Case> cases{
      {R"({"__HIBERNATE__":"0.5.5"})", false, 3}, {R"({"__HIBERNATE__":"1.0"})", false, 3},
      {R"({"__HIBERNATE__":"0.5"})", true, 3},    {R"({"rs":0})", true, 3},
      {R"({"rs":"2"})", true, 3},                 {R"({"rs":6})", true, 6},
  };
  // Each case gets a fresh version number, so no case is ignored as a repeat of the one before.
  uint32_t version = 1;
  for (const Case& c : cases) {
    DUD4EDConfig::resetForTesting();
    auto holder = DUD4EDDataConfigHolder::getInstance();
    ASSERT_TRUE(holder);
    const ns::Value content = JSONCodecDeserializing::objectFromJSONString(c.content);
    holder->updateOnlineConfig(ns::Dictionary{
        {"cfg", ns::Dictionary{{"1", ns::Dictionary{{"c", content}, {"v", version++}, {"m", "m"}}}}}});
    EXPECT_EQ(DUD4EDConfig::getInstance()->statEnable(), c.enabled) << c.content;
    EXPECT_EQ(DUD4EDConfig::getInstance()->reportStrategy(), c.strategy) << c.content;
  }
}

TEST_F(DUD4EDDispatcherTest, ConfigurationsThatDoNotDecodeChangeNothing) {
  auto holder = DUD4EDDataConfigHolder::getInstance();
  ASSERT_TRUE(holder);
  const ns::Dictionary content{{"rs", 2}};
  // Each part has one field missing or of the wrong type: a string version, no checksum, or
  // content that is not a dictionary; none of them is applied or stored.
  for (const ns::Dictionary& part : std::vector<ns::Dictionary>{
           {{"c", content}, {"v", "1"}, {"m", "x"}},
           {{"c", content}, {"v", 1}},
           {{"c", "text"}, {"v", 1}, {"m", "x"}},
       }) {
    holder->updateOnlineConfig(ns::Dictionary{{"cfg", ns::Dictionary{{"1", part}}}});
  }
  // A cfg that is not a dictionary is ignored as well.
  holder->updateOnlineConfig(ns::Dictionary{{"cfg", "none"}});
  EXPECT_EQ(DUD4EDConfig::getInstance()->reportStrategy(), 3);
  EXPECT_FALSE(holder->getConfig(1));

  // The application part becomes the custom properties.
  holder->updateOnlineConfig(ns::Dictionary{
      {"cfg", ns::Dictionary{{"2", ns::Dictionary{{"c", ns::Dictionary{{"color", "red"}}}, {"v", 3}, {"m", "z"}}}}}});
  // Keys from part 2's content are read back as custom properties; a missing key gives the
  // caller's default.
  EXPECT_EQ(DUD4EDConfig::getInstance()->getCustomProperty("color", "blue"), ns::Value("red"));
  EXPECT_EQ(DUD4EDConfig::getInstance()->getCustomProperty("size", 5), ns::Value(5));
  ns::Dictionary event;
  // encode writes cfg with the version of each part it holds; part 1 stays empty because nothing
  // was taken for it.
  holder->encode(event);
  EXPECT_EQ(event.get("cfg"), ns::Value(ns::Dictionary{{"1", ns::Dictionary{}}, {"2", ns::Dictionary{{"v", 3u}}}}));
}

}  // namespace
