// The HTTP request and reply the operator's servers exchange with whatever listener carries them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qmop {

using Headers = std::vector<std::pair<std::string, std::string>>;

// One request as a listener received it.
struct HTTPRequest {
  std::string method;
  std::string path;   // without the query
  std::string query;  // after "?", empty when none
  Headers headers;
  std::string body;

  // The first header of that name, compared without case.
  std::optional<std::string> header(const std::string& name) const;
};

// What the listener sends back.
struct HTTPReply {
  int status = 200;
  Headers headers;
  std::string body;
  // Real seconds to wait first (for demonstrations; tests hold instead).
  double delay = 0;
  // Wait until the listener releases held replies.
  bool hold = false;
  // Close the connection without answering.
  bool closeWithoutReply = false;

  static HTTPReply text(int status, std::string body, std::string contentType = "text/plain") {
    HTTPReply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", std::move(contentType)}};
    reply.body = std::move(body);
    return reply;
  }
};

}  // namespace qmop
