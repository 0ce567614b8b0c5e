/*
 * Serves script package updates on a loopback server from one scripted Offer and one stored zip,
 * both guarded by one mutex so a test can change either between requests. The check reply is JSON
 * whose "url" points back at this server's own "/pkg/<zipName>" path. The catch-all GET handler
 * serves only that path, from a copy of the zip that may be corrupted. checkQueries and
 * zipRequestCount read the server's request log and pick requests by path.
 */
#include "tests/support/package_server.h"

namespace qmtest {

PackageServer::PackageServer() {
  server_.handle("GET", "/pub/check_bizup", [this](const LoopbackRequest&) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The version is spliced in without quotes, so "1234" becomes "version":1234 and a non-numeric
    // version would make the body invalid JSON.
    std::string body = "{\"url\":\"" + server_.url("/pkg/" + offer_.zipName) + "\",\"version\":" + offer_.version;
    // With no type the key is left out entirely rather than written as null.
    if (offer_.type) body += ",\"type\":" + std::to_string(*offer_.type);
    body += "}\n";
    LoopbackReply reply = LoopbackReply::text(body, offer_.checkStatus);
    reply.delay = offer_.delay;
    return reply;
  });
  server_.handle("GET", "*", [this](const LoopbackRequest& request) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Any other path, including an earlier zipName after setOffer, gets a 404.
    if (request.path != "/pkg/" + offer_.zipName) return LoopbackReply::text("not found", 404);
    // A copy, so corruption never reaches zip_ and each request starts from the original bytes.
    std::string zip = zip_;
    // The empty check keeps size()/2 from indexing into an empty string.
    if (offer_.tamperZip && !zip.empty()) zip[zip.size() / 2] = static_cast<char>(zip[zip.size() / 2] ^ 0x5A);
    // Truncation runs after tampering: with both set on a 10-byte zip, byte 5 is flipped, then
    // resize(5) keeps bytes 0 to 4, so the flip never reaches the client.
    if (offer_.truncateZip) zip.resize(zip.size() / 2);
    LoopbackReply reply;
    reply.status = offer_.zipStatus;
    reply.headers = {{"Content-Type", "application/zip"}};
    // A non-200 status still carries the zip Content-Type, but with a short text body.
    reply.body = offer_.zipStatus == 200 ? zip : "error page";
    reply.delay = offer_.delay;
    return reply;
  });
}

void PackageServer::setOffer(Offer offer) {
  std::lock_guard<std::mutex> lock(mutex_);
  offer_ = std::move(offer);
}

void PackageServer::setZip(std::string zip) {
  std::lock_guard<std::mutex> lock(mutex_);
  zip_ = std::move(zip);
}

std::string PackageServer::host() const { return "127.0.0.1:" + std::to_string(server_.port()); }

std::vector<std::string> PackageServer::checkQueries() const {
  std::vector<std::string> queries;
  for (const auto& request : server_.requests()) {
    if (request.path == "/pub/check_bizup") queries.push_back(request.query);
  }
  return queries;
}

size_t PackageServer::zipRequestCount() const {
  size_t count = 0;
  // rfind at position 0 is a prefix test, so requests for any name under "/pkg/" count, including
  // ones answered 404.
  for (const auto& request : server_.requests()) count += request.path.rfind("/pkg/", 0) == 0 ? 1 : 0;
  return count;
}

}  // namespace qmtest
