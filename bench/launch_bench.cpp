// Launch to the first feed page from the cache: the application launched signed in, in a home
// where an earlier run left the first page of the feed in its store, until the home page's list
// has laid out its first rows.
//
// A launch is what a process does once, so each one runs in a process of its own, forked from
// this one while it still has no thread: the font, the nibs, the bundle's pictures and the stores
// all load as on a phone's cold start. The time reported is the CPU that process spent (all its
// threads, the demonstration operator's answers on loopback among them) from the launch to the
// first rows, handed back through a pipe; the operator's own start comes before and is not
// counted. Each launch starts from a fresh copy of the same home. Beside the CPU, the pages the
// launch touched for the first time (page_faults): on a virtual machine each costs tens of
// microseconds, so a launch's memory is a good part of its time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "host/quillmere_host.h"
#include "platform/foundation/log.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "src/app/app_delegate.h"
#include "src/homepage/qm_secret_table_view_controller.h"

namespace {

namespace fs = std::filesystem;

struct Figures {
  double cpuSeconds = 0;
  double wallSeconds = 0;
  double pageFaults = 0;
};

// The process's CPU so far (all threads) and the pages it has faulted in.
struct Usage {
  double cpuSeconds = 0;
  double pageFaults = 0;
};

Usage processUsage() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return {seconds(usage.ru_utime) + seconds(usage.ru_stime), double(usage.ru_minflt + usage.ru_majflt)};
}

// A list of the feed's secrets on screen with a row laid out.
bool showsRows(const std::shared_ptr<ui::ViewController>& controller) {
  if (!controller) return false;
  if (auto list = std::dynamic_pointer_cast<QMSecretTableViewController>(controller);
      list && list->isViewLoaded() && !list->tableView()->visibleCells().empty())
    return true;
  for (const auto& child : controller->childViewControllers())
    if (showsRows(child)) return true;
  if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(controller))
    for (const auto& pushed : nav->viewControllers())
      if (showsRows(pushed)) return true;
  return false;
}

bool firstRowsLaidOut() {
  auto window = ui::Application::sharedApplication()->keyWindow();
  return window && showsRows(window->rootViewController());
}

quillmere::Host makeHost(const std::string& home, const std::string& out) {
  quillmere::HostOptions options;
  options.home = home;
  options.out = out;
  return quillmere::Host(options, [] { return std::make_shared<AppDelegate>(); });
}

// Runs work in a child process and returns what it wrote to the pipe; nullopt when it failed.
template <typename Work>
std::optional<Figures> inChild(Work work) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    close(fds[0]);
    ns::LogCapture quiet;  // the terminal's speed is not the launch's
    Figures figures;
    const bool ok = work(figures);
    if (ok) (void)!write(fds[1], &figures, sizeof figures);
    close(fds[1]);
    // Straight out: the process's state is thrown away with it.
    _exit(ok ? 0 : 1);
  }
  close(fds[1]);
  Figures figures;
  const bool read = ::read(fds[0], &figures, sizeof figures) == sizeof figures;
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return figures;
}

class CachedHome {
 public:
  CachedHome() : root_(fs::temp_directory_path() / ("launch-bench-" + std::to_string(getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_);
    // The first launch signed in fetches the feed's first page and keeps it.
    ready_ = inChild([this](Figures&) {
               auto host = makeHost(kept().string(), (root_ / "out").string());
               std::istringstream steps("launch signed-in\n");
               return host.run(steps) == 0;
             }).has_value();
  }
  ~CachedHome() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  bool ready() const { return ready_; }
  // A fresh copy of the home for one launch.
  std::string copy() const {
    const fs::path home = root_ / "launch";
    fs::remove_all(home);
    fs::copy(kept(), home, fs::copy_options::recursive);
    return home.string();
  }
  std::string out() const { return (root_ / "out").string(); }

 private:
  fs::path kept() const { return root_ / "home"; }
  fs::path root_;
  bool ready_ = false;
};

void BM_LaunchToFirstCachedPage(benchmark::State& state) {
  static CachedHome home;
  if (!home.ready()) {
    state.SkipWithError("the first launch did not keep a page");
    return;
  }
  double wall = 0, faults = 0;
  for (auto _ : state) {
    const std::string launchHome = home.copy();
    auto figures = inChild([&](Figures& out) {
      auto host = makeHost(launchHome, home.out());
      std::string error;
      if (!host.begin(error)) return false;
      const auto wallStart = std::chrono::steady_clock::now();
      const Usage start = processUsage();
      if (!host.launchUntil("signed-in", firstRowsLaidOut, 30).empty()) return false;
      const Usage end = processUsage();
      out.cpuSeconds = end.cpuSeconds - start.cpuSeconds;
      out.pageFaults = end.pageFaults - start.pageFaults;
      out.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
      return true;
    });
    if (!figures) {
      state.SkipWithError("a launch did not lay out the first rows");
      return;
    }
    state.SetIterationTime(figures->cpuSeconds);
    wall += figures->wallSeconds;
    faults += figures->pageFaults;
  }
  state.counters["wall_ms"] = benchmark::Counter(wall * 1e3 / double(state.iterations()));
  state.counters["page_faults"] = benchmark::Counter(faults / double(state.iterations()));
}
// The time column is the launch's CPU (manual time); wall_ms its wall time, page_faults the pages
// it touched first.
BENCHMARK(BM_LaunchToFirstCachedPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
