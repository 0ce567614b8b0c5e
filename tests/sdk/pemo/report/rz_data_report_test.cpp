// The usage report at a loopback report host, and the telemetry calls with the policy switch on
// and off.
#include <gtest/gtest.h>

#include "src/sdk/pemo/report/config_manager.h"
#include "src/sdk/pemo/report/rz_data_report.h"
#include "tests/sdk/pemo/report/report_fixture.h"

namespace {

using qmtest::LoopbackReply;
using qmtest::QueryPairs;
using qmtest::queryPairs;

// Fixture built on qmtest::KitReportTest. server_, clock_, telemetry_, pumpUntil and requestsTo
// are not declared here, so they come from that base. The constructor makes the loopback server
// answer every GET on the report path with "ok", so each report can finish.
class RZDataReportTest : public qmtest::KitReportTest {
 protected:
  // This is only the default reply. A test that registers another reply for the same method and
  // path replaces it, as the held and closed replies further down do.
  RZDataReportTest() { server_.reply("GET", kRZReportPath, LoopbackReply::text("ok")); }

  // The queries of every report the server received, once every exchange has ended.
  std::vector<QueryPairs> sentReports() {
    // Waits until no RezidarRequest is in flight, so every report the test started has reached the
    // server before requests() is read. Without the wait the list could come up short. If the wait
    // times out, the failure is recorded and the reports collected so far are still returned.
    EXPECT_TRUE(pumpUntil([] { return RezidarRequest::loadingCount() == 0; }));
    std::vector<QueryPairs> reports;
    for (const auto& request : server_.requests()) {
      // Only requests on the report path count, so any policy fetches made in the same test are
      // left out.
      if (request.path == kRZReportPath) reports.push_back(queryPairs(request.query));
    }
    return reports;
  }

  // Switches the telemetry off in the policy, as a saved settings file would.
  void policySwitchOff() {
    // Copies the whole config, edits the copy and writes it back through setConfig.
    ns::Dictionary config = ConfigManager::GetInstance()->config();
    config.set("DataReportEnable", false);
    // Stamping the config with the fake clock's current time makes the policy count as fresh. No
    // refresh is due until the clock moves on. The script-entry test relies on this when it
    // expects no server requests, and the native test advances 25 hours to make a refresh due.
    config.set("ConfigTimeStamp", clock_->now());
    ConfigManager::GetInstance()->setConfig(config);
  }
};

TEST_F(RZDataReportTest, ReportsCarryTheirQueryInOrder) {
  EXPECT_TRUE(RZDataReport::reportData(0, "10653", std::string("100"), std::nullopt));
  EXPECT_TRUE(RZDataReport::reportDataWithTime(0, "10784", std::string("100"), 2.9, std::string("ios.SDK.2.0")));
  EXPECT_TRUE(RZDataReport::reportBonuliData("10654", std::nullopt, std::nullopt));
  const auto reports = sentReports();
  ASSERT_EQ(reports.size(), 3u);
  // Reports can arrive in any order, so they are sorted by nValue before they are compared. As
  // strings, "10653" < "10654" < "10784".
  std::vector<QueryPairs> sorted = reports;
  std::sort(sorted.begin(), sorted.end(), [](const QueryPairs& a, const QueryPairs& b) {
    return qmtest::valueOf(a, "nValue") < qmtest::valueOf(b, "nValue");
  });
  // With no version given, qver is "ios.SDK.1.8"; the third report shows that a given version
  // replaces it. reportBonuliData without a value sends strValue as an empty string. elt appears
  // only for reportDataWithTime, where 2.9 seconds becomes "2".
  EXPECT_EQ(sorted[0], (QueryPairs{{"strValue", "100"}, {"nValue", "10653"}, {"qver", "ios.SDK.1.8"}, {"tag", "0"}}));
  EXPECT_EQ(sorted[1], (QueryPairs{{"strValue", ""}, {"nValue", "10654"}, {"qver", "ios.SDK.1.8"}, {"tag", "0"}}));
  EXPECT_EQ(sorted[2], (QueryPairs{{"strValue", "100"},
                                   {"nValue", "10784"},
                                   {"qver", "ios.SDK.2.0"},
                                   {"elt", "2"},
                                   {"tag", "0"}}));
  // Whichever report arrived first is checked for its method and the User-Agent it carried.
  const auto sent = server_.requests().at(0);
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.header("User-Agent"), "RederirIzidazo");
}

