/*
 * Tests whole runs of the host in this process: script steps go in as a string, and the exit
 * status, the captured standard error and the written files are checked. HostRunTest gives each
 * test a temporary home and output folder and removes both afterwards. A run returns 0 when it
 * passes and 1 when it stops. The output folder then holds text outlines, PNG pictures, log.txt
 * and an index.html that lists them. ScriptRunTest drives runScripts over script files, each run
 * from a fresh home into a subfolder named after its file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/quillmere_host.h"
#include "host/run_scripts.h"
#include "src/app/app_delegate.h"
#include "platform/foundation/paths.h"
#include "tests/support/loopback_server.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// Whole runs of the host in this process, each on a home and an output folder of its own.
class HostRunTest : public ::testing::Test {
 protected:
  // Separate home and output folders keep one test's sign-in token and files from reaching another
  // test.
  HostRunTest() : home_(ns::paths::makeTemporaryDirectory("qm-host-home-")), out_(ns::paths::makeTemporaryDirectory("qm-host-out-")) {}
  ~HostRunTest() override {
    // The error_code overloads don't throw, so a folder that cannot be removed doesn't throw from
    // the destructor.
    std::error_code ec;
    fs::remove_all(home_, ec);
    fs::remove_all(out_, ec);
  }

  // status stays -1 unless the host's run returns.
  struct Run {
    int status = -1;
    std::string errors;
  };

  // Tests take a copy and change only the fields they need, such as endpoints or verbose.
  HostOptions options() const {
    HostOptions o;
    o.home = home_;
    o.out = out_;
    return o;
  }

  // Each run builds a new Host with a factory making a new AppDelegate; capture starts after the
  // Host is built, so errors holds only what the run writes.
  static Run run(const std::string& steps, const HostOptions& o) {
    std::istringstream script(steps);
    Host host(o, [] { return std::make_shared<AppDelegate>(); });
    ::testing::internal::CaptureStderr();
    Run result;
    result.status = host.run(script);
    result.errors = ::testing::internal::GetCapturedStderr();
    return result;
  }
  Run run(const std::string& steps) const { return run(steps, options()); }

  // Reads the whole file as bytes; a missing file yields an empty string, so a find on it fails
  // with the message attached.
  std::string output(const std::string& name) const {
    std::ifstream in(fs::path(out_) / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool exists(const std::string& name) const { return fs::exists(fs::path(out_) / name); }


  std::string home_;
  std::string out_;
};

TEST_F(HostRunTest, TheDemonstrationRunsThroughTheWelcomeScreenAndTheSideMenu) {
  // The demonstration script is read from the source tree under QM_SOURCE_DIR.
  std::ifstream demo(std::string(QM_SOURCE_DIR) + "/scripts/demo.steps");
  std::ostringstream steps;
  steps << demo.rdbuf();
  Run result = run(steps.str());
  ASSERT_EQ(result.status, 0) << result.errors;

  const std::string welcome = output("01-welcome.txt");
  EXPECT_NE(welcome.find("UINavigationController bar hidden\n"
                         "    [0] QMHomePageViewController\n"
                         "    [1] QMGuideViewController (top)"),
            std::string::npos)
      << welcome;
  const std::string menu = output("05-side-menu.txt");
  for (const char* text : {"text=\"提醒\"", "text=\"邀请好友\"", "text=\"一键邀请\"", "text=\"更多\""})
    EXPECT_NE(menu.find(text), std::string::npos) << text;
  EXPECT_NE(menu.find("UIButton {{90, 60}, {20, 20}} text=\"3\""), std::string::npos)
      << "the badge holds the server's unread count\n"
      << menu;
  EXPECT_NE(output("03-friends-tab.txt").find("tag=101 text=\"image friend_click_btn.png\""), std::string::npos);
  // Each picture must exist and be named in index.html.
  for (const char* picture : {"01-welcome.png", "02-home.png", "05-side-menu.png"}) {
    EXPECT_TRUE(exists(picture)) << picture;
    EXPECT_NE(output("index.html").find(picture), std::string::npos) << picture;
  }
}

TEST_F(HostRunTest, AnOperatorThatCannotBeReachedShowsTheToastAndTheRunGoesOn) {
  HostOptions o = options();
  // Both the operator and the form API are pointed at a port that refuses connections.
  const std::string closed = "http://127.0.0.1:" + std::to_string(qmtest::refusedPort());
  o.mrpEndpoint = closed;
  o.formAPIBase = closed;
  // After the toast, the run waits 2 seconds and then opens the side menu, so the failure must not
  // stop the run.
  Run result = run(
      "launch signed-in\n"
      "push \"3 1024 77 2 杭州\"\n"
      "expect \"无法连接网络\"\n"
      "snapshot offline\n"
      "wait 2\n"
      "tap \"image sidebar_open_icon_dot.png\"\n"
      "expect \"提醒\"\n",
      o);
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_NE(output("offline.txt").find("text=\"无法连接网络\""), std::string::npos);
}

TEST_F(HostRunTest, ASecondRunOnAHomeHoldingATokenSkipsTheWelcomeScreen) {
  // The first run signs in on home_, and the second run reuses the same home.
  ASSERT_EQ(run("launch signed-in\n").status, 0);
  Run again = run("snapshot again\n");
  ASSERT_EQ(again.status, 0) << again.errors;
  const std::string outline = output("again.txt");
  EXPECT_NE(outline.find("[0] QMHomePageViewController (top)"), std::string::npos) << outline;
  EXPECT_EQ(outline.find("QMGuideViewController"), std::string::npos) << outline;
}

TEST_F(HostRunTest, AStepThatCannotBeDoneStopsTheRunWithItsLineAndAPicture) {
  Run result = run("# a comment\nsnapshot start\n\ntap \"没有这个\"\nsnapshot never\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("line 4: no \"没有这个\" on screen"), std::string::npos) << result.errors;
  EXPECT_TRUE(exists("start.png"));
  EXPECT_TRUE(exists("line-4.png")) << "the screen at the failing step";
  EXPECT_FALSE(exists("never.png")) << "nothing after the failing step runs";
  const std::string index = output("index.html");
  EXPECT_NE(index.find("start.png"), std::string::npos);
  EXPECT_NE(index.find("line 4: no"), std::string::npos);
}

// Messages are matched as substrings, so a partial message such as "a snapshot's name is" only has
// to match the start.
TEST_F(HostRunTest, UnknownStepsAndBadArgumentsStopTheRun) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"dance\n", "line 1: unknown step \"dance\""},
      {"outline\nwait soon\n", "line 2: wait takes a number of seconds, not soon"},
      {"expect \"不在\"\n", "line 1: expected \"不在\" on screen"},
      {"launch signed-in\nexpect-not \"image sidebar_open_icon_dot.png\"\n",
       "line 2: expected no \"image sidebar_open_icon_dot.png\" on screen"},
      {"launch sideways\n", "line 1: launch takes signed-in or signed-out, not sideways"},
      {"swipe sideways\n", "line 1: swipe goes left, right, up or down, not sideways"},
      {"launch signed-in\npull\nswipe up\nscroll to \"不存在\"\n",
       "line 4: no \"不存在\" on screen after scrolling to the end"},
      {"snapshot ../escape\n", "line 1: a snapshot's name is"},
      {"tap \"unclosed\n", "line 1: a text without its closing quote"},
      {"alert \"确定\"\n", "line 1: no alert on screen"},
      {"type \"字\"\n", "line 1: nothing on screen takes typing"},
      {"install kalo new\n", "line 1: install takes kalo, sayo, pemo or redov, or kalo old or pemo old"},
      {"install sayo old\n", "line 1: only kalo and pemo come in an old version"},
      {"uninstall\n", "line 1: uninstall takes kalo, sayo, pemo or redov"},
      {"answer redov ok\n", "line 1: answer takes kalo, sayo or pemo, then ok, cancel or fail"},
      {"answer kalo maybe\n", "line 1: answer takes kalo, sayo or pemo, then ok, cancel or fail"},
      {"operator fail\n", "line 1: operator takes: fail CODE [COUNT]"},
      {"operator fail soon\n", "line 1: operator fail takes a whole number as the status, not soon"},
      {"operator fail -1 0\n", "line 1: operator fail takes a count from 1 to 1000, not 0"},
      {"device sms maybe\n", "line 1: device takes: sms off|on"},
      {"pick photo 1\n", "line 1: no image picker on screen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Run result = run(c.script);
    EXPECT_EQ(result.status, 1);
    // Every case must exit with status 1 and say which line failed.
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
  }
}

// A pull after operator fail must show the failure's alert; once it is dismissed, a later pull
// must not show it again.
TEST_F(HostRunTest, OperatorFailAnswersTheNextRepliesWithTheStatusThenLapses) {
  Run result = run(
      "launch signed-in\n"
      "wait 1\n"
      "operator fail -119\n"
      "pull\n"
      "wait 1\n"
      "expect \"登录失效\"\n"
      "alert \"知道了\"\n"
      "pull\n"
      "wait 1\n"
      "expect-not \"登录失效\"\n");
  EXPECT_EQ(result.status, 0) << result.errors;
}

TEST_F(HostRunTest, TheApplicationsLogGoesToTheLogFileAndToStandardErrorOnlyWhenVerbose) {
  Run quiet = run("launch signed-in\npull\n");
  ASSERT_EQ(quiet.status, 0) << quiet.errors;
  // A passing run must write nothing to standard error; its log goes to log.txt only.
  EXPECT_EQ(quiet.errors, "") << "a passing run says nothing on standard error";
  const std::string log = output("log.txt");
  EXPECT_NE(log.find("quillmere: demonstration operator at http://127.0.0.1:"), std::string::npos) << log;

  // With verbose set, the same lines go to both standard error and log.txt.
  HostOptions o = options();
  o.verbose = true;
  Run verbose = run("launch signed-in\n", o);
  ASSERT_EQ(verbose.status, 0) << verbose.errors;
  EXPECT_NE(verbose.errors.find("quillmere: demonstration operator at"), std::string::npos) << verbose.errors;
  EXPECT_NE(output("log.txt").find("quillmere: demonstration operator at"), std::string::npos);
}

// The side menu is opened first; the text tapped next lies under another view, which takes the tap
// and makes the run fail.
TEST_F(HostRunTest, ATapOnTextUnderAnotherViewNamesTheViewThatTookIt) {
  Run result = run(
      "launch signed-in\n"
      "tap \"image sidebar_open_icon_dot.png\"\n"
      "wait 1\n"
      "tap \"加班到深夜，楼下的便利店是唯一亮着的灯。\"\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find("line 4: the tap on \"加班到深夜，楼下的便利店是唯一亮着的灯。\" was taken by "),
            std::string::npos)
      << result.errors;
}

TEST_F(HostRunTest, OutputThatCannotBeWrittenFailsTheRunAndSaysWhere) {
  // A folder named ok1.png stands where the picture must be written, so the write fails.
  fs::create_directories(fs::path(out_) / "ok1.png");
  Run picture = run("snapshot ok1\n");
  EXPECT_EQ(picture.status, 1);
  // The message names the output folder in its normal form.
  EXPECT_NE(picture.errors.find("line 1: cannot write ok1.png in " + fs::path(out_).lexically_normal().string()),
            std::string::npos)
      << picture.errors;

  fs::remove(fs::path(out_) / "index.html");
  // The first run may have written index.html as a file, so it is removed before a folder takes
  // its name.
  fs::create_directories(fs::path(out_) / "index.html");
  Run index = run("outline\n");
  EXPECT_EQ(index.status, 1);
  EXPECT_NE(index.errors.find("cannot write " + (fs::path(out_) / "index.html").string()), std::string::npos)
      << index.errors;
}

// The program's runs of script files: one from a file, several each from a fresh home into a
// folder of its own with one index page over them.
class ScriptRunTest : public HostRunTest {
 protected:
  ScriptRunTest() : scripts_(ns::paths::makeTemporaryDirectory("qm-host-scripts-")) {}
  ~ScriptRunTest() override {
    std::error_code ec;
    fs::remove_all(scripts_, ec);
  }
  // The temporary ofstream is flushed and closed at the end of the statement, so the file is
  // complete when its path is returned.
  std::string script(const std::string& name, const std::string& steps) const {
    const std::string path = (fs::path(scripts_) / name).string();
    std::ofstream(path) << steps;
    return path;
  }
  Run runFiles(const std::vector<std::string>& files) const {
    HostOptions o = options();
    o.scripts = files;
    // runScripts gets an empty stream, so every step comes from the script files.
    std::istringstream none;
    ::testing::internal::CaptureStderr();
    Run result;
    result.status = runScripts(o, [] { return std::make_shared<AppDelegate>(); }, none);
    result.errors = ::testing::internal::GetCapturedStderr();
    return result;
  }
  std::string scripts_;
};

// A folder or a missing file fails before anything runs, so no index.html is written.
TEST_F(ScriptRunTest, AFolderOrAMissingFileIsNoScript) {
  Run folder = runFiles({scripts_});
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.errors.find(scripts_ + " is a folder, not a script of steps"), std::string::npos) << folder.errors;
  Run missing = runFiles({scripts_ + "/none.steps"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.errors.find("cannot read " + scripts_ + "/none.steps"), std::string::npos) << missing.errors;
  EXPECT_FALSE(exists("index.html")) << "nothing ran";
}

// The first script signs in, but the second still opens on the welcome screen, which shows that
// each run gets its own home.
TEST_F(ScriptRunTest, SeveralScriptsRunFromFreshHomesIntoFoldersOfTheirOwnUnderOneIndex) {
  const std::string in = script("in.steps", "launch signed-in\nsnapshot home\n");
  const std::string out = script("out.steps", "expect \"注册\"\nsnapshot welcome\n");
  const std::string broken = script("broken.steps", "tap \"没有这个\"\n");
  Run result = runFiles({in, out, broken});
  EXPECT_EQ(result.status, 1) << "a failed script fails the run";
  EXPECT_NE(result.errors.find(broken + " failed"), std::string::npos) << result.errors;
  EXPECT_TRUE(exists("in/home.png"));
  EXPECT_TRUE(exists("out/welcome.png")) << "the second script starts signed out, on a home of its own";
  EXPECT_TRUE(exists("broken/line-1.png"));
  const std::string index = output("index.html");
  // Each run's heading carries an id run-N in the order given, and comes before that run's
  // pictures.
  const size_t first = index.find("<h2 id=\"run-0\">" + in + "</h2>");
  const size_t second = index.find("<h2 id=\"run-1\">" + out + "</h2>");
  ASSERT_NE(first, std::string::npos) << index;
  ASSERT_NE(second, std::string::npos) << index;
  EXPECT_LT(first, index.find("src=\"in/home.png\""));
  EXPECT_LT(second, index.find("src=\"out/welcome.png\""));
  // Quotes in the failure message are escaped as &quot; in the index page.
  EXPECT_NE(index.find("line 1: no &quot;没有这个&quot; on screen"), std::string::npos);
}

}  // namespace
}  // namespace quillmere
