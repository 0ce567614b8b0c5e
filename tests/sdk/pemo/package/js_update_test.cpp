/*
 * Drives the script-package update manager against a local package server and a manually advanced
 * clock, covering the update check, download, signature check, installation into the final folder,
 * the stored defaults and the check timer. Each test builds a fresh fixture that points the
 * manager at this server, which by default serves a signed zip of kScripts announcing version 1234
 * and frequency 60. Tests change what the server answers with offer() or setOffer/setZip and then
 * call update, asserting right after it returns. Timer-driven runs are awaited in real time with
 * waitForChecks. The hostile-package cases compare a snapshot of the whole home tree taken before
 * and after each run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/foundation/clock.h"
#include "src/sdk/pemo/package/js_update_manager.h"
#include "src/sdk/pemo/package/zip_archiver.h"
#include "tests/sdk/pemo/package/package_fixture.h"
#include "tests/support/package_server.h"

namespace {

using pemotest::readFile;
using pemotest::writeFile;
namespace fs = std::filesystem;

// Served by default. The installed order checked later is init.js, a.js, rezidar.js, so that order
// comes from the manager and not from this list.
const pemotest::Files kScripts{{"init.js", "var init;"}, {"rezidar.js", "var rezidar;"}, {"a.js", "var a;"}};

class JsUpdateTest : public pemotest::PackageTest {
 protected:
  JsUpdateTest() {
    // The host setting is not tied to one manager, so it is cleared again in the destructor;
    // otherwise a later test would keep reaching this fixture's server after it is gone.
    JsUpdateManager::setPackageServerHost(server_.host());
    // Every download gets this zip unless a test replaces it, and its configuration is why later
    // tests expect 1234 and 60 in the defaults.
    server_.setZip(package(kScripts, R"({"version": 1234, "frequency": 60})"));
  }
  ~JsUpdateTest() override {
    // Runs before any member is destroyed, so no timer-driven check can start while server_ and
    // clock_ are being torn down.
    manager_->stopTimer();
    JsUpdateManager::setPackageServerHost("");
  }

  std::shared_ptr<ns::UserDefaults> defaults() { return ns::UserDefaults::standardUserDefaults(); }
  std::string installed(const std::string& file) { return readFile(manager_->jsFinalFolderPath() + "/" + file); }

  // The first test shows that type 0 or no type at all (nullopt) means no download, while type 1
  // leads to one. A zipStatus other than 200 makes the download itself fail.
  void offer(std::optional<int> type, std::string version = "1234", int zipStatus = 200) {
    qmtest::PackageServer::Offer o;
    o.type = type;
    o.version = std::move(version);
    o.zipStatus = zipStatus;
    server_.setOffer(o);
  }

  // Waits (real time) until the server has seen count checks and the run they started has ended.
  bool waitForChecks(size_t count) {
    // A request reaching the server does not mean the run it belongs to has finished. The loop
    // below polls for up to 1000 × 5 ms = 5 s until the query is recorded and the manager is idle.
    if (!server_.server().waitForRequests(count, 10)) return false;
    for (int i = 0; i < 1000 && (server_.checkQueries().size() < count || manager_->isWorking()); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return server_.checkQueries().size() >= count && !manager_->isWorking();
  }

  // The names directly in the caches folder of the package.
  std::vector<std::string> cachesEntries() {
    // Sorted because directory iteration order is unspecified, and the tests compare against fixed
    // sorted lists.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(manager_->libCachesFolderPath())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Declared first, so it is constructed before the server and the manager and destroyed after
  // them. Time moves only through advance, which is why a stamp can be compared for exact equality
  // with nowSeconds.
  ns::ScopedManualClock clock_;
  qmtest::PackageServer server_;
  // A new manager for each test, held by shared_ptr as the manager type is used here.
  std::shared_ptr<JsUpdateManager> manager_ = std::make_shared<JsUpdateManager>();
};

TEST_F(JsUpdateTest, FirstCheckAsksForVersionOneOfTheBusiness) {
  offer(0);
  manager_->update("107");
  ASSERT_EQ(server_.checkQueries().size(), 1u);
  // With nothing installed, the query carries hver=1.
  EXPECT_EQ(server_.checkQueries()[0], "uin=0&qver=2.2&pf=2&hver=1&biz=107");
  EXPECT_EQ(server_.zipRequestCount(), 0u);

  // A reply with no type.
  offer(std::nullopt);
  manager_->update("107");
  EXPECT_EQ(server_.zipRequestCount(), 0u) << "no type, no download";
  EXPECT_FALSE(manager_->versionController()->isUpdated());
}

TEST_F(JsUpdateTest, AnOfferedPackageIsDownloadedVerifiedAndInstalled) {
  // What a run cut short by the end of the process leaves, and where older versions unpacked.
  writeFile(manager_->libCachesFolderPath() + "/.unpack-Left01/js/init.js", "var left;");
  // The old unpack location and an interrupted staging folder must both be gone after a successful
  // install.
  writeFile(manager_->libCachesFolderPath() + "/js/init.js", "var older;");
  offer(1, "1234");
  manager_->update("107");
  EXPECT_EQ(manager_->zipVersion(), "1234");
  EXPECT_EQ(defaults()->stringForKey("latest_js_version"), "1234");
  EXPECT_TRUE(defaults()->boolForKey("is_js_updated"));
  EXPECT_EQ(defaults()->integerForKey("update_frequency"), 60);
  // Equal because the manual clock has not moved since update stamped the time.
  EXPECT_EQ(defaults()->objectForKey("last_update_time"), ns::Value(ns::Date{ns::Clock::nowSeconds()}));
  EXPECT_EQ(installed("rezidar.js"), "var rezidar;");
  EXPECT_EQ(readFile(manager_->libCachesFolderPath() + "/config.json"), R"({"version": 1234, "frequency": 60})");
  EXPECT_EQ(cachesEntries(), (std::vector<std::string>{"config.json", "finaljs"})) << "no staging folder left";

  offer(0);
  manager_->update("107");
  // Once a package is installed, the check reports its version in place of 1.
  EXPECT_EQ(server_.checkQueries().back(), "uin=0&qver=2.2&pf=2&hver=1234&biz=107");

  auto info = manager_->versionController()->getJsInfo();
  ASSERT_TRUE(info);
  const std::string folder = manager_->jsFinalFolderPath();
  // init.js comes first and rezidar.js last, whatever the order of the served scripts.
  EXPECT_EQ(info->files(), (std::vector<std::string>{folder + "/init.js", folder + "/a.js", folder + "/rezidar.js"}));
}

// What a failed run leaves: the installed package, its defaults and the time of the last download.
TEST_F(JsUpdateTest, AFailedRunKeepsTheInstalledPackage) {
  offer(1, "1234");
  manager_->update("107");
  ASSERT_EQ(defaults()->stringForKey("latest_js_version"), "1234");
  const ns::Value stamped = defaults()->objectForKey("last_update_time");
  // One hour later, so any run that wrote a new stamp would produce a value different from
  // stamped.
  clock_->advance(3600);

  struct Case {
    const char* name;
    qmtest::PackageServer::Offer offer;
    std::string zip;
  };
  qmtest::PackageServer::Offer tampered, truncated, missing, refused;
  // Every case announces 1300, so an install would show up as a changed latest_js_version.
  tampered.version = truncated.version = missing.version = refused.version = "1300";
  tampered.tamperZip = true;
  truncated.truncateZip = true;
  missing.zipStatus = 404;
  refused.checkStatus = 500;
  // Signs the folder and then edits init.js, so the manifest no longer matches the packed file.
  const std::string changedAfterSigning = [&] {
    const std::string source = home_.path() + "/changed";
    writeFile(source + "/config.json", R"({"version": 1300})");
    writeFile(source + "/js/init.js", "var changed;");
    std::string error;
    EXPECT_TRUE(pemo_tool::signFolder(keys().privateKeyPem, source + "/js", &error)) << error;
    writeFile(source + "/js/init.js", "var Changed;");
    EXPECT_TRUE(ZipArchiver::createZipFileAtPath(source + ".zip", source));
    return readFile(source + ".zip");
  }();
  // Signed correctly; only the fault in each case should stop it from being installed.
  const std::string newer = package({{"init.js", "var newer;"}}, R"({"version": 1300})");
  for (const auto& c : std::vector<Case>{{"tampered zip", tampered, newer},
                                         {"truncated zip", truncated, newer},
                                         {"download answers 404", missing, newer},
                                         {"check answers 500", refused, newer},
                                         {"file changed after signing", {}, changedAfterSigning}}) {
    SCOPED_TRACE(c.name);
    // The last case uses a default offer, so its download succeeds and only verification can
    // reject it.
    server_.setOffer(c.offer);
    server_.setZip(c.zip);
    manager_->update("107");
    EXPECT_EQ(defaults()->stringForKey("latest_js_version"), "1234");
    EXPECT_EQ(defaults()->objectForKey("last_update_time"), stamped);
    EXPECT_EQ(installed("init.js"), "var init;");
    EXPECT_EQ(cachesEntries(), (std::vector<std::string>{"config.json", "finaljs"}));
  }
}

// The bytes of a zip holding the entries as named, in order.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& path) {
  // Entries keep exactly the names given, including names with "..", which the folder-based signer
  // would not produce.
  ZipArchiver writer(path);
  EXPECT_TRUE(writer.open());
  for (const auto& [name, content] : entries) EXPECT_TRUE(writer.writeData(ns::dataFromString(content), name));
  writer.close();
  return readFile(path);
}

// Packages from a hostile server: nothing of them may reach the installed package, its
// configuration, the defaults or anywhere else in the home, and no staging folder may stay.
TEST_F(JsUpdateTest, AnUnverifiedPackageChangesNothingOutsideItsStagingFolder) {
  // A genuine install first, so that every hostile case has a baseline to compare against.
  offer(1, "1234");
  manager_->update("107");
  ASSERT_EQ(installed("init.js"), "var init;");
  const ns::Value stamped = defaults()->objectForKey("last_update_time");
  const ns::Value version = manager_->getVersion();
  ASSERT_FALSE(version.isNil());

  // A validly signed script folder of someone else's, and the same with its signature spoiled.
  const std::string evil = signedFolder({{"init.js", "var evil;"}}, "evil");
  const std::string evilManifest = readFile(evil + "/verify.json");
  const std::string evilSignature = readFile(evil + "/verify.signature");
  std::string spoiled = evilSignature;
  // XOR with a nonzero value always changes the byte, so the spoiled signature differs from the
  // valid one in exactly the middle byte.
  spoiled[spoiled.size() / 2] = static_cast<char>(spoiled[spoiled.size() / 2] ^ 0x21);
  // Version 6666 and frequency 1 would show up in getVersion, getFrequency and the defaults if
  // this configuration were ever applied.
  const std::string evilConfig = R"({"version": 6666, "frequency": 1})";
  const std::vector<std::pair<std::string, std::string>> badlySigned{{"config.json", evilConfig},
                                                                    {"js/init.js", "var evil;"},
                                                                    {"js/verify.json", evilManifest},
                                                                    {"js/verify.signature", spoiled}};
  // Takes entries by value so the base list stays unchanged. Returns the base followed by more.
  auto with = [&](std::vector<std::pair<std::string, std::string>> entries,
                  const std::vector<std::pair<std::string, std::string>>& more) {
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
  };
  std::vector<std::pair<std::string, std::string>> crowded = badlySigned;
  // 4 signed entries plus 3000 empty scripts gives 3004 entries.
  for (int i = 0; i < 3000; ++i) crowded.emplace_back("js/f" + std::to_string(i) + ".js", "");

  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  const std::vector<Case> cases{
      {"bad signature carrying an installed folder",
       with(badlySigned,
            {{"finaljs/init.js", "var evil;"}, {"finaljs/verify.json", evilManifest},
             {"finaljs/verify.signature", evilSignature}})},
      {"bad signature with a name climbing into the installed folder",
       with(badlySigned, {{"js/../finaljs/init.js", "var evil;"}})},
      {"unsigned with a configuration", {{"config.json", evilConfig}, {"js/init.js", "var evil;"}}},
      {"a huge entry", with(badlySigned, {{"js/filler.js", std::string(64u << 20, ' ')}})},
      {"too many entries", crowded},
  };
  // Left out of both snapshots, so the downloaded file being present or absent does not count as a
  // change.
  const std::string download = ns::paths::temporary() + "/package.zip";
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    server_.setOffer({});
    server_.setZip(zipOf(c.entries, home_.path() + "/hostile-" + std::to_string(i) + ".zip"));
    const pemotest::Files before = pemotest::treeOf(home_.path(), {download});
    const size_t downloads = server_.zipRequestCount();

    manager_->update("107");
    // Proves the package was rejected after it was fetched, not before.
    ASSERT_EQ(server_.zipRequestCount(), downloads + 1) << "the package was fetched";
    EXPECT_EQ(pemotest::treeOf(home_.path(), {download}), before);
    EXPECT_EQ(installed("init.js"), "var init;");
    EXPECT_EQ(cachesEntries(), (std::vector<std::string>{"config.json", "finaljs"}));
    EXPECT_EQ(manager_->getVersion(), version);
    EXPECT_EQ(manager_->getFrequency(), 60);
    EXPECT_EQ(defaults()->stringForKey("latest_js_version"), "1234");
    EXPECT_EQ(defaults()->integerForKey("update_frequency"), 60);
    EXPECT_EQ(defaults()->objectForKey("last_update_time"), stamped);
  }

  // Signed, the same climbing name is harmless: the installed folder is the verified js folder.
  const std::string goodSource = home_.path() + "/good";
  writeFile(goodSource + "/config.json", R"({"version": 1300})");
  writeFile(goodSource + "/js/init.js", "var good;");
  std::string error;
  ASSERT_TRUE(pemo_tool::signFolder(keys().privateKeyPem, goodSource + "/js", &error)) << error;
  server_.setZip(zipOf({{"config.json", R"({"version": 1300})"},
                        {"js/init.js", "var good;"},
                        {"js/verify.json", readFile(goodSource + "/js/verify.json")},
                        {"js/verify.signature", readFile(goodSource + "/js/verify.signature")},
                        {"js/../finaljs/init.js", "var evil;"}},
                       home_.path() + "/good.zip"));
  manager_->update("107");
  EXPECT_EQ(defaults()->stringForKey("latest_js_version"), "1300");
  // The verified js folder is what gets installed; the "js/../finaljs/init.js" entry does not
  // overwrite it.
  EXPECT_EQ(installed("init.js"), "var good;");
  EXPECT_NE(manager_->getVersion(), version);
  EXPECT_EQ(cachesEntries(), (std::vector<std::string>{"config.json", "finaljs"}));
}

TEST_F(JsUpdateTest, OnlyWebPackageURLsAreFetched) {
  offer(1);
  manager_->update("107");
  ASSERT_TRUE(manager_->versionController()->isUpdated());
  // Replaces the check reply so the offered URL uses the file scheme.
  server_.server().handle("GET", "/pub/check_bizup", [](const qmtest::LoopbackRequest&) {
    return qmtest::LoopbackReply::text(R"({"type": 1, "version": 9, "url": "file:///etc/passwd"})");
  });
  // The check itself is accepted, and loadZip must refuse the URL afterwards.
  EXPECT_TRUE(manager_->checkUpdate("107"));
  EXPECT_FALSE(manager_->loadZip());
}

TEST_F(JsUpdateTest, TheTimerWaitsWhatIsLeftOfTheFrequency) {
  struct Case {
    const char* name;
    std::optional<double> installedMinutesAgo;
    int64_t frequency;
    double quietMinutes;  // no check before this
  };
  // Worked numbers: installed 10 minutes ago with frequency 60 leaves 60 − 10 = 50 minutes. At 70
  // minutes the period is overdue, so the delay is 0. Never installed also means no wait.
  for (const auto& c : std::vector<Case>{{"10 minutes into 60", 10, 60, 50},
                                         {"70 minutes into 60", 70, 60, 0},
                                         {"never installed", std::nullopt, 0, 0}}) {
    SCOPED_TRACE(c.name);
    server_.server().clearRequests();
    offer(0);
    defaults()->setInteger(c.frequency, "update_frequency");
    if (c.installedMinutesAgo) {
      defaults()->setObject(ns::Date{ns::Clock::nowSeconds() - *c.installedMinutesAgo * 60}, "last_update_time");
    } else {
      defaults()->removeObjectForKey("last_update_time");
    }
    auto versions = manager_->versionController();
    // The delay is compared in whole minutes.
    EXPECT_EQ(versions->getTimerDelay(), static_cast<unsigned>(c.quietMinutes));
    manager_->setTimer(versions->getFinalFrequency(), versions->getTimerDelay());
    manager_->startTimer("107");
    if (c.quietMinutes > 0) {
      // One second short of the delay, a check must not arrive within 0.2 s of real time. The next
      // second must trigger it.
      clock_->advance(c.quietMinutes * 60 - 1);
      EXPECT_FALSE(server_.server().waitForRequests(1, 0.2));
      clock_->advance(1);
    } else {
      // Even a zero delay needs the clock advanced, here by nothing, before the first check runs.
      clock_->advance(0);
    }
    EXPECT_TRUE(waitForChecks(1));
    // Then one check a period: the stored frequency, or 30 minutes without one.
    const double period = c.frequency > 0 ? c.frequency : 30;
    clock_->advance(period * 60 - 1);
    EXPECT_FALSE(server_.server().waitForRequests(2, 0.2));
    clock_->advance(1);
    EXPECT_TRUE(waitForChecks(2));
    // Stopped before the next case, so this timer cannot fire into it.
    manager_->stopTimer();
  }
}

TEST_F(JsUpdateTest, AReplacedTimerFiresNoMore) {
  offer(0);
  // Frequency 1 minute and no initial delay.
  manager_->setTimer(1, 0);
  manager_->startTimer("107");
  clock_->advance(0);
  ASSERT_TRUE(waitForChecks(1));
  manager_->setTimer(1, 0);  // replaced, not started
  // The replaced timer would have fired about five times over these 5 minutes, yet not one request
  // may arrive.
  clock_->advance(5 * 60);
  EXPECT_FALSE(server_.server().waitForRequests(2, 0.3));
}

TEST_F(JsUpdateTest, TheShippedPackageInstallsAndItsCopyIsReused) {
  // Version 7 with frequency −5 checks that a negative frequency is stored as 0.
  writeFile(resourceBundle() + "/js.zip", package({{"init.js", "var shipped;"}}, R"({"version": 7, "frequency": -5})"));
  ASSERT_TRUE(manager_->loadBundleJsZip());
  EXPECT_EQ(installed("init.js"), "var shipped;");
  EXPECT_EQ(defaults()->stringForKey("latest_js_version"), "7");
  EXPECT_EQ(defaults()->integerForKey("update_frequency"), 0) << "a negative frequency counts as none";
  EXPECT_EQ(manager_->versionController()->getFinalFrequency(), 30u);
  EXPECT_TRUE(defaults()->objectForKey("last_update_time").isNil()) << "only downloads are stamped";

  writeFile(resourceBundle() + "/js.zip", package({{"init.js", "var other;"}}, R"({"version": 8})"));
  ASSERT_TRUE(manager_->loadBundleJsZip());
  // A copy of the first shipped zip, bundlejs.zip in the temporary folder, takes precedence over
  // the changed js.zip.
  EXPECT_EQ(installed("init.js"), "var shipped;") << "bundlejs.zip of the first start-up is used again";

  fs::remove(resourceBundle() + "/js.zip");
  fs::remove(ns::paths::temporary() + "/bundlejs.zip");
  // With both the shipped zip and its copy removed, there is nothing left to install.
  EXPECT_FALSE(manager_->loadBundleJsZip());
}

TEST_F(JsUpdateTest, TheProjectsShippedPackageVerifiesWithItsCertificate) {
  // Uses the project's real resources, so the real shipped package must verify with the real
  // certificate.
  ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(QM_RESOURCES_DIR));
  ASSERT_TRUE(manager_->loadBundleJsZip());
  EXPECT_EQ(installed("init.js"), readFile(std::string(QM_SCRIPT_PACKAGE_DIR) + "/js/init.js"))
      << "run tools/make_pemo_package.sh after changing the scripts";
}

TEST_F(JsUpdateTest, ResourceBundlesAreFoundByPattern) {
  EXPECT_EQ(manager_->searchForPathWithPattern("RorezodAzodOze_*.bundle"), resourceBundle());
  // A pattern that matches nothing still returns the resource bundle.
  EXPECT_EQ(manager_->searchForPathWithPattern("Missing?.bundle"), resourceBundle()) << "the bundle by its own name";
}

}  // namespace