TEST_F(RZDataReportTest, ElapsedSecondsAreTruncated) {
  struct Case {
    double seconds;
    const char* elt;
  };
  // 0.99 gives "0", 2.9 gives "2" and -1.5 gives "-1", so values are truncated toward zero; a
  // floor would give "-2". 1700000000.5 shows that a large value is written as a whole number.
  const Case cases[] = {{0.99, "0"}, {2.9, "2"}, {1700000000.5, "1700000000"}, {-1.5, "-1"}};
  for (const Case& c : cases) {
    // The expected elt text doubles as the nValue suffix ("t0", "t2", ...). Each report can then
    // be matched to its case whatever order they arrive in.
    EXPECT_TRUE(RZDataReport::reportDataWithTime(0, std::string("t") + c.elt, std::nullopt, c.seconds, std::nullopt));
  }
  const auto reports = sentReports();
  ASSERT_EQ(reports.size(), std::size(cases));
  for (const Case& c : cases) {
    bool found = false;
    for (const auto& report : reports) {
      if (qmtest::valueOf(report, "nValue") == std::string("t") + c.elt) {
        EXPECT_EQ(qmtest::valueOf(report, "elt"), c.elt) << c.seconds;
        found = true;
      }
    }
    EXPECT_TRUE(found) << c.seconds;
  }
}

TEST_F(RZDataReportTest, OtherTypesAndActionsThatAreNoTextSendNothing) {
  // A report type other than 0 (1 here, 7 below) is still accepted, returning true, yet nothing is
  // sent.
  EXPECT_TRUE(RZDataReport::reportData(1, "10653", std::string("100"), std::nullopt));
  EXPECT_TRUE(RZDataReport::reportDataWithTime(7, "10784", std::string("100"), 1, std::nullopt));
  // An action that is not text returns false. That covers a number, an empty Value and a null.
  EXPECT_FALSE(RZDataReport::reportData(0, 10653, std::string("100"), std::nullopt));
  EXPECT_FALSE(RZDataReport::reportDataWithTime(0, ns::Value(), std::string("100"), 1, std::nullopt));
  EXPECT_FALSE(RZDataReport::reportBonuliData(ns::Value::null(), std::string("100"), std::nullopt));
  // The script variants called with no arguments return true and send nothing.
  EXPECT_TRUE(RZDataReport::js_reportData());
  EXPECT_TRUE(RZDataReport::js_reportDataWithTime());
  // Checked before sentReports pumps the loop: nothing is in flight, so a report starts within the
  // call or not at all.
  EXPECT_EQ(RezidarRequest::loadingCount(), 0u);  // a report starts at once or never
  EXPECT_EQ(sentReports().size(), 0u);
}

TEST_F(RZDataReportTest, AReportNobodyHoldsRunsToItsEnd) {
  // A held reply keeps the request open until releaseHeld.
  server_.reply("GET", kRZReportPath, LoopbackReply::held());
  // The test keeps no handle to the request it starts.
  EXPECT_TRUE(RZDataReport::reportData(0, "10653", std::string("100"), std::nullopt));
  ASSERT_TRUE(server_.waitForHeld(1));
  // One turn of the main loop, after which the report is still counted as loading even though
  // nothing in the test holds it.
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(RezidarRequest::loadingCount(), 1u);
  server_.releaseHeld();
  EXPECT_TRUE(pumpUntil([] { return RezidarRequest::loadingCount() == 0; }));
  // Losing the reply is nobody's concern either.
  server_.reply("GET", kRZReportPath, LoopbackReply::closed());
  EXPECT_TRUE(RZDataReport::reportData(0, "10654", std::string("100"), std::nullopt));
  EXPECT_TRUE(pumpUntil([] { return RezidarRequest::loadingCount() == 0; }));
  EXPECT_GE(server_.requestCount(), 2u);  // the transport may try a closed connection again
}

TEST_F(RZDataReportTest, ReportAndPolicyHostsAreConfiguration) {
  // Restores the default hosts, since another fixture points the open API at a loopback origin.
  // Report, policy and collector use plain http; only the open API uses https.
  RezidarHosts::resetForTesting();
  EXPECT_EQ(RezidarHosts::url(RezidarService::Report, kRZReportPath), "http://report.pemo.invalid/report/report");
  EXPECT_EQ(RezidarHosts::url(RezidarService::Policy, kRZPolicyPath),
            "http://policy.pemo.invalid/pemoconnectopen/openapi/policy_conf");
  EXPECT_EQ(RezidarHosts::openAPIURL("v3/x"), "https://openapi.pemo.invalid/v3/x");
  EXPECT_EQ(RezidarHosts::url(RezidarService::Collector, "/pemoconnectutil/sdk"),
            "http://collector.pemo.invalid/pemoconnectutil/sdk");
}

TEST_F(RZDataReportTest, StartingSetsThePeriodicStrategyAndTheKey) {
  // With key "100" the call sets a period of 1440 minutes, strategy 5 and channel "VOVeduror". It
  // sets the app key to "Iqc" followed by the key, and records one session event.
  RZDataReport::start4VOVeduror(std::string("100"));
  const auto config = DUD4EDConfig::getInstance();
  EXPECT_EQ(config->sendPeriodMinutes(), 1440u);
  EXPECT_EQ(config->reportStrategy(), 5);
  EXPECT_EQ(config->channel(), "VOVeduror");
  EXPECT_EQ(config->appkey(), "Iqc100");
  EXPECT_EQ(telemetry_.events(), (std::vector<std::string>{"session Iqc100"}));
  // Starting again keeps the session and changes the key.
  RZDataReport::rtaStart(std::string("Pemo25397024"));
  EXPECT_EQ(config->appkey(), "IqcPemo25397024");
  EXPECT_EQ(telemetry_.events(), (std::vector<std::string>{"session Iqc100"}));
}

