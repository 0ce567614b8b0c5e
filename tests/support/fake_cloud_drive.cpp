/*
 * Answers the fake storage server's POSTs and records them in a State that one mutex guards.
 * Bodies posted to /fts_handler are parsed into Chunks and answered from the queued raw replies
 * first, then by the offset protocol. Any other path is a download, checked against the cookie
 * registered with serveDownload. Integers in messages are big-endian, reply() builds the 16-byte
 * header for every answer, and the accessors return copies taken under the lock.
 */
#include "tests/support/fake_cloud_drive.h"

namespace qmtest {

namespace {

uint32_t read32(const std::string& text, size_t at) {
  // A read past the end yields 0 instead of failing.
  if (at + 4 > text.size()) return 0;
  return static_cast<uint32_t>(static_cast<uint8_t>(text[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[at + 3]));
}

void put32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(static_cast<uint8_t>(value >> shift));
}

LoopbackReply binary(std::string body) {
  LoopbackReply reply;
  reply.body = std::move(body);
  reply.headers = {{"Content-Type", "application/octet-stream"}};
  return reply;
}

FakeStorageServer::Chunk parseChunk(const LoopbackRequest& request) {
  FakeStorageServer::Chunk chunk;
  const std::string& body = request.body;
  chunk.body = body;
  chunk.userAgent = request.header("User-Agent");
  // A body shorter than the fixed 356-byte header keeps only body and userAgent, with magicOk
  // false and every number 0.
  if (body.size() < 356) return chunk;
  chunk.magicOk = body.compare(0, 4, "\xAB\xCD\x98\x76") == 0;
  chunk.headerConstant = read32(body, 4);
  chunk.restLength = read32(body, 12);
  chunk.key = body.substr(18, 304);
  chunk.digest = body.substr(324, 20);
  chunk.fileSize = read32(body, 344);
  chunk.offset = read32(body, 348);
  chunk.length = read32(body, 352);
  chunk.bytes = body.substr(356);
  return chunk;
}

}  // namespace

FakeStorageServer::FakeStorageServer() {
  // The handler holds only a weak reference, so once the state is gone it answers by closing the
  // connection.
  std::weak_ptr<State> weak = state_;
  server_.handle("POST", "*", [weak](const LoopbackRequest& request) {
    auto state = weak.lock();
    if (!state) return LoopbackReply::closed();
    std::lock_guard lock(state->mutex);
    if (request.path == "/fts_handler") {
      const Chunk chunk = parseChunk(request);
      state->chunks.push_back(chunk);
      // The chunk is recorded even when a queued reply answers it.
      if (!state->queued.empty()) {
        std::string next = std::move(state->queued.front());
        state->queued.pop_front();
        return binary(std::move(next));
      }
      // With fileSize 100000, a chunk at offset 0 of length 65536 gets sendMore(65536). The next
      // chunk, at 65536 with length 34464, reaches 100000 and gets complete().
      const uint32_t end = chunk.offset + chunk.length;
      return binary(end >= chunk.fileSize ? complete() : sendMore(end));
    }
    state->downloads.push_back(request);
    const auto file = state->files.find(request.path);
    if (file == state->files.end()) return LoopbackReply::text("", 404);
    const auto cookie = request.header("Cookie");
    // A missing or different cookie gets code 5 with an empty body.
    if (!cookie || *cookie != file->second.first) return binary(reply(5, ""));
    return binary(file->second.second);
  });
}

std::string FakeStorageServer::hostPort() const { return "127.0.0.1:" + std::to_string(server_.port()); }

std::string FakeStorageServer::reply(uint32_t code, const std::string& body, std::optional<uint32_t> declaredLength,
                                     bool goodMagic) {
  std::string out = goodMagic ? std::string("\xAB\xCD\x98\x76") : std::string("\x00\x00\x00\x00", 4);
  put32(out, code);
  put32(out, 0);
  // A declaredLength that differs from the body's size lets a test send a header that misstates
  // its body.
  put32(out, declaredLength.value_or(static_cast<uint32_t>(body.size())));
  return out + body;
}

std::string FakeStorageServer::sendMore(uint32_t next) {
  std::string body(1, '\x00');
  put32(body, next);
  return reply(0, body);
}

void FakeStorageServer::queueReplies(std::vector<std::string> replies) {
  std::lock_guard lock(state_->mutex);
  for (auto& reply : replies) state_->queued.push_back(std::move(reply));
}

std::vector<FakeStorageServer::Chunk> FakeStorageServer::chunks() const {
  std::lock_guard lock(state_->mutex);
  return state_->chunks;
}

void FakeStorageServer::serveDownload(const std::string& path, const std::string& cookie, const std::string& bytes) {
  std::lock_guard lock(state_->mutex);
  state_->files[path] = {cookie, bytes};
}

std::vector<LoopbackRequest> FakeStorageServer::downloads() const {
  std::lock_guard lock(state_->mutex);
  return state_->downloads;
}

}  // namespace qmtest
