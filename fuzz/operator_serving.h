// The operator's server as its fuzz targets drive it: a fresh server whose form API "decrypts"
// even-length hex to itself (standing in for the private key), answering one request twice, the
// second time against whatever the first left behind.
#pragma once

#include <optional>
#include <string>

#include "operator/operator_server.h"

namespace qmfuzz {

inline void serveTwice(const qmop::HTTPRequest& request) {
  qmop::OperatorServer server;
  server.formAPI().setDecryptor([](const std::string& hex) -> std::optional<std::string> {
    if (hex.size() % 2 != 0) return std::nullopt;
    return hex;
  });
  (void)server.handle(request);
  (void)server.handle(request);
}

}  // namespace qmfuzz