TEST_F(RZDataReportTest, NativeEntryPointsFollowThePolicySwitch) {
  // Answers the policy fetch so the config manager's refresh can complete.
  server_.reply("GET", kRZPolicyPath, LoopbackReply::text("{\"ret\":0}"));
  // Precondition: the policy switch starts out on.
  ASSERT_TRUE(ConfigManager::GetInstance()->isDataReportEnable());
  RZDataReport::rtaStart(std::string("100"));
  RZDataReport::rtaReportApi(std::string("user/set_user_face"));
  RZDataReport::rtaSetAccount(std::string("12345"));
  EXPECT_EQ(telemetry_.events(),
            (std::vector<std::string>{"session Iqc100", "event requireApi [user/set_user_face]", "pemo 12345"}));
  EXPECT_EQ(requestsTo(kRZPolicyPath, 1).size(), 1u);

  // Clears the recorded events, turns the switch off and moves 25 hours past the stamped time, so
  // that a refresh is due.
  telemetry_.collector().clear();
  policySwitchOff();
  clock_->advance(25 * 3600);
  // A snapshot of the current policy request. A different object afterwards shows that a refresh
  // started even though every native event was dropped.
  const auto before = ConfigManager::GetInstance()->apiRequest()->request();
  RZDataReport::rtaStart(std::string("100"));
  RZDataReport::rtaReportApi(std::string("story"));
  RZDataReport::rtaSetAccount(std::string("12345"));
  EXPECT_EQ(telemetry_.events(), (std::vector<std::string>{}));
  // The policy is still refreshed when it is due.
  EXPECT_NE(ConfigManager::GetInstance()->apiRequest()->request(), before);
  EXPECT_EQ(requestsTo(kRZPolicyPath, 2).size(), 2u);
}

TEST_F(RZDataReportTest, ScriptEntryPointsForwardWhileThePolicySwitchIsOff) {
  policySwitchOff();
  // Every script entry point below still reaches the telemetry while the policy switch is off.
  RZDataReport::js_rtaStart(std::string("100"));
  RZDataReport::js_rtaReportApi(std::string("shareToPemo"), std::string("arg"));
  // A missing argument is recorded as an empty "[]".
  RZDataReport::js_rtaReportApi(std::string("noArgument"), std::nullopt);
  RZDataReport::js_rtaSetAccount(std::string("12345"));
  RZDataReport::js_trackCustomKVEvent(std::string("kv"), {{"a", "1"}});
  // The begin and end calls for "timed" produce a single recorded entry, the one carrying "du 1".
  RZDataReport::js_trackCustomBeginKVEvent(std::string("timed"), {{"b", "2"}});
  RZDataReport::js_trackCustomEndKVEvent(std::string("timed"), {{"b", "2"}});
  EXPECT_EQ(telemetry_.events(), (std::vector<std::string>{"session Iqc100", "event shareToPemo [arg]",
                                                           "event noArgument []", "pemo 12345", "kv kv {a=1}",
                                                           "kv timed {b=2} du 1"}));
  // Counts every request on the server: no report was sent and no policy fetch was made.
  EXPECT_EQ(server_.requestCount(), 0u);  // the switch was saved just now: no refresh due
}

TEST_F(RZDataReportTest, TheTelemetrysOwnSwitchStillHoldsEveryEntryPoint) {
  // Turns off the telemetry's own stat switch, which is separate from the policy switch, and then
  // blocks the script entry points too.
  RZDataReport::js_rtaSetEnable(false);
  EXPECT_FALSE(DUD4EDConfig::getInstance()->statEnable());
  RZDataReport::js_rtaStart(std::string("100"));
  RZDataReport::js_rtaReportApi(std::string("e"), std::string("a"));
  RZDataReport::js_rtaSetAccount(std::string("12345"));
  RZDataReport::js_trackCustomKVEvent(std::string("kv"), {});
  EXPECT_EQ(telemetry_.events(), (std::vector<std::string>{}));
  // The native setter turns the stat switch back on.
  RZDataReport::rtaSetEnable(true);
  RZDataReport::js_trackCustomKVEvent(std::string(""), {});  // an empty id is no key-value event
  RZDataReport::js_rtaReportApi(std::string(""), std::string("a"));  // but it is a custom event
  // The session entry now carries no key, and the custom event with an empty id shows two spaces
  // before "[a]".
  EXPECT_EQ(telemetry_.events(), (std::vector<std::string>{"session", "event  [a]"}));
}

}  // namespace
