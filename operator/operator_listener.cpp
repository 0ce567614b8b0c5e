#include "operator/operator_listener.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <latch>
#include <mutex>
#include <thread>

namespace qmop {
namespace {

// Where a form's content type waits while its body is read (see start()).
constexpr char kHiddenContentType[] = "X-Operator-Hidden-Content-Type";

// A connection holds one worker for as long as it lasts; a client that sends half a request keeps
// its worker until the read time-out. Enough workers that fifty such clients leave room for the
// ordinary ones, and a read time-out that frees them soon.
constexpr size_t kWorkers = 128;
constexpr int kReadTimeoutSeconds = 2;

bool isChunked(const httplib::Request& request) {
  const std::string coding = request.get_header_value("Transfer-Encoding");
  return coding.find("chunked") != std::string::npos;
}

void refuseTooLarge(httplib::Response& response) {
  response.status = 413;
  response.set_header("Connection", "close");
  response.set_content("Request body too large", "text/plain");
}

bool isContentType(const std::string& name) {
  static const std::string wanted = "content-type";
  if (name.size() != wanted.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != wanted[i]) return false;
  return true;
}

}  // namespace

struct OperatorListener::State {
  explicit State(OperatorServer& s) : server(s) {}
  OperatorServer& server;
  httplib::Server http;
  std::thread thread;
  int port = 0;
  std::mutex mutex;
  std::condition_variable stopping;
  bool stopped = false;
  std::condition_variable started;
  bool workersUp = false;

  void answer(const httplib::Request& request, const std::string& body, httplib::Response& response);
};

void OperatorListener::State::answer(const httplib::Request& request, const std::string& body,
                                     httplib::Response& response) {
  HTTPRequest received;
  received.method = request.method;
  const size_t question = request.target.find('?');
  received.path = request.target.substr(0, question);
  if (question != std::string::npos) received.query = request.target.substr(question + 1);
  for (const auto& [name, value] : request.headers) {
    // The library adds these itself; the client did not send them.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    received.headers.emplace_back(name == kHiddenContentType ? "Content-Type" : name, value);
  }
  received.body = body;
  HTTPReply reply = server.handle(received);

  {
    std::unique_lock lock(mutex);
    if (reply.delay > 0) stopping.wait_for(lock, std::chrono::duration<double>(reply.delay), [&] { return stopped; });
    if (reply.hold) stopping.wait(lock, [&] { return stopped; });
  }
  if (reply.closeWithoutReply) {
    response.status = 502;
    response.set_header("Connection", "close");
    return;
  }
  response.status = reply.status;
  std::string contentType;
  for (const auto& [name, value] : reply.headers) {
    if (isContentType(name)) {
      contentType = value;
    } else if (name != "Content-Length") {
      response.set_header(name, value);
    }
  }
  response.set_content(reply.body, contentType.empty() ? "application/octet-stream" : contentType);
}

OperatorListener::OperatorListener(OperatorServer& server) : state_(std::make_shared<State>(server)) {
  // A client that hangs up while a reply is written must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  State& s = *state_;
  // Left to itself the library takes multipart and url-encoded bodies apart while reading them
  // (and refuses long forms); the operator reads the bytes as sent, so their content type is
  // hidden from the library until the body has been read.
  s.http.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
    auto& headers = const_cast<httplib::Headers&>(request.headers);
    for (auto it = headers.begin(); it != headers.end(); ++it) {
      if (isContentType(it->first) && (it->second.rfind("multipart/", 0) == 0 ||
                                       it->second.rfind("application/x-www-form-urlencoded", 0) == 0)) {
        std::string value = it->second;
        headers.erase(it);
        headers.emplace(kHiddenContentType, value);
        break;
      }
    }
    // Only a POST's body is read under the cap below; on any other method a body of unannounced
    // length would be read whole by the library, and one announced past the cap gets no 413.
    if (request.method != "POST" &&
        (isChunked(request) || request.get_header_value<uint64_t>("Content-Length") > OperatorListener::kMaximumRequestBody)) {
      refuseTooLarge(response);
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  auto prepare = [](const httplib::Request& request) {
    // Compressing would change the operator's bytes.
    const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
  };
  s.http.Get(".*", [&s, prepare](const httplib::Request& request, httplib::Response& response) {
    prepare(request);
    s.answer(request, request.body, response);
  });
  // The body is taken as it arrives and refused once past the cap, whether its length was
  // announced, sent in chunks or compressed.
  s.http.Post(".*", [&s, prepare](const httplib::Request& request, httplib::Response& response,
                                  const httplib::ContentReader& reader) {
    prepare(request);
    std::string body;
    bool tooLarge = false;
    const bool read = reader([&](const char* data, size_t length) {
      if (length > kMaximumRequestBody - body.size()) {
        tooLarge = true;
        return false;
      }
      body.append(data, length);
      return true;
    });
    if (tooLarge || (!read && response.status == 413)) {
      refuseTooLarge(response);
      return;
    }
    s.answer(request, body, response);
  });
  // A body announced past the cap is read and dropped as it comes, then refused.
  s.http.set_payload_max_length(kMaximumRequestBody);
  s.http.new_task_queue = [&s] {
    auto* pool = new httplib::ThreadPool(kWorkers);
    // One job a worker, each held until all have begun, so every worker thread has run.
    auto begun = std::make_shared<std::latch>(static_cast<std::ptrdiff_t>(kWorkers));
    for (size_t i = 0; i < kWorkers; ++i) pool->enqueue([begun] { begun->arrive_and_wait(); });
    begun->wait();
    std::lock_guard lock(s.mutex);
    s.workersUp = true;
    s.started.notify_all();
    return pool;
  };
  s.http.set_read_timeout(kReadTimeoutSeconds, 0);
  // One exchange a connection: a client that keeps its connection open would hold a worker for
  // the keep-alive time, and a stop waits for every worker.
  s.http.set_keep_alive_max_count(1);
  // A reply goes out in more than one write; without this the second waits for the client's
  // delayed acknowledgement and every small exchange takes some 40 ms.
  s.http.set_tcp_nodelay(true);
  const int port = s.http.bind_to_any_port("127.0.0.1");
  if (port <= 0) return;
  s.port = port;
  s.thread = std::thread([&s] { s.http.listen_after_bind(); });
  // Every worker is up before the listener is handed out, so that starting them is the
  // listener's own cost, not that of whatever its first clients are doing meanwhile.
  {
    std::unique_lock lock(s.mutex);
    s.started.wait(lock, [&s] { return s.workersUp; });
  }
  // A stop before the accept loop began would leave that loop running for ever.
  while (!s.http.is_running()) std::this_thread::yield();
}

OperatorListener::~OperatorListener() { stop(); }

int OperatorListener::port() const { return state_->port; }

std::string OperatorListener::baseURL() const { return "http://127.0.0.1:" + std::to_string(state_->port); }

void OperatorListener::stop() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped) return;
    state_->stopped = true;
  }
  state_->stopping.notify_all();
  state_->http.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

}  // namespace qmop
