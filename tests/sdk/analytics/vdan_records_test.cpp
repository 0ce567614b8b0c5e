/*
 * Checks the dictionaries that the record classes build for upload: which keys each kind writes,
 * and which it leaves out when they are unset. Text over a byte limit is cut at whole UTF-8
 * characters, with a logged warning. The fixture pins the clock at 1400000000.25 and starts the
 * kit with "KEY", so date, time, ts and the current session id are fixed for every record.
 * Key-value records keep at most ten attributes, and du is the number of milliseconds since a
 * record was made.
 */
#include "src/sdk/analytics/vdan_records.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/log.h"
#include "src/sdk/analytics/vdan_util.h"
#include "tests/sdk/analytics/analytics_fixture.h"

namespace {

class VDANRecordsTest : public analyticstest::AnalyticsTest {
 protected:
  // The clock is set before the start so that the session id is built from second 1400000000; the
  // quarter second only shows in ts.
  VDANRecordsTest() {
    clock_->set(1400000000.25);  // 2014-05-14 00:53:20 in the fixture's zone
    VovEdavu::startWithAppkey("KEY");
  }
  const std::string sessionId_ = VDANUtil::md5Value("1400000000KEY");
};

// Joins times copies of piece; zero or fewer gives an empty string.
std::string repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST_F(VDANRecordsTest, EventDictionaryCarriesTheSessionAndOnlyWhatIsSet) {
  VDANEvent event;
  // setEvent_id fills "tag", and "acc" is written only because it was set.
  event.setEvent_id("1100_click_reg_btn");
  event.setLabel("1100_click_reg_btn");
  event.setAcc(1);
  EXPECT_EQ("event", event.type());
  EXPECT_EQ((ns::Dictionary{{"date", "2014-05-14"},
                            {"time", "00:53:20"},
                            {"label", "1100_click_reg_btn"},
                            {"ts", 1400000000.25},
                            {"tag", "1100_click_reg_btn"},
                            {"acc", 1},
                            {"session_id", sessionId_}}),
            event.attributes());

  // No label, no count, no duration: none of those keys; values and du when set.
  VDANEvent bare;
  bare.setEvent_id("e");
  // An event carries the kit's current session id, not the one set on it.
  bare.setSession_id("stale");
  auto attributes = bare.attributes();
  EXPECT_FALSE(attributes.contains("label"));
  EXPECT_FALSE(attributes.contains("acc"));
  EXPECT_FALSE(attributes.contains("du"));
  EXPECT_FALSE(attributes.contains("values"));
  EXPECT_EQ(ns::Value(sessionId_), attributes.get("session_id"));
  bare.setDu(1500);
  bare.setValues(ns::Dictionary{{"k", "v"}});
  EXPECT_EQ(ns::Value(1500), bare.attributes().get("du"));
  EXPECT_EQ(ns::Value(ns::Dictionary{{"k", "v"}}), bare.attributes().get("values"));
}

TEST_F(VDANRecordsTest, LongLabelsAreCutToWholeCharactersWithAWarning) {
  // 257 bytes are cut to 256 with a warning, and exactly 256 are kept without one. 100 three-byte
  // characters (300 bytes) are cut to 85 characters, 255 bytes, since 86 would need 258. The
  // warning quotes the label as it was before the cut.
  const struct {
    std::string label;
    std::string stored;
    bool warned;
  } cases[] = {
      {std::string(257, 'a'), std::string(256, 'a'), true},
      {std::string(256, 'a'), std::string(256, 'a'), false},
      {repeat("秘", 100), repeat("秘", 85), true},
  };
  for (const auto& c : cases) {
    ns::LogCapture log;
    VDANEvent event;
    event.setLabel(c.label);
    EXPECT_EQ(c.stored, event.label());
    EXPECT_EQ(c.warned, log.contains("(Warning) Dedov event label (" + c.label + ") max bytes length > 256"));
  }
}

TEST_F(VDANRecordsTest, TerminateCarriesLocationOnlyWhenBothCoordinatesAreSet) {
  VDANTerminate terminate;
  EXPECT_EQ("terminate", terminate.type());
  terminate.setDuration(42);
  // A latitude of zero counts as unset, so no lat, lng or gps_time appear. A terminate also writes
  // no session id until one is set on it.
  terminate.setLatitude(0);
  terminate.setLongitude(116.4);
  auto plain = terminate.attributes();
  EXPECT_EQ((ns::Dictionary{{"date", "2014-05-14"}, {"time", "00:53:20"}, {"duration", 42.0}}), plain);

  terminate.setLatitude(39.9);
  terminate.setGps_time(1400000000250);
  // pageViews() gives the list itself, so the pushed entry shows up under "activities".
  terminate.pageViews().push_back(ns::Array{"home", 12});
  terminate.setSession_id("S");
  EXPECT_EQ((ns::Dictionary{{"date", "2014-05-14"},
                            {"time", "00:53:20"},
                            {"session_id", "S"},
                            {"duration", 42.0},
                            {"activities", ns::Array{ns::Value(ns::Array{"home", 12})}},
                            {"lat", 39.9},
                            {"lng", 116.4},
                            {"gps_time", int64_t{1400000000250}}}),
            terminate.attributes());
}

TEST_F(VDANRecordsTest, ErrorAndLaunchDictionaries) {
  VDANError error;
  // The context is stored exactly as given; an error also adds message_type and the current
  // session.
  error.setContext("reason\n(null)\n()");
  EXPECT_EQ((ns::Dictionary{{"date", "2014-05-14"},
                            {"time", "00:53:20"},
                            {"message_type", "error"},
                            {"context", "reason\n(null)\n()"},
                            {"session_id", sessionId_}}),
            error.attributes());
  VDANLaunch launch;
  EXPECT_EQ("launch", launch.type());
  // A launch built alone has only date and time and carries no session id of its own.
  EXPECT_EQ((ns::Dictionary{{"date", "2014-05-14"}, {"time", "00:53:20"}}), launch.attributes());
}

TEST_F(VDANRecordsTest, KeyValueEventTakesTenAttributesCutToTheirLimits) {
  ns::Dictionary twelve;
  for (int i = 0; i < 12; ++i) twelve.set("k" + std::to_string(i), "v" + std::to_string(i));
  // Twelve attributes go in and ten are kept, which with id and ts makes twelve keys. k9 is kept,
  // k10 is dropped, and the primary key is not written.
  VDANEkv record("share", "pk", twelve);
  auto attributes = record.attributes();
  EXPECT_EQ(12u, attributes.size());  // id, ts and ten attributes
  EXPECT_EQ(ns::Value("v9"), attributes.get("k9"));
  EXPECT_FALSE(attributes.contains("k10"));
  EXPECT_FALSE(attributes.contains("du"));
  EXPECT_FALSE(attributes.contains("pk"));

  ns::LogCapture log;
  // Logging is switched on so that the warning reaches the capture.
  VovEdavu::setLogEnabled(true);
  // The 130-byte key is cut to 128 bytes and the 270-byte value to 85 characters (255 bytes). The
  // number 3 passes unchanged, and the "id" attribute replaces the record's own id.
  VDANEkv cut("share",
              std::nullopt,
              ns::Dictionary{{std::string(130, 'k'), repeat("秘", 90)}, {"count", 3}, {"id", "mine"}});
  cut.setDu(250);
  EXPECT_EQ((ns::Dictionary{{"id", "mine"},
                            {"ts", 1400000000.25},
                            {std::string(128, 'k'), repeat("秘", 85)},
                            {"count", 3},
                            {"du", 250}}),
            cut.attributes());
  EXPECT_TRUE(log.contains("(Warning) Dedov event's keys and values must be string ,key's max length 64 and value's "
                           "max length 256"));
}

TEST_F(VDANRecordsTest, DurationIsTheMillisecondsSinceTheRecordWasMade) {
  VDANEvent event;
  VDANEkv record("id", std::nullopt, ns::Dictionary{{"a", "b"}});
  // 2.5 seconds after both records were made, updateDu() gives 2500 milliseconds.
  clock_->advance(2.5);
  event.updateDu();
  record.updateDu();
  EXPECT_EQ(2500, event.du());
  EXPECT_EQ(2500, record.du());
}

}  // namespace
