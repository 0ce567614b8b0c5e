#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <unistd.h>

#include "tests/support/test_certificates.h"

namespace qmtest {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// The server library gives handlers no socket, so the accepted socket of a request is found
// among the process's descriptors by its two ports, and shut down under the library's feet.
void shutDownConnection(int localPort, int remotePort) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (!end || *end != '\0' || fd < 0) continue;
    sockaddr_storage local{}, peer{};
    socklen_t localLength = sizeof(local), peerLength = sizeof(peer);
    if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
    if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
    if (portOf(local) == localPort && portOf(peer) == remotePort) {
      shutdown(static_cast<int>(fd), SHUT_RDWR);
      break;
    }
  }
  closedir(dir);
}

// Where a multipart content type waits while the body is read (see the constructor).
constexpr char kHiddenContentType[] = "X-Loopback-Hidden-Content-Type";

}  // namespace

std::optional<std::string> LoopbackRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (sameName(key, name)) return value;
  return std::nullopt;
}

struct LoopbackServer::State {
  std::unique_ptr<httplib::Server> server;
  bool tls = false;
  std::thread thread;
  int port = -1;

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool stopping = false;
  bool stopped = false;
  std::vector<LoopbackRequest> log;
  // Connections that carried requests, by (local port, remote port): idle kept-alive ones are
  // closed at stop so that stopping does not wait for them to time out.
  std::set<std::pair<int, int>> connections;
  size_t held = 0;
  uint64_t releaseGeneration = 0;
  std::map<std::pair<std::string, std::string>, Handler> routes;

  LoopbackReply serve(const httplib::Request& request);
  void answer(const httplib::Request& request, httplib::Response& response);
};

LoopbackReply LoopbackServer::State::serve(const httplib::Request& request) {
  LoopbackRequest logged;
  logged.method = request.method;
  const size_t question = request.target.find('?');
  logged.path = request.target.substr(0, question);
  if (question != std::string::npos) logged.query = request.target.substr(question + 1);
  for (const auto& [name, value] : request.headers) {
    // The library adds these itself; they were not sent.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    logged.headers.emplace_back(name == kHiddenContentType ? "Content-Type" : name, value);
  }
  logged.body = request.body;

  Handler handler;
  {
    std::lock_guard lock(mutex);
    log.push_back(logged);
    connections.emplace(request.local_port, request.remote_port);
    for (const auto& key : {std::pair{logged.method, logged.path}, std::pair{std::string("*"), logged.path},
                            std::pair{logged.method, std::string("*")}, std::pair{std::string("*"), std::string("*")}}) {
      auto it = routes.find(key);
      if (it != routes.end()) {
        handler = it->second;
        break;
      }
    }
  }
  changed.notify_all();
  if (!handler) return LoopbackReply::text("not found", 404);
  return handler(logged);
}

void LoopbackServer::State::answer(const httplib::Request& request, httplib::Response& response) {
  // Compressing would change the scripted bytes; the request is the library's own local object.
  const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
  LoopbackReply reply = serve(request);

  std::unique_lock lock(mutex);
  if (reply.delay > 0) {
    changed.wait_for(lock, std::chrono::duration<double>(reply.delay), [&] { return stopping; });
  }
  if (reply.hold) {
    ++held;
    changed.notify_all();
    const uint64_t generation = releaseGeneration;
    changed.wait(lock, [&] { return stopping || releaseGeneration != generation; });
    --held;
  }
  lock.unlock();

  if (reply.closeWithoutReply) {
    shutDownConnection(request.local_port, request.remote_port);
    response.status = 500;
    return;
  }
  response.status = reply.status;
  std::optional<std::string> contentType;
  for (const auto& [name, value] : reply.headers) {
    if (sameName(name, "Content-Type")) {
      contentType = value;
      continue;
    }
    if (sameName(name, "Content-Length")) continue;  // the library writes the true length
    response.headers.emplace(name, value);
  }
  if (contentType) {
    response.set_content(reply.body, *contentType);
  } else {
    response.body = reply.body;
  }
}

LoopbackServer::LoopbackServer() : state_(std::make_shared<State>()) {
  state_->server = std::make_unique<httplib::Server>();
  start();
}

LoopbackServer::LoopbackServer(const TlsIdentity& identity) : state_(std::make_shared<State>()) {
  BIO* certBio = BIO_new_mem_buf(identity.certificatePem.data(), static_cast<int>(identity.certificatePem.size()));
  BIO* keyBio = BIO_new_mem_buf(identity.privateKeyPem.data(), static_cast<int>(identity.privateKeyPem.size()));
  X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
  // The server's context takes references of its own.
  auto server = std::make_unique<httplib::SSLServer>(cert, key);
  X509_free(cert);
  EVP_PKEY_free(key);
  BIO_free(certBio);
  BIO_free(keyBio);
  if (!server->is_valid()) ADD_FAILURE() << "the loopback TLS server could not use its identity";
  state_->server = std::move(server);
  state_->tls = true;
  start();
}

