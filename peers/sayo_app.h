// A Sayo application on the simulated device, written from the exchange's pasteboard format and
// URLs (not from the kit's classes): it answers a share, plays an old application that only has
// "sayoapp", or sends a request of its own to an application.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/pasteboard.h"

namespace qmpeers {

// Installed in the application registry from construction to destruction. Which pasteboard an
// object travels on follows the device's system version, as on the phone: a named persistent one
// per object below 7, the general one from 7 on. Main thread only.
class SayoApp {
 public:
  static constexpr const char* kBundleID = "com.sayo.client";

  // Current: declares "sayosdk" and "sayoapp". Old: only "sayoapp".
  enum class Kind { Current, Old };

  // An object as it arrived, read from its pasteboard.
  struct Received {
    std::string url;
    std::string type;  // the URL's host: "request" or "response"
    std::string id;
    std::optional<ns::Dictionary> object;  // the "transferObject" dictionary
    std::optional<ns::Dictionary> app;
    std::optional<ns::Dictionary> userInfo;
    std::optional<std::string> sdkVersion;
  };

  explicit SayoApp(Kind kind = Kind::Current);
  ~SayoApp();
  SayoApp(const SayoApp&) = delete;
  SayoApp& operator=(const SayoApp&) = delete;

  // The status a request is answered with; nullopt answers nothing. 0 at first.
  void setAnswerStatus(std::optional<int> status);
  std::vector<Received> received() const;

  // Writes a request of className (with these extra keys) to its pasteboard and opens
  // "sy<appKey>://request?id=…&sdkversion=2.4". Returns the request's identifier.
  std::string sendRequest(const std::string& appKey, const std::string& className, const ns::Dictionary& extra = {});

  // "sayosdk_<type>_<upper-case MD5 hex of id>".
  static std::string pasteboardName(const std::string& type, const std::string& id);
  // The pasteboard an object of that name travels on, on this device.
  static std::shared_ptr<ui::Pasteboard> pasteboard(const std::string& name, bool create);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::shared_ptr<ui::PeerApplication> peer_;
};

}  // namespace qmpeers
