// The storage server of the Pemo cloud drive on loopback, written from the transfer protocol:
// uploads are POSTs to "/fts_handler" carrying one framed chunk each (magic AB CD 98 76, 1000, 0,
// the rest's length, the 304-byte key field, the 20-byte digest, file size, offset, chunk length,
// the bytes); it answers by the protocol (status 0 with the next offset, 1 when the file is whole)
// unless a test queued raw replies. Downloads are POSTs to "/fts_handler/<path>/" that must carry
// the ticket's cookie; a wrong cookie gets the 16-byte error header with code 5.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/loopback_server.h"

namespace qmtest {

class FakeStorageServer {
 public:
  struct Chunk {
    bool magicOk = false;
    uint32_t headerConstant = 0;
    uint32_t restLength = 0;
    std::string key;     // the key field as sent (304 bytes)
    std::string digest;  // 20 bytes
    uint32_t fileSize = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
    std::string bytes;
    std::string body;  // the whole message
    std::optional<std::string> userAgent;
  };

  FakeStorageServer();

  // "127.0.0.1:<port>", as a ticket names the server.
  std::string hostPort() const;
  int port() const { return server_.port(); }

  // A reply header: magic (or a wrong one), code, 0, the body's declared length, then the body.
  static std::string reply(uint32_t code, const std::string& body, std::optional<uint32_t> declaredLength = std::nullopt,
                           bool goodMagic = true);
  // Status 0 with the next offset; status 1; status 2.
  static std::string sendMore(uint32_t next) ;
  static std::string complete() { return reply(0, std::string(1, '\x01')); }
  static std::string sendAgain() { return reply(0, std::string(1, '\x02')); }

  // Replies given in turn to the next chunks, before the protocol's own.
  void queueReplies(std::vector<std::string> replies);
  std::vector<Chunk> chunks() const;

  // A download at path for the cookie "name=value".
  void serveDownload(const std::string& path, const std::string& cookie, const std::string& bytes);
  std::vector<LoopbackRequest> downloads() const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::deque<std::string> queued;
    std::vector<Chunk> chunks;
    std::map<std::string, std::pair<std::string, std::string>> files;
    std::vector<LoopbackRequest> downloads;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
  LoopbackServer server_;
};

}  // namespace qmtest
