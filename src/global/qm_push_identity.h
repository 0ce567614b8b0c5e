// QMPushIdentity: what the service client needs of the application delegate: the push channel's
// ids, known once the push service has answered a bind. The application shell's delegate
// implements it; the client finds it through QMGlobal::shareAppDelegate() and sends absent ids
// when the delegate is missing or does not implement it. Main thread.
#pragma once

#include <optional>
#include <string>

class QMPushIdentity {
 public:
  virtual ~QMPushIdentity() = default;
  // The push channel's user id; absent before a successful bind answer.
  virtual std::optional<std::string> userId() const = 0;
  // The push channel id; absent before a successful bind answer.
  virtual std::optional<std::string> channelId() const = 0;
};
