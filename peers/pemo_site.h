// qmpeers::PemoSite: the Pemo platform's services as the demonstration needs them, on a loopback
// HTTP listener (127.0.0.1, a port the system picks), so that the Pemo kit's calls are answered at
// once instead of waiting on names that resolve nowhere:
//   GET  /pub/check_bizup                        {"type":0}: no newer script package
//   GET  /pemoconnectopen/openapi/policy_conf    {"ret":0,"Common_ta_enable":1,"Common_frequency":24}
//   GET  /report/report                          an empty 200 (usage reports are fire-and-forget)
//   POST /pemoconnectutil/sdk                    an empty 200 (telemetry uploads)
// Anything else gets a 404. Each request is recorded as "METHOD /path".
//
// Ownership: stops (waiting for the requests being served) when it ends. Threads: requests are
// served on the listener's threads; every method may be called from any thread. Failure: start()
// answers false when no port can be bound.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qmpeers {

class PemoSite {
 public:
  PemoSite();
  ~PemoSite();
  PemoSite(const PemoSite&) = delete;
  PemoSite& operator=(const PemoSite&) = delete;

  bool start();
  void stop();
  // "127.0.0.1:<port>"; "" before start().
  std::string hostAndPort() const;
  // "http://127.0.0.1:<port>".
  std::string baseURL() const { return "http://" + hostAndPort(); }
  // "GET /report/report", in the order they came.
  std::vector<std::string> requests() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace qmpeers
