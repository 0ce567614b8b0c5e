/*
 * Checks the host's script-line parser and its command-line option parser. parseStep turns one
 * line and its line number into a StepParse that holds a step (verb, arguments, source text,
 * line), an error message, or neither. parseHostOptions merges flags with environment values read
 * through a lookup callback, and flags take precedence.
 */
#include <gtest/gtest.h>

#include <map>

#include "host/host_options.h"
#include "host/script.h"

namespace quillmere {
namespace {

// Every line is parsed with line number 7, and the step must carry that number unchanged. Quoted
// arguments lose their quotes and backslash escapes. A '#' outside quotes starts a comment, while
// one inside quotes stays text, as the last case shows.
TEST(HostScript, LinesParseIntoVerbsAndTexts) {
  struct Case {
    const char* line;
    const char* verb;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"tap \"提醒\"", "tap", {"提醒"}},
      {"  swipe left \"a b\"   # to the friends", "swipe", {"left", "a b"}},
      {"type \"say \\\"hi\\\" \\\\o/\"", "type", {"say \"hi\" \\o/"}},
      {"wait 0.6", "wait", {"0.6"}},
      {"expect \"\"", "expect", {""}},
      {"tap \"#1\"", "tap", {"#1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    StepParse parse = parseStep(c.line, 7);
    ASSERT_TRUE(parse.error.empty()) << parse.error;
    ASSERT_TRUE(parse.step);
    EXPECT_EQ(parse.step->line, 7);
    EXPECT_EQ(parse.step->verb, c.verb);
    EXPECT_EQ(parse.step->args, c.args);
  }
  // The step's source is the line trimmed of surrounding spaces and of its trailing comment.
  EXPECT_EQ(parseStep("  swipe left \"a b\"   # note", 1).step->source, "swipe left \"a b\"");
}

// Spaces, a tab and a trailing carriage return all count as blank, so these lines give neither a
// step nor an error.
TEST(HostScript, BlankLinesAndCommentsAreNoSteps) {
  for (const char* line : {"", "   ", "# a comment", "\t# indented comment\r"}) {
    StepParse parse = parseStep(line, 1);
    EXPECT_TRUE(parse.error.empty()) << line;
    EXPECT_FALSE(parse.step) << line;
  }
}

// Each of these yields an error and no step: an unclosed quote, text touching a quote on either
// side, or a final backslash with nothing after it to escape.
TEST(HostScript, MalformedQuotesAreRefused) {
  for (const char* line : {"tap \"open", "tap \"a\"b", "tap a\"b\"", "type \"ends in backslash\\"}) {
    StepParse parse = parseStep(line, 3);
    EXPECT_FALSE(parse.error.empty()) << line;
    EXPECT_FALSE(parse.step) << line;
  }
}

TEST(HostOptions, FlagsOverrideTheEnvironment) {
  std::map<std::string, std::string> env = {{"QM_MRP_ENDPOINT", "http://127.0.0.1:9/"},
                                            {"QM_STORAGE_HOSTS", "http://a:1,http://b:2"},
                                            {"HOME", "/home/someone"}};
  // The lookup answers environment queries from the map and returns null for names the map lacks.
  auto lookup = [&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  // Here the endpoint comes from the environment and loses its trailing slash. The home directory
  // is derived from HOME, and the storage list is split at commas.
  auto parse = parseHostOptions({"--form-api", "http://127.0.0.1:8", "--out", "pictures"}, lookup);
  ASSERT_EQ(parse.error, "");
  EXPECT_EQ(parse.options.home, "/home/someone/.local/share/quillmere");
  EXPECT_EQ(parse.options.mrpEndpoint, "http://127.0.0.1:9");
  EXPECT_EQ(parse.options.formAPIBase, "http://127.0.0.1:8");
  EXPECT_EQ(parse.options.storageHosts, (std::vector<std::string>{"http://a:1", "http://b:2"}));
  EXPECT_EQ(parse.options.out, "pictures");
  EXPECT_TRUE(parse.options.needsEmbeddedOperator()) << "the share site is left to the demonstration operator";

  // Flags win over the environment for both the endpoint and the home directory.
  auto mrp = parseHostOptions({"--mrp", "http://127.0.0.1:7", "--home", "/tmp/h"}, lookup);
  EXPECT_EQ(mrp.options.mrpEndpoint, "http://127.0.0.1:7");
  EXPECT_EQ(mrp.options.home, "/tmp/h");
}

TEST(HostOptions, BadCommandLinesAreRefused) {
  auto none = [](const char*) -> const char* { return nullptr; };
  // Each command line is refused: a flag missing its value, an unknown flag, a non-http endpoint,
  // one bad entry in the storage list, and an empty script path.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--home"}, {"--frobnicate"}, {"--mrp", "ftp://x"}, {"--storage", "http://a,nothttp"}, {"--script", ""}}) {
    EXPECT_NE(parseHostOptions(args, none).error, "") << args.front();
  }
}

}  // namespace
}  // namespace quillmere
