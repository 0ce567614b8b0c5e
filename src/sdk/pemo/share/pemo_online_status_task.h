// PemoApiTaskGetPemoUinOnlineStatues: asks the Pemo online-status service which of some Pemo
// numbers are online and gives the delegate number -> "YES" or "NO" (numbers with another answer
// are left out). A failed load tells nobody.
//
// A PemoApiTask: post it (postOnMainThread); its connection keeps it alive until the reply is in,
// and it frees the task slot once the reply is in or the load failed.
// The delegate is not owned. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/value.h"
#include "src/sdk/pemo/share/pemo_api_interface_delegate.h"
#include "src/sdk/pemo/share/pemo_api_task.h"

class PemoApiTaskGetPemoUinOnlineStatues : public PemoApiTask, public ns::URLConnectionDelegate {
  NS_DECLARE_CLASS(PemoApiTaskGetPemoUinOnlineStatues)
 public:
  static constexpr double kTimeout = 60;

  static std::shared_ptr<PemoApiTaskGetPemoUinOnlineStatues> initWithPemoUins(
      std::vector<std::string> uins, const std::weak_ptr<PemoApiInterfaceDelegate>& delegate);

  void main() override;

  const std::vector<std::string>& PemoUins() const { return uins_; }
  void setPemoUins(std::vector<std::string> uins) { uins_ = std::move(uins); }

  // ns::URLConnectionDelegate.
  void connectionDidReceiveData(ns::URLConnection& connection, const ns::Data& data) override;
  void connectionDidFinishLoading(ns::URLConnection& connection) override;
  // Tells nobody; the task has ended.
  void connectionDidFailWithError(ns::URLConnection& connection, const ns::ErrorPtr& error) override;

 private:
  std::vector<std::string> uins_;
  std::weak_ptr<PemoApiInterfaceDelegate> delegate_;
  std::shared_ptr<ns::URLConnection> connection_;
  std::optional<ns::Data> stringData_;
};
