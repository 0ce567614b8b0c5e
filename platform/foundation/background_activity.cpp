#include "platform/foundation/background_activity.h"

#include "platform/foundation/network_thread.h"

namespace ns {

BackgroundActivity backgroundActivity() {
  const auto& loads = detail::NetworkThread::shared().loop();
  // The loads first: their ends go to the queues, so a load that ends while this looks is counted
  // on one side or the other.
  BackgroundActivity activity;
  activity.inHand = loads->activeCount();
  activity.started = loads->startedCount();
  const BackgroundActivity queued = dispatch::activity();
  activity.inHand += queued.inHand;
  activity.started += queued.started;
  return activity;
}

}  // namespace ns
