#include "peers/pemo_site.h"

#include <httplib.h>

#include <csignal>
#include <mutex>
#include <thread>

namespace qmpeers {

struct PemoSite::State {
  httplib::Server http;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  std::vector<std::string> requests;

  void answer(const httplib::Request& request, httplib::Response& response) {
    {
      std::lock_guard lock(mutex);
      requests.push_back(request.method + " " + request.path);
    }
    if (request.method == "GET" && request.path == "/pub/check_bizup") {
      response.set_content("{\"type\":0}", "application/json");
    } else if (request.method == "GET" && request.path == "/pemoconnectopen/openapi/policy_conf") {
      response.set_content("{\"ret\":0,\"Common_ta_enable\":1,\"Common_frequency\":24}", "application/json");
    } else if (request.method == "GET" && request.path == "/report/report") {
      response.status = 200;
    } else if (request.method == "POST" && request.path == "/pemoconnectutil/sdk") {
      response.status = 200;
    } else {
      response.status = 404;
    }
  }
};

PemoSite::PemoSite() : state_(std::make_shared<State>()) {}

PemoSite::~PemoSite() { stop(); }

bool PemoSite::start() {
  State& s = *state_;
  if (s.port > 0) return true;
  // A client that hangs up while a reply is written must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  auto handler = [&s](const httplib::Request& request, httplib::Response& response) { s.answer(request, response); };
  s.http.Get(".*", handler);
  s.http.Post(".*", handler);
  // One exchange a connection: an idle connection kept open holds its worker, and a stop waits
  // for every worker.
  s.http.set_keep_alive_max_count(1);
  // Without this a reply's second write waits for the client's delayed acknowledgement.
  s.http.set_tcp_nodelay(true);
  s.port = s.http.bind_to_any_port("127.0.0.1");
  if (s.port <= 0) {
    s.port = 0;
    return false;
  }
  s.thread = std::thread([&s] { s.http.listen_after_bind(); });
  // A stop before the accept loop began would leave that loop running for ever.
  while (!s.http.is_running()) std::this_thread::yield();
  return true;
}

void PemoSite::stop() {
  State& s = *state_;
  if (!s.thread.joinable()) return;
  s.http.stop();
  s.thread.join();
}

std::string PemoSite::hostAndPort() const {
  return state_->port > 0 ? "127.0.0.1:" + std::to_string(state_->port) : std::string();
}

std::vector<std::string> PemoSite::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

}  // namespace qmpeers
