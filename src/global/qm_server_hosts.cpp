/*
 * Holds one process-wide QMServerHosts behind a mutex; current() hands out a copy and set()
 * replaces the whole value under the lock.
 */
#include "src/global/qm_server_hosts.h"

#include <mutex>

namespace {

std::mutex& hostsMutex() {
  static std::mutex mutex;
  return mutex;
}

QMServerHosts& hostsSlot() {
  static QMServerHosts hosts;
  return hosts;
}

}  // namespace

QMServerHosts QMServerHosts::current() {
  std::lock_guard lock(hostsMutex());
  return hostsSlot();
}

void QMServerHosts::set(QMServerHosts hosts) {
  std::lock_guard lock(hostsMutex());
  hostsSlot() = std::move(hosts);
}

std::string QMServerHosts::storageHost(int n) const {
  if (storageHosts.empty() || n < 1) return "";
  // Host 7 of five configured: (7 - 1) % 5 = 1, so the second host.
  return storageHosts[static_cast<size_t>(n - 1) % storageHosts.size()];
}

void QMServerHosts::reset() { set(QMServerHosts{}); }
