/*
 * Checks every named script before any of them runs, then runs them. With one script or none, a
 * single Host runs with the options unchanged. With several, each script gets its own Host whose
 * home and output folders are subfolders named after the script's stem. Each of those runs becomes
 * a RunRecord holding the Host's steps and status, the statuses are OR-ed together, and
 * writeRunIndex puts index.html in the top output folder.
 */
#include "host/run_scripts.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

namespace quillmere {

namespace fs = std::filesystem;

namespace {

// Why path cannot be read as a script, or "".
std::string unreadable(const std::string& path) {
  // The error_code overloads report filesystem errors instead of throwing; a query that fails
  // counts as false.
  std::error_code ec;
  if (fs::is_directory(path, ec)) return path + " is a folder, not a script of steps";
  if (!fs::exists(path, ec)) return "cannot read " + path + ": no such file";
  // Reached for a path that exists and is not a folder but still cannot be opened, such as one
  // without read permission.
  if (!std::ifstream(path)) return "cannot read " + path;
  return "";
}

}  // namespace

int runScripts(const HostOptions& options, const Host::DelegateFactory& makeDelegate, std::istream& standardInput) {
  for (const auto& path : options.scripts) {
    if (std::string why = unreadable(path); !why.empty()) {
      std::cerr << "quillmere: " << why << "\n";
      return 1;
    }
  }
  if (options.scripts.size() <= 1) {
    Host host(options, makeDelegate);
    if (options.scripts.empty()) return host.run(standardInput);
    std::ifstream script(options.scripts.front());
    return host.run(script);
  }

  std::set<std::string> names;
  for (const auto& path : options.scripts) {
    // Stems must be unique because each one names a folder: a/x.steps and b/x.steps both map to x,
    // so the run stops before any script has started.
    if (!names.insert(fs::path(path).stem().string()).second) {
      std::cerr << "quillmere: two scripts are named " << fs::path(path).stem().string()
                << "; each needs a name of its own for its folder\n";
      return 1;
    }
  }
  std::vector<RunRecord> runs;
  int status = 0;
  for (const auto& path : options.scripts) {
    const std::string name = fs::path(path).stem().string();
    // A copy of the options limited to this one script, with its home and output moved into the
    // script's subfolder.
    HostOptions one = options;
    one.scripts = {path};
    one.home = (fs::path(options.home) / name).string();
    one.out = (fs::path(options.out) / name).string();
    RunRecord run;
    run.script = path;
    run.folder = name + "/";
    {
      Host host(one, makeDelegate);
      std::ifstream script(path);
      run.status = host.run(script);
      run.steps = host.steps();
    }
    if (run.status != 0) std::cerr << "quillmere: " << path << " failed\n";
    // OR-ing keeps the overall status non-zero once any run fails, while the scripts after it
    // still run.
    status |= run.status;
    runs.push_back(std::move(run));
  }
  const fs::path index = fs::path(options.out) / "index.html";
  // A failure to write the index makes the result 1 even when every run succeeded.
  if (!writeRunIndex(index.string(), runs)) {
    std::cerr << "quillmere: cannot write " << index.string() << "\n";
    return 1;
  }
  return status;
}

}  // namespace quillmere
