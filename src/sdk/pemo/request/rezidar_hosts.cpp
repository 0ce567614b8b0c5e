#include "src/sdk/pemo/request/rezidar_hosts.h"

#include <cstdlib>
#include <mutex>

#include "platform/foundation/url.h"

namespace {

std::mutex mutex;
std::optional<RezidarOrigin> configured;

RezidarOrigin initialOrigin() {
  if (const char* text = std::getenv("QM_PEMO_OPENAPI_ORIGIN")) {
    if (auto origin = RezidarOrigin::fromText(text)) return *origin;
  }
  return RezidarOrigin{};
}

}  // namespace

std::string RezidarOrigin::text() const {
  const bool literalIPv6 = host.find(':') != std::string::npos;
  return scheme + "://" + (literalIPv6 ? "[" + host + "]" : host) + (port ? ":" + std::to_string(*port) : std::string());
}

std::optional<RezidarOrigin> RezidarOrigin::fromText(std::string_view text) {
  const auto url = ns::URL::URLWithString(text);
  if (!url || url->scheme().empty() || !url->host() || url->host()->empty()) return std::nullopt;
  return RezidarOrigin{url->scheme(), *url->host(), url->port()};
}

RezidarOrigin RezidarHosts::openAPIOrigin() {
  std::lock_guard lock(mutex);
  if (!configured) configured = initialOrigin();
  return *configured;
}

void RezidarHosts::setOpenAPIOrigin(RezidarOrigin origin) {
  std::lock_guard lock(mutex);
  configured = std::move(origin);
}

void RezidarHosts::resetForTesting() {
  std::lock_guard lock(mutex);
  configured.reset();
}

std::string RezidarHosts::openAPIURL(std::string_view path) {
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return openAPIOrigin().text() + "/" + std::string(path);
}
