/*
 * Turns how an incremental login ended into the facade's update callbacks. Each callback does
 * nothing once the weakly held facade is gone, but success still sends the usage report when
 * reportAction is set, with no app id then.
 */
#include "src/sdk/pemo/kit/rezidar_incr_auth_logic.h"

#include "src/sdk/pemo/kit/rezidar_oauth.h"
#include "src/sdk/pemo/report/rz_data_report.h"

void RezidarIncrAuthLogic::rezidarDidLogin() {
  const auto oauth = rezidarOAuth();
  if (reportAction_) {
    RZDataReport::reportData(0, *reportAction_, oauth ? std::optional(oauth->appId()) : std::nullopt, std::nullopt);
  }
  if (oauth) oauth->rezidarDidUpdate(*oauth);
}

void RezidarIncrAuthLogic::rezidarDidNotLogin(bool cancelled) {
  if (const auto oauth = rezidarOAuth()) oauth->rezidarFailedUpdate(cancelled ? kCancelled : kFailed);
}

void RezidarIncrAuthLogic::rezidarDidNotNetWork() {
  if (const auto oauth = rezidarOAuth()) oauth->rezidarFailedUpdate(kNoNetwork);
}
