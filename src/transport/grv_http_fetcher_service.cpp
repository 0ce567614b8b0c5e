/*
 * Implements the service's fetcher factory and its per-host admission. Each new fetcher gets a
 * snapshot of the settings, copied under mutex_ and applied after the lock is released. Fetchers
 * call fetcherShouldBeginFetching when they begin and fetcherDidStop when they end. In between, a
 * tracked fetcher sits in runningHosts_ or delayedHosts_ under its lower-cased host and carries
 * that host and its start run loop. Promoted and bulk-stopped fetchers are started or stopped only
 * after the lock is released, and the history switches forward to whichever history object is
 * current.
 */
#include "src/transport/grv_http_fetcher_service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "platform/foundation/run_loop.h"

NS_DEFINE_CLASS(GRVHTTPFetcherService, ns::Object)

namespace {

// The host a fetcher is tracked under; empty when its request has none.
std::string hostOf(const std::optional<ns::URL>& url) {
  // Lower-casing puts "Example.COM" and "example.com" under one key; a missing URL or host gives
  // the empty key, which admission leaves untracked.
  std::string host = url ? url->host().value_or("") : "";
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host;
}

std::string hostOf(const GRVHTTPFetcher& fetcher) {
  auto request = fetcher.mutableRequest();
  return hostOf(request ? std::optional<ns::URL>(request->url()) : std::nullopt);
}

bool removeFetcher(std::vector<std::shared_ptr<GRVHTTPFetcher>>& list, const GRVHTTPFetcher* fetcher) {
  // Fetchers are matched by identity, not by request, and only the first match is erased; the
  // result tells whether it was there.
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& f) { return f.get() == fetcher; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

bool containsFetcher(const GRVHTTPFetcherService::HostLists& lists, const std::string& host,
                     const GRVHTTPFetcher* fetcher) {
  auto it = lists.find(host);
  if (it == lists.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](const auto& f) { return f.get() == fetcher; });
}

// Runs work on the fetcher's start thread unless it reports to a delegate queue or that thread is
// the current one.
void performOnStartThread(const std::shared_ptr<GRVHTTPFetcher>& fetcher, std::function<void()> work) {
  auto thread = fetcher->thread();
  // The work runs at once when the fetcher has a delegate queue, has no recorded thread (it was
  // never admitted), or that thread is the current one; otherwise it is queued on the run loop
  // recorded at admission.
  if (!fetcher->delegateQueue() && thread && !thread->isCurrent()) {
    thread->perform(std::move(work));
  } else {
    work();
  }
}

}  // namespace

// fetchHistory_ is never null: this constructor and setFetchHistory are its only writers and both
// guarantee an object, which the history switches rely on.
GRVHTTPFetcherService::GRVHTTPFetcherService() : fetchHistory_(std::make_shared<GRVHTTPFetchHistory>()) {}

GRVHTTPFetcherService::~GRVHTTPFetcherService() = default;

std::shared_ptr<GRVHTTPFetcherServiceProtocol> GRVHTTPFetcherService::selfAsService() {
  // Relies on the service being held by a shared_ptr.
  return std::dynamic_pointer_cast<GRVHTTPFetcherServiceProtocol>(shared_from_this());
}

// --- Making fetchers.

