// A loopback server of Pemo script packages: answers "/pub/check_bizup" with a scripted offer and
// serves the offered zip under "/pkg/". Tests point JsUpdateManager::setPackageServerHost at host().
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/loopback_server.h"

namespace qmtest {

class PackageServer {
 public:
  struct Offer {
    std::optional<int> type = 1;  // nullopt: the reply carries no "type"
    std::string version = "1234";  // written as a JSON number
    int checkStatus = 200;
    int zipStatus = 200;
    std::string zipName = "package.zip";
    bool tamperZip = false;   // one byte in the middle of the zip flipped
    bool truncateZip = false;  // only the first half of the zip sent
    double delay = 0;          // real seconds before every reply
  };

  PackageServer();
  // The server stops first: its handlers read the offer and the zip below.
  ~PackageServer() { server_.stop(); }

  void setOffer(Offer offer);
  void setZip(std::string zip);

  // "127.0.0.1:<port>".
  std::string host() const;
  // The queries of the checks received so far.
  std::vector<std::string> checkQueries() const;
  size_t zipRequestCount() const;
  LoopbackServer& server() { return server_; }

 private:
  LoopbackServer server_;
  mutable std::mutex mutex_;
  Offer offer_;
  std::string zip_;
};

}  // namespace qmtest
