// The host's script: one step a line, "#" starts a comment, words separated by blanks, texts in
// double quotes (\" and \\ inside them stand for a quote and a backslash).
//
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillmere {

struct Step {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
  // The line as written, without its comment and outer blanks.
  std::string source;
};

struct StepParse {
  // Nothing for a blank or comment line.
  std::optional<Step> step;
  // Why the line is malformed (an unclosed quote, a text glued to a word), or empty.
  std::string error;
};

StepParse parseStep(const std::string& line, int number);

}  // namespace quillmere
