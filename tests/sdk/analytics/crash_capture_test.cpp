/*
 * Checks the kit's crash capture end to end. The handler is armed only after the manual clock
 * moves past start, and an error raised without binary image facts is logged and not recorded. Two
 * death tests crash a child process after it starts the kit and logs one event; the child writes
 * its record into the job file in a home it shares with the parent through an environment
 * variable. The parent then reads that file and relaunches, and the record is uploaded only when
 * the bundle version matches the one that crashed.
 */
#include "src/sdk/analytics/crash_capture.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/foundation/log.h"
#include "tests/sdk/analytics/reporting_fixture.h"

namespace {

#if defined(__SANITIZE_THREAD__)
// GCC marks ThreadSanitizer builds with __SANITIZE_THREAD__, Clang with
// __has_feature(thread_sanitizer); any other compiler counts as uninstrumented.
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

class CrashCaptureTest : public analyticstest::ReportingTest {
 protected:
  // The home a crashing child and this process share: the child runs this test again from the
  // start, and finds the folder through the environment.
  void shareHomeWithChild() {
    if (kThreadSanitizer) GTEST_SKIP() << "the crash handlers allocate, which ThreadSanitizer reports in a signal handler";
    // The "threadsafe" style re-executes the test binary to run only this test, so the child goes
    // through the fixture and this method again from the start.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* known = std::getenv("QM_ANALYTICS_CRASH_HOME");
    if (known) {
      // The child: it ends by its crash, so the fixture's own folder would never be removed.
      std::error_code ec;
      // The child dies by signal, so its destructor never runs; its own temporary home is removed
      // now, and it switches to the parent's folder.
      std::filesystem::remove_all(ownHome(), ec);
      childHome_ = known;
      // The pasteboard and the standard defaults are reset after the home changes, so both are
      // rebuilt for the shared folder.
      ns::paths::setHome(childHome_);
      ui::Pasteboard::resetForTesting(childHome_);
      ns::UserDefaults::resetStandardUserDefaults();
      return;
    }
    // Only the parent reaches here; overwrite is set to 1, and the child later reads this
    // variable.
    sharedHome_ = ns::paths::makeTemporaryDirectory("qm-crash");
    setenv("QM_ANALYTICS_CRASH_HOME", sharedHome_.c_str(), 1);
    ns::paths::setHome(sharedHome_);
    ui::Pasteboard::resetForTesting(sharedHome_);
    ns::UserDefaults::resetStandardUserDefaults();
  }
  ~CrashCaptureTest() override {
    // Only the parent set sharedHome_, and tests that never share a home leave it empty, so both
    // return here; the kit is reset before its folder is deleted.
    if (sharedHome_.empty()) return;
    unsetenv("QM_ANALYTICS_CRASH_HOME");
    VovEdavu::resetForTesting();
    std::error_code ec;
    std::filesystem::remove_all(sharedHome_, ec);
  }

  // In the child: the application starts the kit, which arms itself, records an event and crashes.
  void startThenCrash(const std::function<void()>& crash) {
    // With a crash wait that returns at once, the handler does not pause before the process ends.
    VovEdavu::setCrashWait([](double) {});
    VovEdavu::startWithAppkey("KEY");
    // The handler is armed a moment after start (see ArmedAMomentAfterStartUnlessSwitchedOff), so
    // the clock must move before the crash.
    clock_->advance(0.01);
    VovEdavu::event("1650_click_write_new_secret_btn");
    crash();
  }

  // The one crash record the child left in the job file.
  static std::string savedCrashContext() {
    // Exactly one error, one terminate and one event are expected; the error's context string is
    // returned for its format to be checked.
    ns::Value saved = jobFile();
    EXPECT_EQ(1u, saved["body"]["error"].count());
    EXPECT_EQ(1u, saved["body"]["terminate"].count());
    EXPECT_EQ(1u, saved["body"]["event"].count());
    return saved["body"]["error"].at(0)["context"].stringValue();
  }

  // Whether the next launch, under version, uploads the crash record.
  bool nextLaunchSendsCrash(const std::string& version) {
    // State is dropped but files stay; activating after start is what triggers the upload, and
    // only the last upload is checked for the crash.
    relaunch();
    setBundleVersion(version);
    VovEdavu::startWithAppkey("KEY");
    activate();
    auto uploads = server_.uploads();
    if (uploads.empty()) return false;
    return uploaded(uploads.back())["body"]["error"].count() == 1;
  }