void LoopbackServer::start() {
  // A client that hangs up while a reply is written must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  State& s = *state_;
  auto handler = [&s](const httplib::Request& request, httplib::Response& response) { s.answer(request, response); };
  // Left to itself the library takes a multipart body apart while reading it (and fails on a
  // closing delimiter without a line end), so a test could not see the bytes a client sent; and it
  // refuses url-encoded forms past 8 KB, which a batch of contact lines far exceeds. The content
  // type of both is hidden from it until the body has been read, and restored for the log.
  s.server->set_pre_routing_handler([](const httplib::Request& request, httplib::Response&) {
    auto& headers = const_cast<httplib::Headers&>(request.headers);
    for (auto it = headers.begin(); it != headers.end(); ++it) {
      if (sameName(it->first, "Content-Type") && (it->second.rfind("multipart/", 0) == 0 ||
                                                  it->second.rfind("application/x-www-form-urlencoded", 0) == 0)) {
        std::string value = it->second;
        headers.erase(it);
        headers.emplace(kHiddenContentType, value);
        break;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  s.server->Get(".*", handler);
  s.server->Post(".*", handler);
  s.server->Put(".*", handler);
  s.server->Patch(".*", handler);
  s.server->Delete(".*", handler);
  s.server->Options(".*", handler);
  // Held replies each occupy a thread; leave room for many.
  s.server->new_task_queue = [] { return new httplib::ThreadPool(16); };
  s.server->set_keep_alive_timeout(1);
  // A reply goes out in more than one write; without this the second waits for the client's
  // delayed acknowledgement and every small exchange takes tens of milliseconds.
  s.server->set_tcp_nodelay(true);
  s.port = s.server->bind_to_any_port("127.0.0.1");
  if (s.port <= 0) {
    ADD_FAILURE() << "the loopback server could not bind a port on 127.0.0.1";
    return;
  }
  s.thread = std::thread([&s] { s.server->listen_after_bind(); });
  // A stop before the accept loop began would leave that loop running for ever.
  while (!s.server->is_running()) std::this_thread::yield();
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::stop() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return;
    state_->stopped = true;
    state_->stopping = true;
  }
  state_->changed.notify_all();
  state_->server->stop();
  std::set<std::pair<int, int>> connections;
  {
    std::lock_guard lock(state_->mutex);
    connections.swap(state_->connections);
  }
  for (const auto& [local, remote] : connections) shutDownConnection(local, remote);
  if (state_->thread.joinable()) state_->thread.join();
}

int refusedPort() {
  static const int port = [] {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback port could be reserved";
      if (fd >= 0) close(fd);
      return 0;
    }
    return static_cast<int>(ntohs(address.sin_port));  // the socket stays open until the process ends
  }();
  return port;
}

int LoopbackServer::port() const { return state_->port; }

std::string LoopbackServer::baseURL() const {
  return (state_->tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(state_->port);
}

std::string LoopbackServer::url(std::string_view pathAndQuery) const { return baseURL() + std::string(pathAndQuery); }

void LoopbackServer::reply(std::string method, std::string path, LoopbackReply reply) {
  handle(std::move(method), std::move(path), [reply](const LoopbackRequest&) { return reply; });
}

void LoopbackServer::replies(std::string method, std::string path, std::vector<LoopbackReply> replies) {
  if (replies.empty()) replies.push_back(LoopbackReply::text("not found", 404));
  auto script = std::make_shared<std::pair<std::mutex, std::vector<LoopbackReply>>>();
  script->second = std::move(replies);
  auto next = std::make_shared<size_t>(0);
  handle(std::move(method), std::move(path), [script, next](const LoopbackRequest&) {
    std::lock_guard lock(script->first);
    const size_t index = std::min(*next, script->second.size() - 1);
    ++*next;
    return script->second[index];
  });
}

void LoopbackServer::handle(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(state_->mutex);
  state_->routes[{std::move(method), std::move(path)}] = std::move(handler);
}

std::vector<LoopbackRequest> LoopbackServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->log;
}

size_t LoopbackServer::requestCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->log.size();
}

bool LoopbackServer::waitForRequests(size_t count, double timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, std::chrono::duration<double>(timeout),
                                  [&] { return state_->log.size() >= count; });
}

void LoopbackServer::clearRequests() {
  std::lock_guard lock(state_->mutex);
  state_->log.clear();
}

size_t LoopbackServer::heldCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->held;
}

bool LoopbackServer::waitForHeld(size_t count, double timeout) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, std::chrono::duration<double>(timeout),
                                  [&] { return state_->held >= count; });
}

void LoopbackServer::releaseHeld() {
  {
    std::lock_guard lock(state_->mutex);
    ++state_->releaseGeneration;
  }
  state_->changed.notify_all();
}

}  // namespace qmtest
