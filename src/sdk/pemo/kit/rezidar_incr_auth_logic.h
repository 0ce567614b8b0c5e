// RezidarIncrAuthLogic: the login delegate of an incremental authorisation, turning its outcome
// into the facade's update callbacks (with a usage report of reportAction on success).
//
// Holds the facade weakly. Threads: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "src/sdk/pemo/kit/rezidar_delegates.h"

class RezidarIncrAuthLogic : public RezidarLoginDelegate {
 public:
  // Reasons given to rezidarFailedUpdate.
  static constexpr int64_t kFailed = 1;
  static constexpr int64_t kCancelled = 2;
  static constexpr int64_t kNoNetwork = 3;

  explicit RezidarIncrAuthLogic(const std::shared_ptr<RezidarOAuth>& oauth) : rezidarOAuth_(oauth) {}
  static std::shared_ptr<RezidarIncrAuthLogic> initWithRezidarOAuth(const std::shared_ptr<RezidarOAuth>& oauth) {
    return std::make_shared<RezidarIncrAuthLogic>(oauth);
  }

  bool responds(Callback callback) const override {
    return callback == Callback::DidLogin || callback == Callback::DidNotLogin || callback == Callback::DidNotNetWork;
  }
  void rezidarDidLogin() override;
  void rezidarDidNotLogin(bool cancelled) override;
  void rezidarDidNotNetWork() override;

  std::shared_ptr<RezidarOAuth> rezidarOAuth() const { return rezidarOAuth_.lock(); }
  const std::optional<std::string>& reportAction() const { return reportAction_; }
  void setReportAction(std::optional<std::string> action) { reportAction_ = std::move(action); }

 private:
  std::weak_ptr<RezidarOAuth> rezidarOAuth_;
  std::optional<std::string> reportAction_;
};
