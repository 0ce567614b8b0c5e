/*
 * Keeps one origin per RezidarService in a table guarded by a mutex. Each slot is filled on its
 * first lookup, from the service's environment variable or, when that is absent or names no host,
 * from its compiled default. setOrigin overrides a slot, resetForTesting empties all of them so
 * the next lookup reads the environment again, and url joins a slot's origin to a path.
 */
#include "src/sdk/pemo/request/rezidar_hosts.h"

#include <cstdlib>
#include <iterator>
#include <mutex>

#include "platform/foundation/url.h"

namespace {

struct ServiceDefault {
  const char* variable;
  const char* scheme;
  const char* host;
};

// Indexed by RezidarService.
constexpr ServiceDefault kDefaults[] = {
    {"QM_PEMO_OPENAPI_ORIGIN", "https", "openapi.pemo.invalid"},
    {"QM_PEMO_REPORT_ORIGIN", "http", "report.pemo.invalid"},
    {"QM_PEMO_POLICY_ORIGIN", "http", "policy.pemo.invalid"},
    {"QM_PEMO_COLLECTOR_ORIGIN", "http", "collector.pemo.invalid"},
    {"QM_PEMO_PORTAL_ORIGIN", "https", "portal.pemo.invalid"},
    {"QM_PEMO_CLOUDDRIVE_ORIGIN", "https", "clouddrive.pemo.invalid"},
    {"QM_PEMO_MOBILE_OAUTH_ORIGIN", "https", "openmobile.pemo.invalid"},
    {"QM_PEMO_OPEN_CGI_ORIGIN", "https", "opencgi.pemo.invalid"},
};
// RezidarService has eight enumerators and kDefaults eight rows in the same order, so every enum
// value indexes its own row; a new service needs both.
constexpr size_t kServiceCount = std::size(kDefaults);

std::mutex mutex;
// An empty slot means the service has not been looked up since start or since the last reset.
std::optional<RezidarOrigin> configured[kServiceCount];

RezidarOrigin initialOrigin(const ServiceDefault& defaults) {
  if (const char* text = std::getenv(defaults.variable)) {
    // A value that fromText rejects falls through to the default instead of failing the lookup.
    if (auto origin = RezidarOrigin::fromText(text)) return *origin;
  }
  return RezidarOrigin{defaults.scheme, defaults.host, std::nullopt};
}

}  // namespace

std::string RezidarOrigin::text() const {
  const bool literalIPv6 = host.find(':') != std::string::npos;
  return scheme + "://" + (literalIPv6 ? "[" + host + "]" : host) + (port ? ":" + std::to_string(*port) : std::string());
}

std::optional<RezidarOrigin> RezidarOrigin::fromText(std::string_view text) {
  const auto url = ns::URL::URLWithString(text);
  // Rejects text that does not parse, has no scheme, or has a missing or empty host.
  if (!url || url->scheme().empty() || !url->host() || url->host()->empty()) return std::nullopt;
  return RezidarOrigin{url->scheme(), *url->host(), url->port()};
}

RezidarOrigin RezidarHosts::origin(RezidarService service) {
  const auto index = static_cast<size_t>(service);
  std::lock_guard lock(mutex);
  // Filling under the lock means concurrent first lookups read the environment only once.
  if (!configured[index]) configured[index] = initialOrigin(kDefaults[index]);
  return *configured[index];
}

void RezidarHosts::setOrigin(RezidarService service, RezidarOrigin origin) {
  std::lock_guard lock(mutex);
  configured[static_cast<size_t>(service)] = std::move(origin);
}

void RezidarHosts::resetForTesting() {
  std::lock_guard lock(mutex);
  for (auto& origin : configured) origin.reset();
}

std::string RezidarHosts::url(RezidarService service, std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return origin(service).text() + "/" + std::string(path);
}
