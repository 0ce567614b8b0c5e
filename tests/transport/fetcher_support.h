// What the fetcher tests share: a fixture with a loopback server, a fresh home and a clean static
// jar, and a recorder of a fetch's single report.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/paths.h"
#include "platform/ui/application.h"
#include "src/transport/grv_http_fetcher.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_loop.h"

namespace fetchertest {

// Every report a fetch made; a sound fetch makes exactly one per begin.
struct Report {
  // Guards data and error, which the completion handler writes from whatever thread reports.
  std::mutex mutex;
  // Atomic so pump predicates can poll it without taking the mutex.
  std::atomic<int> count{0};
  std::optional<ns::Data> data;
  ns::ErrorPtr error;

  std::string body() {
    std::lock_guard lock(mutex);
    // "(nil)" marks no data at all, so it stays distinct from an empty body, which gives "".
    return data ? ns::stringFromData(*data) : "(nil)";
  }
  int64_t code() {
    std::lock_guard lock(mutex);
    // 0 means no error was reported.
    return error ? error->code() : 0;
  }
  std::string domain() {
    std::lock_guard lock(mutex);
    // An empty string means no error was reported.
    return error ? error->domain() : "";
  }
};

// Counts the fetcher notifications by name.
class NotificationLog {
 public:
  // Registers one observer block for each of the four fetcher notifications on the default center,
  // with this log as the observer.
  NotificationLog() {
    for (const char* name : {kGRVHTTPFetcherStartedNotification, kGRVHTTPFetcherStoppedNotification,
                             kGRVHTTPFetcherRetryDelayStartedNotification, kGRVHTTPFetcherRetryDelayStoppedNotification}) {
      // Names are appended in arrival order under the lock, since notifications may be posted from
      // more than one thread.
      ns::NotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const ns::Notification& n) {
        std::lock_guard lock(mutex_);
        names_.push_back(n.name);
      });
    }
  }
  // Removes every registration made with this observer.
  ~NotificationLog() { ns::NotificationCenter::defaultCenter().removeObserver(this); }
  std::vector<std::string> names() const {
    std::lock_guard lock(mutex_);
    return names_;
  }
  // Counts from the start of the log, so repeated waits compare against running totals.
  size_t count(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count(names_.begin(), names_.end(), name));
  }

 private:
  // Mutable so the const readers can still lock it.
  mutable std::mutex mutex_;
  std::vector<std::string> names_;
};

class FetcherTest : public qmtest::MainLoopTest {
 protected:
  // Each test starts with a freshly reset application and an empty static cookie jar.
  FetcherTest() {
    ui::Application::resetForTesting();
    GRVHTTPFetcher::staticCookieStorage()->removeAllCookies();
  }
  // The jar is emptied again and the connection class is reset, so a test that swaps in its own
  // connection factory does not affect later tests.
  ~FetcherTest() override {
    GRVHTTPFetcher::staticCookieStorage()->removeAllCookies();
    GRVHTTPFetcher::setConnectionClass(nullptr);
  }

  // Builds the loopback server's URL for the path. The URLWithString result is dereferenced
  // without a check.
  ns::URLRequest request(std::string_view path) const { return ns::URLRequest(*ns::URL::URLWithString(server_.url(path))); }
  std::shared_ptr<GRVHTTPFetcher> fetcher(std::string_view path) const { return GRVHTTPFetcher::fetcherWithRequest(request(path)); }

  // The handler holds the report by shared_ptr, so the report stays alive while the fetch runs.
  // `began`, if given, receives the begin's return value.
  static std::shared_ptr<Report> begin(GRVHTTPFetcher& fetcher, bool* began = nullptr) {
    auto report = std::make_shared<Report>();
    const bool ok = fetcher.beginFetchWithCompletionHandler(
        [report](const std::optional<ns::Data>& data, const ns::ErrorPtr& error) {
          std::lock_guard lock(report->mutex);
          report->data = data;
          report->error = error;
          ++report->count;
        });
    if (began) *began = ok;
    return report;
  }
  // Begins and pumps the main loop until the report arrives.
  static std::shared_ptr<Report> fetch(GRVHTTPFetcher& fetcher) {
    auto report = begin(fetcher);
    // EXPECT rather than ASSERT, so the report is still returned, with count 0, if it never
    // arrives.
    EXPECT_TRUE(pumpUntil([&] { return report->count.load() > 0; }));
    return report;
  }

  ns::paths::ScopedTemporaryHome home_;
  qmtest::LoopbackServer server_;
};

}  // namespace fetchertest
