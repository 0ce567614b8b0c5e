// A REdov application on the simulated device, written from the exchange's URLs, pasteboard item
// and archive keys (not from the kit's classes): it puts an archived request on the general
// pasteboard and opens the application's exchange URL, and reads back the archived response when
// it is opened on "zevadudeve.redov.reqContent". Its archives are made by classes of its own,
// written under the exchange's class names. One that takes shares also declares "mredovopensdk":
// a share the Pemo kit opens as "mredovopensdk://rdapp/share" is read from the Pemo share
// pasteboards and handed to the Pemo application for the sender registered there, so Pemo
// answers it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/ui/application_registry.h"

namespace qmpeers {

// Installed in the application registry from construction to destruction. Main thread only.
class REdovApp {
 public:
  static constexpr const char* kBundleID = "com.redov.client";

  // Exchange: declares "videre" and "zevadudeve.redov.reqContent". Old: only "videre". Sharing:
  // as Exchange, and takes shares.
  enum class Kind { Exchange, Old, Sharing };

  // A content object as the request lists it: the class it is written as, and its archive keys
  // with their values, written as they stand.
  struct Content {
    enum class Class {
      Base,         // "RezidarBaseMessageObj"
      Text,         // "RezidarTextMessageObjV1"
      Image,        // "RezidarImageMessageObjV1"
      NewerImage,   // "RezidarImageMessageObjV2", a subclass of the image object
      Audio,        // "RezidarAudioMessageObjV1"
      Sticker,      // "RezidarStickerMessageObjV1", with no exchange class among its ancestors
      NotExchange,  // "APIResponse": a class the kit has, outside the exchange
    };
    Class cls = Class::Base;
    ns::Dictionary fields;
  };

  struct Request {
    int64_t messageType = 1;
    int64_t platform = 1;
    int64_t sdkVersion = 1;
    int64_t seq = 1;
    std::vector<Content> messages;
    std::optional<std::string> appId;
    std::optional<std::string> description;
  };

  // A response as it arrived, read from the general pasteboard.
  struct Received {
    std::string url;
    std::string pasteboardName;  // the URL's "kPastboardName"
    std::string pasteboardType;  // the URL's "kPastboardType"
    bool decoded = false;
    int64_t retCode = 0;
    std::optional<std::string> retMsg;
    // The request it answers: "nMessageType", "nPlatform", "nSdkVersion", "nSeq", "sAppID",
    // "description" and "arrMessage" (each content object as the dictionary of its keys, with
    // "class" the name it was written as).
    std::optional<ns::Dictionary> request;
  };

  explicit REdovApp(Kind kind = Kind::Exchange);
  ~REdovApp();
  REdovApp(const REdovApp&) = delete;
  REdovApp& operator=(const REdovApp&) = delete;

  // The archive of a request, as this application writes it.
  static ns::Data archive(const Request& request);
  // Puts the request on the general pasteboard under the MD5 of the receiving application's
  // bundle identifier and opens "<scheme>://kDidoreReqContent/kRezidarReqContent?kPastboardName=…
  // &kPastboardType=…". Returns the URL opened.
  std::string sendRequest(const std::string& appScheme, const std::string& appBundleIdentifier, const Request& request);
  // The same archive under the given pasteboard type, and the URL for it, without opening it.
  static std::string placeRequest(const std::string& appScheme, const ns::Data& archive, const std::string& type);

  std::vector<Received> received() const;

  // A share as it arrived: the URL, the message on the Pemo message pasteboard (as
  // PemoApp::message() reads it) and the URL it was handed to Pemo with ("" when no sender was
  // registered).
  struct Share {
    std::string url;
    ns::Dictionary message;
    std::string handedOver;
  };
  std::vector<Share> shares() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::shared_ptr<ui::PeerApplication> peer_;
};

}  // namespace qmpeers
