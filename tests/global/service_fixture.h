// A fixture for the service client's tests: a fresh home and store, the HTTP client and the
// services object made anew, fake reachability, and the operator's server on loopback as the MRP
// endpoint, the form API base and (when asked for) the storage hosts.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/device/reachability_flags.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"
#include "src/global/qm_server_hosts.h"
#include "src/storage/grv_kvdb.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "src/transport/grv_http_manager.h"
#include "tests/support/main_loop.h"
#include "tests/support/operator_on_loopback.h"

namespace qmtest {

class ServiceTest : public MainLoopTest {
 protected:
  explicit ServiceTest(size_t storageHosts = 0)
      : reachability_(std::make_shared<dev::FakeReachabilityFlags>()), operator_(storageHosts) {
    dev::ReachabilityFlagsProvider::install(reachability_);
    resetServices();
    QMServerHosts hosts;
    hosts.mrpEndpoint = operator_.baseURL();
    hosts.formAPIBase = operator_.baseURL();
    if (storageHosts > 0) hosts.storageHosts = operator_.storageBaseURLs();
    QMServerHosts::set(hosts);
  }
  ~ServiceTest() override {
    resetServices();
    QMServerHosts::reset();
    dev::ReachabilityFlagsProvider::install(nullptr);
  }

  static void resetServices() {
    GRVHTTPManager::resetForTesting();
    GRVKVDB::reset();
    QMGlobal::resetForTesting();
    ui::Application::resetForTesting();
  }

  static std::shared_ptr<QMDatabaseOperator> store() { return QMDatabaseOperator::defaultOperator(); }
  static QMHTTPManager& client() { return *QMHTTPManager::defaultManager(); }
  qmop::OperatorServer& server() { return operator_.server(); }

  // Pumps the main loop until done holds; fails the test after 10 real seconds.
  static void waitFor(const std::function<bool()>& done) { ASSERT_TRUE(pumpUntil(done)); }

  // Before everything that keeps files under it.
  ns::paths::ScopedTemporaryHome home_;
  std::shared_ptr<dev::FakeReachabilityFlags> reachability_;
  OperatorOnLoopback operator_;
};

}  // namespace qmtest
