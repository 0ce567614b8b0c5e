// Where the Pemo platform's services are. The kit names each service by path; the origin in
// front of the path is configuration: a compiled default on a reserved name that resolves nowhere,
// unless an environment variable ("scheme://host[:port]") or a test says otherwise.
//
//   service   default origin                    environment variable
//   OpenAPI   https://openapi.pemo.invalid      QM_PEMO_OPENAPI_ORIGIN
//   Report    http://report.pemo.invalid        QM_PEMO_REPORT_ORIGIN   (usage reports)
//   Policy    http://policy.pemo.invalid        QM_PEMO_POLICY_ORIGIN   (policy configuration)
//   Collector http://collector.pemo.invalid      QM_PEMO_COLLECTOR_ORIGIN (the telemetry's uploads)
//   Portal    https://portal.pemo.invalid       QM_PEMO_PORTAL_ORIGIN   (its host is watched during a login)
//   CloudDrive https://clouddrive.pemo.invalid  QM_PEMO_CLOUDDRIVE_ORIGIN (the cloud drive's CGI calls)
//   MobileOAuth https://openmobile.pemo.invalid QM_PEMO_MOBILE_OAUTH_ORIGIN (the web login's page;
//              its host also serves the H5 share page, whose return URLs name it)
//   OpenCGI   https://opencgi.pemo.invalid      QM_PEMO_OPEN_CGI_ORIGIN (the share preview upload)
//
// Thread-safe; a change reaches the URLs made after it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct RezidarOrigin {
  std::string scheme = "https";
  std::string host = "openapi.pemo.invalid";
  std::optional<int> port;

  // "scheme://host[:port]".
  std::string text() const;
  // An origin of that text (a path or query in it is ignored); nullopt when it names no host.
  static std::optional<RezidarOrigin> fromText(std::string_view text);
};

enum class RezidarService { OpenAPI, Report, Policy, Collector, Portal, CloudDrive, MobileOAuth, OpenCGI };

class RezidarHosts {
 public:
  static RezidarOrigin origin(RezidarService service);
  static void setOrigin(RezidarService service, RezidarOrigin origin);
  // The service's origin, "/" and path (a leading "/" of path is not doubled).
  static std::string url(RezidarService service, std::string_view path);

  static RezidarOrigin openAPIOrigin() { return origin(RezidarService::OpenAPI); }
  static void setOpenAPIOrigin(RezidarOrigin o) { setOrigin(RezidarService::OpenAPI, std::move(o)); }
  static std::string openAPIURL(std::string_view path) { return url(RezidarService::OpenAPI, path); }

  // Every service back to the environment's origin or the compiled default.
  static void resetForTesting();
};