  std::string sharedHome_;  // this process made it and removes it
  std::string childHome_;
};

// The five image lines that end every crash context.
const std::regex kImageLines(
    "\n\ndSYM UUID: ([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}|\\(null\\))\n"
    "CPU Type: [^\n]+\nSlide Address: 0x[0-9a-f]{8,}\nBinary Image: reporting_test\nBase Address: 0x[0-9a-f]{8,}\n$");

TEST_F(CrashCaptureTest, ArmedAMomentAfterStartUnlessSwitchedOff) {
  VovEdavu::startWithAppkey("KEY");
  EXPECT_FALSE(DedovUncaughtExceptionHandlerInstalled());
  clock_->advance(0.01);
  EXPECT_TRUE(DedovUncaughtExceptionHandlerInstalled());

  // On an x86_64 host cpu_arch must read "x86_64"; other hosts skip that check.
  ns::Value facts = VovEdavu::sharedInternal()->error_support_info();
  EXPECT_EQ(ns::Value("reporting_test"), facts["image_name"]);
  struct utsname names {};
  uname(&names);
  if (std::string(names.machine) == "x86_64") EXPECT_EQ(ns::Value("x86_64"), facts["cpu_arch"]);
  EXPECT_TRUE(facts["binary_slide_address"].isString());
  EXPECT_TRUE(facts["slide_address"].isNil());
  // rfind("0x", 0) returning 0 means the base address starts with "0x".
  EXPECT_EQ(0u, facts["image_base_address"].stringValue().rfind("0x", 0));

  VovEdavu::resetForTesting();
  EXPECT_FALSE(DedovUncaughtExceptionHandlerInstalled());
  // Switching crash reports off before start keeps the handler off even two seconds on.
  VovEdavu::setCrashReportEnabled(false);
  VovEdavu::startWithAppkey("KEY");
  clock_->advance(2);
  EXPECT_FALSE(DedovUncaughtExceptionHandlerInstalled());
}

TEST_F(CrashCaptureTest, WithoutImageFactsNoCrashIsRecorded) {
  ns::LogCapture log;
  VovEdavu::setLogEnabled(true);
  // No start has gathered image facts, so the error is only logged, with logging switched on just
  // above.
  VovEdavuInternal::error("boom");
  EXPECT_TRUE(log.contains("Dedov: Read binary image info failed!"));
  EXPECT_TRUE(lists().errors.empty());
  EXPECT_FALSE(VovEdavu::appCrashed());
}

TEST_F(CrashCaptureTest, UncaughtExceptionLeavesOneRecordSentOnlyUnderTheSameVersion) {
  shareHomeWithChild();
  if (IsSkipped()) return;
  // An exception escaping a thread's function calls std::terminate, which aborts with SIGABRT.
  EXPECT_EXIT(startThenCrash([] { std::thread([] { throw std::runtime_error("boom"); }).join(); }),
              testing::KilledBySignal(SIGABRT), "");
  std::string context = savedCrashContext();
  EXPECT_EQ(0u, context.rfind("boom\n(null)\n(", 0)) << context;
  EXPECT_TRUE(std::regex_search(context, kImageLines)) << context;
  // The record was made under "1.1", so a launch as "1.2" leaves it unsent.
  EXPECT_FALSE(nextLaunchSendsCrash("1.2"));
}

TEST_F(CrashCaptureTest, SegmentationFaultLeavesOneRecordSentByTheNextLaunch) {
  shareHomeWithChild();
  if (IsSkipped()) return;
  EXPECT_EXIT(startThenCrash([] {
                // A write to a read-only anonymous page raises SIGSEGV; volatile keeps the store
                // from being dropped.
                void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                *static_cast<volatile int*>(page) = 1;
              }),
              testing::KilledBySignal(SIGSEGV), "");
  std::string context = savedCrashContext();
  EXPECT_EQ(0u, context.rfind("Application received signal SIGSEGV\n(null)\n(", 0)) << context;
  EXPECT_TRUE(std::regex_search(context, kImageLines)) << context;
  // "1.1" is the fixture's own version, the same one the child crashed under.
  EXPECT_TRUE(nextLaunchSendsCrash("1.1"));
}

}  // namespace
