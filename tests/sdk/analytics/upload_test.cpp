/*
 * Drives the kit against a fake analytics server and checks what one upload carries and when it is
 * sent. A start followed by activate() records a launch. Under the default policy that launch is
 * posted as a deflated form body whose JSON splits into a "header" of device and app facts and a
 * "body" keyed by record kind. Only an exact success reply counts as an acknowledgment; it removes
 * the sent records from memory and stamps "lastPostDate" and "lastPostInterval" in the defaults,
 * which the daily and interval policies later read. A stop writes unsent records to the job file,
 * and the next start loads that file, merges it into the batch and deletes it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/sdk/analytics/reporting_fixture.h"

namespace {

using analyticstest::ipv4;
using analyticstest::kStart;

// Adds nothing to ReportingTest; the tests below use its server_, clock, list and job-file
// helpers.
class UploadTest : public analyticstest::ReportingTest {};

TEST_F(UploadTest, FallbackGetsTheDeflatedBatchAndItsAcknowledgementRemovesIt) {
  VovEdavu::startWithAppkey("KEY");
  activate();

  auto uploads = server_.uploads();
  ASSERT_EQ(1u, uploads.size());
  const auto& request = uploads[0].request;
  // A launch under the default policy is posted at once, as the single upload shows, and its body
  // is form-encoded and deflated.
  EXPECT_EQ(std::optional<std::string>("application/x-www-form-urlencoded"), request.header("Content-Type"));
  EXPECT_EQ(std::optional<std::string>("deflate"), request.header("Content-encoding"));
  // The server's HTTP library takes the escapes out of header values.
  EXPECT_EQ(std::optional<std::string>("iOS/2.2.2.FreeUDID 秘密/1.1 iPhone6,1/7.0 " + VDANUtil::md5Value("KEY")),
            request.header("X-Dedov-Sdk"));

  // uploaded() gives the JSON the batch carried; if the header isn't a dictionary, the failure
  // message prints the raw content.
  ns::Value json = uploaded(uploads[0]);
  ASSERT_TRUE(json["header"].isDictionary()) << uploads[0].content.value_or("(no content)");
  // Comparing key sets catches both a missing and an extra field among the nineteen expected.
  std::set<std::string> keys;
  for (const auto& [key, value] : *json["header"].asDictionary()) keys.insert(key.stringValue());
  EXPECT_EQ((std::set<std::string>{"appkey", "channel", "sdk_type", "os", "os_version", "sdk_version", "app_version",
                                   "sv", "device_model", "mc", "device_id", "resolution", "access", "country",
                                   "timezone", "language", "package_name", "display_name", "idfv"}),
            keys);
  EXPECT_EQ(ns::Value("KEY"), json["header"]["appkey"]);
  EXPECT_EQ(ns::Value("App Store"), json["header"]["channel"]);
  // "8" is the fixture's zone, eight hours ahead of GMT, in whole hours.
  EXPECT_EQ(ns::Value("8"), json["header"]["timezone"]);
  EXPECT_EQ(ns::Value("WiFi"), json["header"]["access"]);
  const ns::Value& launches = json["body"]["launch"];
  ASSERT_EQ(1u, launches.count());
  // The session id digests the start's whole second, 1400000000, followed by the key.
  EXPECT_EQ(ns::Value(VDANUtil::md5Value("1400000000KEY")), launches.at(0)["session_id"]);
  // Only "launch" appears, because kinds with no records leave no empty array in the body.
  EXPECT_EQ(1u, json["body"].count());

  // After the acknowledgment the launch is gone, no job stays running, and the post is stamped
  // with the local day and the clock time kStart.
  EXPECT_TRUE(lists().launches.empty());
  EXPECT_FALSE(VovEdavu::hasDedovJobRunning());
  EXPECT_EQ("2014-05-14", defaults()->stringForKey("lastPostDate"));
  EXPECT_EQ(kStart, defaults()->doubleForKey("lastPostInterval"));
}

TEST_F(UploadTest, OnlyTheExactSuccessReplyAcknowledges) {
  // Only the first reply acknowledges: exactly one space after the colon and nothing around it. A
  // missing space, a leading space, a trailing newline and an empty reply all leave the launch in
  // memory.
  const struct {
    std::string reply;
    bool acknowledged;
  } cases[] = {
      {"{\"success\": \"ok\"}", true},
      {"{\"success\":\"ok\"}", false},
      {" {\"success\": \"ok\"}", false},
      {"{\"success\": \"ok\"}\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    relaunch();
    // Removes the job file so that the previous case's unacknowledged launch isn't loaded back and
    // counted again.
    std::filesystem::remove(VovEdavuInternal::jobFilePath());
    // Cleared so that a stamp seen below can only come from this case's acknowledgment.
    defaults()->removeObjectForKey("lastPostDate");
    server_.setLogReply(c.reply);
    // Clears the captured requests so that uploads() sees only this case's post.
    server_.server().clearRequests();
    VovEdavu::startWithAppkey("KEY");
    activate();
    EXPECT_EQ(1u, server_.uploads().size()) << c.reply;
    EXPECT_EQ(c.acknowledged ? 0u : 1u, lists().launches.size()) << c.reply;
    EXPECT_EQ(c.acknowledged, !defaults()->objectForKey("lastPostDate").isNil()) << c.reply;
    // Stops and drains the queue before the next relaunch, so that no work from this case runs
    // into the next one.
    app().resignActive();
    VovEdavu::waitUntilIdle();
  }
}

TEST_F(UploadTest, DecisionTableByJobAndPolicy) {
  // Policy given, job, whether it sends, once a launch has been recorded.
  const struct {
    // given is the raw value passed to setReportPolicy. On this OS version 7 maps to 2 (send at a
    // stop), 4 maps to 3 (first launch of a day) and 6 stays 6 (interval), as ReportPolicyMapping
    // in vov_edavu_test shows.
    int given;
    int job;
    bool sends;
  } cases[] = {
      {1, VovEdavu::kLaunchJob, true},  {1, VovEdavu::kTerminateJob, false}, {1, VovEdavu::kEventJob, false},
      {7, VovEdavu::kLaunchJob, false}, {7, VovEdavu::kTerminateJob, true},  {7, VovEdavu::kEventJob, false},
      {4, VovEdavu::kLaunchJob, true},  {4, VovEdavu::kTerminateJob, false}, {4, VovEdavu::kEventJob, false},
      {6, VovEdavu::kLaunchJob, true},  {6, VovEdavu::kTerminateJob, true},  {6, VovEdavu::kEventJob, true},
  };
  EXPECT_FALSE(VovEdavu::shouldCommitJob(VovEdavu::kLaunchJob));  // no launch yet
  // Policy 7 doesn't commit a launch job, so this activation posts nothing, and the daily and
  // interval rows find no earlier post to wait on.
  VovEdavu::startWithAppkey("KEY", 7, std::nullopt);
  activate();
  for (const auto& c : cases) {
    VovEdavu::setReportPolicy(c.given);
    EXPECT_EQ(c.sends, VovEdavu::shouldCommitJob(c.job)) << c.given << "/" << c.job;
  }
  // Without a usable interface nothing is sent.
  dev::NetworkInterfaces::setAddressesForTesting(std::vector<dev::InterfaceAddress>{ipv4("lo0", true)});
  EXPECT_FALSE(VovEdavu::shouldCommitJob(VovEdavu::kLaunchJob));
}

TEST_F(UploadTest, PolicySixWaitsStrictlyLongerThanTheInterval) {
  VovEdavu::startWithAppkey("KEY", 7, std::nullopt);
  activate();
  VovEdavu::setReportPolicy(6);
  EXPECT_TRUE(VovEdavu::shouldCommitJob(VovEdavu::kEventJob));  // never posted
  // Stamps a post at kStart with a 30-second interval, which lies inside the 10 to 86400 range
  // that setLogSendInterval keeps.
  defaults()->setDouble(kStart, "lastPostInterval");
  defaults()->setInteger(30, "dedov_report_interval");
  // Exactly 30 seconds later is not enough, because the elapsed time must be strictly greater than
  // the interval; 30.001 sends.
  clock_->set(kStart + 30);
  EXPECT_FALSE(VovEdavu::shouldCommitJob(VovEdavu::kEventJob));
  // logSendInterval() reads back the stored "dedov_report_interval".
  EXPECT_EQ(30, VovEdavu::logSendInterval());
  clock_->set(kStart + 30.001);
  EXPECT_TRUE(VovEdavu::shouldCommitJob(VovEdavu::kEventJob));
}

TEST_F(UploadTest, PolicyThreeSendsAtTheFirstLaunchOfADay) {
  VovEdavu::startWithAppkey("KEY", 4, std::nullopt);
  activate();
  ASSERT_EQ(1u, server_.uploads().size());  // nothing sent today yet
  resign();
  // kStart is 00:53:20 local time, so an hour later is still the same day.
  clock_->advance(3600);
  activate();
  EXPECT_EQ(1u, server_.uploads().size());  // the same day
  resign();
  // A full day after kStart falls on the next local day, so the first launch there sends again.
  clock_->set(kStart + 86400);
  activate();
  EXPECT_EQ(2u, server_.uploads().size());  // the next day
}

TEST_F(UploadTest, JobFileWrittenAtAStopIsGoneAfterTheNextLaunch) {
  // Without the server nothing is acknowledged, so the launch is still among the records that the
  // stop saves.
  useServer(false);
  VovEdavu::startWithAppkey("KEY");
  activate();
  VovEdavu::event("1350_home_secret_list");
  clock_->advance(20);
  resign();
  // The stop moves the launch, terminate and event into the job file and empties the event list in
  // memory.
  ASSERT_TRUE(jobFileExists());
  ns::Value saved = jobFile();
  EXPECT_EQ(1u, saved["body"]["launch"].count());
  EXPECT_EQ(1u, saved["body"]["terminate"].count());
  EXPECT_EQ(1u, saved["body"]["event"].count());
  EXPECT_TRUE(lists().events.empty());

  // After the relaunch the saved records are loaded back and the new launch joins the old one. The
  // single upload therefore carries two launches, and its acknowledgment deletes the file.
  relaunch();
  clock_->advance(100);
  VovEdavu::startWithAppkey("KEY");
  activate();
  EXPECT_FALSE(jobFileExists());
  auto uploads = server_.uploads();
  ASSERT_EQ(1u, uploads.size());
  ns::Value json = uploaded(uploads[0]);
  EXPECT_EQ(2u, json["body"]["launch"].count());
  EXPECT_EQ(1u, json["body"]["terminate"].count());
  EXPECT_EQ(1u, json["body"]["event"].count());
  EXPECT_TRUE(lists().launches.empty());
}

TEST_F(UploadTest, SaveDuringAnUploadKeepsOnlyWhatWasNotAcknowledged) {
  // The held reply keeps the upload open until releaseHeld(), so the stop below happens while a
  // post is in flight.
  auto held = qmtest::LoopbackReply::text("{\"success\": \"ok\"}");
  held.hold = true;
  server_.server().reply("POST", qmtest::FakeAnalyticsServer::kLogPath, held);
  VovEdavu::startWithAppkey("KEY");
  app().becomeActive();
  // Succeeds once the post has reached the server and its reply is being held.
  ASSERT_TRUE(server_.server().waitForHeld(1));
  // The stop's save waits behind the upload under way.
  VovEdavu::event("1400_view_secret_detail");
  app().resignActive();
  server_.server().releaseHeld();
  VovEdavu::waitUntilIdle();
  // The launch was acknowledged before the save ran, so only the event and the stop's terminate
  // are written.
  ns::Value saved = jobFile();
  EXPECT_EQ(0u, saved["body"]["launch"].count());
  EXPECT_EQ(1u, saved["body"]["event"].count());
  EXPECT_EQ(1u, saved["body"]["terminate"].count());
}

TEST_F(UploadTest, AJobWithoutRecordsLetsTheNextStart) {
  // A job begun with no records posts nothing and leaves hasDedovJobRunning() false.
  VovEdavu::sharedInternal()->beginPerformJob();
  EXPECT_FALSE(VovEdavu::hasDedovJobRunning());
  EXPECT_EQ(0u, server_.uploads().size());
}

TEST_F(UploadTest, PolicyTwoDropsAFailedBatchFromMemoryButNotFromTheFile) {
  // Given 7 maps to policy 2, which sends at the stop. With no server to acknowledge, the lists
  // are still emptied, while the event stays in the job file.
  useServer(false);
  VovEdavu::startWithAppkey("KEY", 7, std::nullopt);
  activate();
  VovEdavu::event("e");
  resign();
  auto l = lists();
  EXPECT_TRUE(l.launches.empty());
  EXPECT_TRUE(l.events.empty());
  EXPECT_TRUE(l.terminates.empty());
  EXPECT_EQ(1u, jobFile()["body"]["event"].count());
}

TEST_F(UploadTest, CrashRecordsLoadOnlyUnderTheVersionTheyWereSavedWith) {
  // Error records load only when the saved "VDAppVersion" matches the running version, where
  // "1.1B" matches "1.1b". A different version, or no saved version, keeps them out.
  const struct {
    std::string saved;
    std::string running;
    bool loaded;
  } cases[] = {{"1.1", "1.1", true}, {"1.1B", "1.1b", true}, {"1.1", "1.2", false}, {"", "1.1", false}};
  for (const auto& c : cases) {
    relaunch();
    setBundleVersion(c.running);
    // Writes a job file by hand with one error and one event under "body", the same shape
    // jobFile() reads in the tests above.
    ns::Dictionary body{{"error", ns::Array{ns::Dictionary{{"context", "boom"}}}},
                        {"event", ns::Array{ns::Dictionary{{"tag", "e"}}}}};
    ASSERT_TRUE(ns::writePropertyListToFile(ns::Dictionary{{"body", body}}, VovEdavuInternal::jobFilePath()));
    if (c.saved.empty()) {
      defaults()->removeObjectForKey("VDAppVersion");
    } else {
      defaults()->setObject(c.saved, "VDAppVersion");
    }
    // Calls the loader directly. Events load whatever the version, and the file is deleted in
    // every case.
    VovEdavuInternal::loadJobFromFileAndInstance();
    auto l = lists();
    EXPECT_EQ(c.loaded ? 1u : 0u, l.errors.size()) << c.saved << " " << c.running;
    EXPECT_EQ(1u, l.events.size());
    // The version stays for a later launch of the crashed version, unless its records were taken.
    EXPECT_EQ(!c.loaded && !c.saved.empty(), !defaults()->objectForKey("VDAppVersion").isNil());
    EXPECT_FALSE(jobFileExists());
  }
}

TEST_F(UploadTest, EqualRecordsAreAllRemovedWhenOneIsAcknowledged) {
  // Policy 6 with no earlier post would send any job, but before the first launch nothing is
  // committed, so both events wait in memory.
  VovEdavu::startWithAppkey("KEY", 6, std::nullopt);
  // Two identical events (same second, same id) before any launch: neither is sent yet.
  VovEdavu::event("dup");
  VovEdavu::event("dup");
  // Made in the same second with the same id, the two dictionaries are equal.
  ASSERT_EQ(2u, lists().events.size());
  activate();
  ASSERT_EQ(1u, server_.uploads().size());
  EXPECT_EQ(2u, uploaded(server_.uploads()[0])["body"]["event"].count());
  // Both equal entries are removed after the one acknowledged batch.
  EXPECT_TRUE(lists().events.empty());
}

}  // namespace
