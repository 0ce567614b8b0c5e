// Where the Pemo open-platform API is. The kit's calls name the API by path; the origin in front
// of the path is configuration: https on a reserved name that resolves nowhere unless the
// environment variable QM_PEMO_OPENAPI_ORIGIN ("scheme://host[:port]") or a test says otherwise.
// Thread-safe; a change reaches the URLs made after it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct RezidarOrigin {
  std::string scheme = "https";
  std::string host = "openapi.pemo.invalid";
  std::optional<int> port;

  // "scheme://host[:port]".
  std::string text() const;
  // An origin of that text (a path or query in it is ignored); nullopt when it names no host.
  static std::optional<RezidarOrigin> fromText(std::string_view text);
};

class RezidarHosts {
 public:
  static RezidarOrigin openAPIOrigin();
  static void setOpenAPIOrigin(RezidarOrigin origin);
  // Back to the environment's origin or the compiled default.
  static void resetForTesting();
  // The origin, "/" and path (a leading "/" of path is not doubled).
  static std::string openAPIURL(std::string_view path);
};