std::shared_ptr<GRVHTTPFetcher> GRVHTTPFetcherService::fetcherWithRequest(const ns::URLRequest& request,
                                                                          const FetcherClass& fetcherClass) {
  // An empty fetcherClass falls back to the plain GRVHTTPFetcher.
  return configureFetcher(fetcherClass ? fetcherClass(request) : GRVHTTPFetcher::fetcherWithRequest(request));
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPFetcherService::configureFetcher(std::shared_ptr<GRVHTTPFetcher> fetcher) {
  if (!fetcher) return nullptr;
  std::shared_ptr<GRVHTTPFetchHistory> history;
  std::shared_ptr<ns::OperationQueue> queue;
  std::vector<std::string> modes;
  std::optional<ns::URLCredential> credential;
  std::optional<ns::URLCredential> proxyCredential;
  std::shared_ptr<GRVFetcherAuthorizationProtocol> authorizer;
  std::string userAgent;
  double timeout;
  {
    // All locked settings are copied under one lock, so a fetcher never gets a mix of old and new
    // values. The fetcher's setters then run after the lock is released, so a call back into the
    // service's locked getters cannot block on the non-recursive mutex.
    std::lock_guard lock(mutex_);
    history = fetchHistory_;
    queue = delegateQueue_;
    modes = runLoopModes_;
    credential = credential_;
    proxyCredential = proxyCredential_;
    authorizer = authorizer_;
    userAgent = userAgent_;
    timeout = timeout_;
  }
  fetcher->setFetchHistory(history);
  fetcher->setDelegateQueue(queue);
  fetcher->setRunLoopModes(std::move(modes));
  fetcher->setCookieStorageMethod(cookieStorageMethod());
  fetcher->setCredential(std::move(credential));
  fetcher->setProxyCredential(std::move(proxyCredential));
  fetcher->setShouldFetchInBackground(shouldFetchInBackground());
  fetcher->setAuthorizer(std::move(authorizer));
  fetcher->setService(selfAsService());
  if (auto prepared = fetcher->mutableRequest()) {
    // A User-Agent already on the request wins over the service's, and a timeout of 0 or less
    // leaves the request's own time-out; the edited request is set back on the fetcher.
    if (!userAgent.empty() && !prepared->valueForHTTPHeaderField("User-Agent")) prepared->setValue(userAgent, "User-Agent");
    if (timeout > 0) prepared->setTimeoutInterval(timeout);
    fetcher->setMutableRequest(std::move(prepared));
  }
  return fetcher;
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPFetcherService::fetcherWithRequest(const ns::URLRequest& request) {
  return fetcherWithRequest(request, nullptr);
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPFetcherService::fetcherWithURL(const ns::URL& url) {
  return fetcherWithRequest(ns::URLRequest(url));
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPFetcherService::fetcherWithURLString(std::string_view text) {
  if (auto url = ns::URL::URLWithString(text)) return fetcherWithURL(*url);
  // Configured like any other, so that its failure to begin is reported the usual way.
  return configureFetcher(GRVHTTPFetcher::fetcherWithRequest(std::nullopt));
}

// --- Admission.

bool GRVHTTPFetcherService::fetcherShouldBeginFetching(const std::shared_ptr<GRVHTTPFetcher>& fetcher) {
  // A fetcher with no host runs at once and untracked. One already in the running list was
  // admitted before and runs again; one still waiting stays put.
  const std::string host = hostOf(*fetcher);
  if (host.empty()) return true;
  std::lock_guard lock(mutex_);
  if (containsFetcher(runningHosts_, host, fetcher.get())) return true;
  if (containsFetcher(delayedHosts_, host, fetcher.get())) return false;  // begun again while waiting
  // Host and start thread are recorded before the limit check, so a delayed fetcher also carries
  // them for fetcherDidStop and startFetcher. Example: with max 2 and two fetchers running for
  // "a.com", a third is appended to delayedHosts_["a.com"] and told not to begin.
  fetcher->setServiceHost(host);
  fetcher->setThread(ns::RunLoop::current().shared_from_this());
  const uint32_t max = maxRunningFetchersPerHost();
  auto running = runningHosts_.find(host);
  if (max != 0 && running != runningHosts_.end() && running->second.size() >= max) {
    delayedHosts_[host].push_back(fetcher);
    return false;
  }
  runningHosts_[host].push_back(fetcher);
  return true;
}

void GRVHTTPFetcherService::fetcherDidStop(const std::shared_ptr<GRVHTTPFetcher>& fetcher) {
  std::vector<std::shared_ptr<GRVHTTPFetcher>> toStart;
  {
    std::lock_guard lock(mutex_);
    const auto host = fetcher->serviceHost();
    // No service host means the fetcher was never tracked or was already released, so there is
    // nothing to free.
    if (!host) return;
    // operator[] may create empty lists; they are erased again further down, so no empty entry
    // outlives this call.
    auto& running = runningHosts_[*host];
    auto& delayed = delayedHosts_[*host];
    removeFetcher(running, fetcher.get());
    removeFetcher(delayed, fetcher.get());
    const uint32_t max = maxRunningFetchersPerHost();
    // Several may start when the limit was raised meanwhile. Strict less-than keeps the earliest
    // of equal priorities; for waiting priorities [5, 1, 1] the first 1 starts. A promoted fetcher
    // joins the running list before it is started, so its second admission request finds it there
    // and returns true.
    while (!delayed.empty() && (max == 0 || running.size() < max)) {
      auto pick = delayed.begin();
      for (auto it = delayed.begin(); it != delayed.end(); ++it)
        if ((*it)->servicePriority() < (*pick)->servicePriority()) pick = it;
      auto next = *pick;
      delayed.erase(pick);
      running.push_back(next);
      toStart.push_back(std::move(next));
    }
    if (running.empty()) runningHosts_.erase(*host);
    if (delayed.empty()) delayedHosts_.erase(*host);
    // Clearing host and thread makes a later begin go through admission afresh.
    fetcher->setServiceHost(std::nullopt);
    fetcher->setThread(nullptr);
  }
  // Started outside the lock, since beginning calls back into fetcherShouldBeginFetching, which
  // takes mutex_.
  for (const auto& next : toStart) startFetcher(next);
}

bool GRVHTTPFetcherService::isDelayingFetcher(const GRVHTTPFetcher& fetcher) const {
  // The host is recomputed from the current request, not taken from the recorded service host.
  const std::string host = hostOf(fetcher);
  std::lock_guard lock(mutex_);
  return containsFetcher(delayedHosts_, host, &fetcher);
}

void GRVHTTPFetcherService::startFetcher(const std::shared_ptr<GRVHTTPFetcher>& fetcher) {
  // The lambda holds the shared_ptr, keeping the fetcher alive until the queued work has run.
  performOnStartThread(fetcher, [fetcher] { fetcher->beginFetchMayDelay(false, true); });
}

void GRVHTTPFetcherService::stopFetcher(const std::shared_ptr<GRVHTTPFetcher>& fetcher) {
  performOnStartThread(fetcher, [fetcher] { fetcher->stopFetching(); });
}

// --- Counting and finding.

size_t GRVHTTPFetcherService::countLocked(const HostLists& lists) {
  size_t count = 0;
  for (const auto& [host, list] : lists) count += list.size();
  return count;
}

size_t GRVHTTPFetcherService::numberOfFetchers() const {
  std::lock_guard lock(mutex_);
  return countLocked(runningHosts_) + countLocked(delayedHosts_);
}

size_t GRVHTTPFetcherService::numberOfRunningFetchers() const {
  std::lock_guard lock(mutex_);
  return countLocked(runningHosts_);
}

size_t GRVHTTPFetcherService::numberOfDelayedFetchers() const {
  std::lock_guard lock(mutex_);
  return countLocked(delayedHosts_);
}

std::vector<std::shared_ptr<GRVHTTPFetcher>> GRVHTTPFetcherService::issuedFetchersWithRequestURL(
    const ns::URL& url) const {
  std::vector<std::shared_ptr<GRVHTTPFetcher>> candidates;
  const std::string host = hostOf(url);
  if (host.empty()) return candidates;
  {
    std::lock_guard lock(mutex_);
    for (const HostLists* lists : {&runningHosts_, &delayedHosts_}) {
      auto it = lists->find(host);
      if (it != lists->end()) candidates.insert(candidates.end(), it->second.begin(), it->second.end());
    }
  }
  // Fetchers are asked for their URLs outside the service's lock.
  std::erase_if(candidates, [&](const auto& fetcher) {
    auto request = fetcher->mutableRequest();
    return !request || request->url().absoluteString() != url.absoluteString();
  });
  return candidates;
}

void GRVHTTPFetcherService::stopAllFetchers() {
  HostLists delayed;
  {
    std::lock_guard lock(mutex_);
    // Swapping empties the service's lists before any stop. Waiting fetchers go first, so when
    // running ones stop, fetcherDidStop finds nothing to promote and finds nothing to remove
    // either.
    delayed.swap(delayedHosts_);
  }
  for (const auto& [host, list] : delayed)
    for (const auto& fetcher : list) stopFetcher(fetcher);
  HostLists running;
  {
    std::lock_guard lock(mutex_);
    running.swap(runningHosts_);
  }
  for (const auto& [host, list] : running)
    for (const auto& fetcher : list) stopFetcher(fetcher);
}

bool GRVHTTPFetcherService::waitForCompletionOfAllFetchersWithTimeout(double timeout) {
  // A negative timeout counts as 0: with fetchers held the first check returns false, with none it
  // returns true.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, timeout));
  while (numberOfFetchers() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // Pumping the current run loop lets callbacks scheduled on this thread arrive and stop their
    // fetchers. Off the main thread with a delegate queue, callbacks arrive on that queue, so a
    // sleep suffices.
    if (ns::RunLoop::isMainThread() || !delegateQueue()) {
      ns::RunLoop::current().runOnce(0.001);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

// --- History switches.

bool GRVHTTPFetcherService::shouldCacheETaggedData() const { return fetchHistory()->shouldCacheETaggedData(); }
// The history is fetched under the lock, then called outside it.
void GRVHTTPFetcherService::setShouldCacheETaggedData(bool cache) { fetchHistory()->setShouldCacheETaggedData(cache); }
uint32_t GRVHTTPFetcherService::ETaggedDataCacheCapacity() const { return fetchHistory()->memoryCapacity(); }
void GRVHTTPFetcherService::setETaggedDataCacheCapacity(uint32_t capacity) {
  fetchHistory()->setMemoryCapacity(capacity);
}
bool GRVHTTPFetcherService::shouldRememberETags() const { return fetchHistory()->shouldRememberETags(); }
void GRVHTTPFetcherService::setShouldRememberETags(bool remember) { fetchHistory()->setShouldRememberETags(remember); }
void GRVHTTPFetcherService::clearETaggedDataCache() { fetchHistory()->clearETaggedDataCache(); }
void GRVHTTPFetcherService::clearHistory() { fetchHistory()->clearHistory(); }

// --- Settings.

std::shared_ptr<GRVHTTPFetchHistory> GRVHTTPFetcherService::fetchHistory() const {
  std::lock_guard lock(mutex_);
  return fetchHistory_;
}

void GRVHTTPFetcherService::setFetchHistory(std::shared_ptr<GRVHTTPFetchHistory> history) {
  std::lock_guard lock(mutex_);
  // A null history is replaced by a new default one, keeping fetchHistory_ non-null.
  fetchHistory_ = history ? std::move(history) : std::make_shared<GRVHTTPFetchHistory>();
}

std::shared_ptr<ns::OperationQueue> GRVHTTPFetcherService::delegateQueue() const {
  std::lock_guard lock(mutex_);
  return delegateQueue_;
}

void GRVHTTPFetcherService::setDelegateQueue(std::shared_ptr<ns::OperationQueue> queue) {
  std::lock_guard lock(mutex_);
  delegateQueue_ = std::move(queue);
}

std::vector<std::string> GRVHTTPFetcherService::runLoopModes() const {
  std::lock_guard lock(mutex_);
  return runLoopModes_;
}

void GRVHTTPFetcherService::setRunLoopModes(std::vector<std::string> modes) {
  std::lock_guard lock(mutex_);
  runLoopModes_ = std::move(modes);
}

std::string GRVHTTPFetcherService::userAgent() const {
  std::lock_guard lock(mutex_);
  return userAgent_;
}

void GRVHTTPFetcherService::setUserAgent(std::string userAgent) {
  std::lock_guard lock(mutex_);
  userAgent_ = std::move(userAgent);
}

double GRVHTTPFetcherService::timeout() const {
  std::lock_guard lock(mutex_);
  return timeout_;
}

void GRVHTTPFetcherService::setTimeout(double seconds) {
  std::lock_guard lock(mutex_);
  timeout_ = seconds;
}

std::optional<ns::URLCredential> GRVHTTPFetcherService::credential() const {
  std::lock_guard lock(mutex_);
  return credential_;
}

void GRVHTTPFetcherService::setCredential(std::optional<ns::URLCredential> credential) {
  std::lock_guard lock(mutex_);
  credential_ = std::move(credential);
}

std::optional<ns::URLCredential> GRVHTTPFetcherService::proxyCredential() const {
  std::lock_guard lock(mutex_);
  return proxyCredential_;
}

void GRVHTTPFetcherService::setProxyCredential(std::optional<ns::URLCredential> credential) {
  std::lock_guard lock(mutex_);
  proxyCredential_ = std::move(credential);
}

std::shared_ptr<GRVFetcherAuthorizationProtocol> GRVHTTPFetcherService::authorizer() const {
  std::lock_guard lock(mutex_);
  return authorizer_;
}

void GRVHTTPFetcherService::setAuthorizer(std::shared_ptr<GRVFetcherAuthorizationProtocol> authorizer) {
  std::shared_ptr<GRVFetcherAuthorizationProtocol> old;
  {
    std::lock_guard lock(mutex_);
    // Setting the same authorizer again returns early, leaving its link to this service untouched.
    if (authorizer == authorizer_) return;
    old = std::exchange(authorizer_, authorizer);
  }
  auto me = selfAsService();
  // The old authorizer, kept alive by old, is detached only while it still names this service, so
  // one since attached to another service keeps that link. Both calls run outside the lock.
  if (old && old->fetcherService() == me) old->setFetcherService({});
  if (authorizer) authorizer->setFetcherService(me);
}

GRVHTTPFetcherService::HostLists GRVHTTPFetcherService::runningHosts() const {
  std::lock_guard lock(mutex_);
  return runningHosts_;
}

void GRVHTTPFetcherService::setRunningHosts(HostLists hosts) {
  std::lock_guard lock(mutex_);
  // The lists are replaced wholesale; no fetcher is started or stopped, and recorded service hosts
  // are left as they were.
  runningHosts_ = std::move(hosts);
}

GRVHTTPFetcherService::HostLists GRVHTTPFetcherService::delayedHosts() const {
  std::lock_guard lock(mutex_);
  return delayedHosts_;
}

void GRVHTTPFetcherService::setDelayedHosts(HostLists hosts) {
  std::lock_guard lock(mutex_);
  delayedHosts_ = std::move(hosts);
}
