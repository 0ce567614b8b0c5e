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

void QMServerHosts::reset() { set(QMServerHosts{}); }
