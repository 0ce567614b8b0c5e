// What the quillmere program is told on its command line and in its environment.
//
//   --home DIR         the application's home (stores, defaults, caches); QM_HOME, else
//                      $XDG_DATA_HOME/quillmere, else ~/.local/share/quillmere
//   --script FILE      the steps to run; without it steps are read from standard input. Given
//                      more than once, each script runs from a fresh home of its own (DIR/NAME
//                      for the home DIR and the script NAME.steps) into OUT/NAME, and
//                      OUT/index.html shows them all, one after another
//   --out DIR          where snapshots, outlines, log.txt and index.html go ("out")
//   --verbose          what the application logs goes to standard error as well as to log.txt
//   --mrp URL          the MRP endpoint                 (QM_MRP_ENDPOINT)
//   --form-api URL     the form API's base               (QM_FORM_API)
//   --storage URL,...  the picture storage hosts         (QM_STORAGE_HOSTS)
//   --share-site URL   the share pages' site             (QM_SHARE_SITE)
// An endpoint given by neither is served by the demonstration operator in the process.
//
// Pure; any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

struct HostOptions {
  std::string home;
  std::vector<std::string> scripts;
  std::string out = "out";
  std::optional<std::string> mrpEndpoint;
  std::optional<std::string> formAPIBase;
  std::vector<std::string> storageHosts;
  std::optional<std::string> shareSiteBase;
  bool help = false;
  bool verbose = false;

  // Whether some endpoint is left to the demonstration operator.
  bool needsEmbeddedOperator() const {
    return !mrpEndpoint || !formAPIBase || storageHosts.empty() || !shareSiteBase;
  }
};

struct OptionsParse {
  HostOptions options;
  // Why the command line cannot be used, or empty.
  std::string error;
};

// Reads an environment variable; nullptr when it is not set.
using Environment = std::function<const char*(const char* name)>;

// args without the program's name.
OptionsParse parseHostOptions(const std::vector<std::string>& args, const Environment& environment);
std::string hostUsage();

}  // namespace quillmere
