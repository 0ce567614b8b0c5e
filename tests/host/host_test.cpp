#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/quillmere_host.h"
#include "src/app/app_delegate.h"
#include "platform/foundation/paths.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// Whole runs of the host in this process, each on a home and an output folder of its own.
class HostRunTest : public ::testing::Test {
 protected:
  HostRunTest() : home_(ns::paths::makeTemporaryDirectory("qm-host-home-")), out_(ns::paths::makeTemporaryDirectory("qm-host-out-")) {}
  ~HostRunTest() override {
    std::error_code ec;
    fs::remove_all(home_, ec);
    fs::remove_all(out_, ec);
  }

  struct Run {
    int status = -1;
    std::string errors;
  };

  HostOptions options() const {
    HostOptions o;
    o.home = home_;
    o.out = out_;
    return o;
  }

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

TEST_F(HostRunTest, UnknownStepsAndBadArgumentsStopTheRun) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"dance\n", "line 1: unknown step \"dance\""},
      {"outline\nwait soon\n", "line 2: wait takes a number of seconds, not soon"},
      {"expect \"不在\"\n", "line 1: expected \"不在\" on screen"},
      {"expect-not \"秘密\"\n", "line 1: expected no \"秘密\" on screen"},
      {"snapshot ../escape\n", "line 1: a snapshot's name is"},
      {"tap \"unclosed\n", "line 1: a text without its closing quote"},
      {"alert \"确定\"\n", "line 1: no alert on screen"},
      {"type \"字\"\n", "line 1: nothing on screen takes typing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Run result = run(c.script);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
  }
}

}  // namespace
}  // namespace quillmere
