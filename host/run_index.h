// The record of a run of steps and the index page that shows it: each step as written, its
// failure, its picture (linked to its outline) or its printed outline; several runs grouped one
// after another, each under its script's name.
//
// Pure but for the file written; any thread.
#pragma once

#include <string>
#include <vector>

namespace quillmere {

struct StepRecord {
  int line = 0;
  std::string source;
  std::string snapshot;  // the picture's name, when the step took one
  std::string outline;   // when the step printed one
  std::string failure;
};

struct RunRecord {
  // The script as named on the command line; empty for standard input.
  std::string script;
  // Where the run's pictures lie, relative to the index page ("" or "NAME/").
  std::string folder;
  std::vector<StepRecord> steps;
  int status = 0;
};

// Writes the page to path; false when it cannot be written whole.
bool writeRunIndex(const std::string& path, const std::vector<RunRecord>& runs);

}  // namespace quillmere
