// RezidarApiInterface: the exchange between this application and the REdov application. A
// request arrives as a URL on one of this application's "rezidarApiIdentifier" schemes; its body
// travels as a keyed archive on the general pasteboard, named by the URL. The answer goes back
// the same way: the archived response onto the general pasteboard, and REdov opened with
// "zevadudeve.redov.reqContent://kDidoreReqContent/kRezidarRespContent?…".
//
// Class methods; main thread (URL handling and opening run there). Failure: URLs and archives
// that are not the exchange's are refused (NO, nullptr); sending reports only its result code.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "src/sdk/pemo/redov/rezidar_api_object.h"

// The application's part in the exchange.
class RezidarApiInterfaceDelegate {
 public:
  virtual ~RezidarApiInterfaceDelegate() = default;
  // Whether the application takes care of the request; NO sends it back declined.
  virtual bool onRezidarReq(const std::shared_ptr<RezidarApiReq>& req) = 0;
  // Never called: responses are not delivered.
  virtual void onRezidarResp(const std::shared_ptr<RezidarApiResp>& /*resp*/) {}
  // false for a delegate without onRezidarReq: its requests are then left alone.
  virtual bool respondsToOnRezidarReq() const { return true; }
};

// Results of sendRespMessageToRezidarApp.
enum RezidarSendResult : int32_t {
  kRezidarSendNoResponse = -1,
  kRezidarSendOK = 0,  // also: a request of another platform, for which nothing is sent
  kRezidarSendREdovNotInstalled = 1,
  kRezidarSendREdovUnsupported = 2,
  kRezidarSendInvalid = 3,  // a content object fails its check, or the archive passes 10 MB
  kRezidarSendOpenFailed = 4,
};

// The largest archive a response may be.
inline constexpr size_t kRezidarMaxArchiveLength = 10485760;

class RezidarApiInterface {
 public:
  // Platform 0 Pemo ("mpemo"), 1 REdov ("videre"); NO for another.
  static bool isRezidarAppInstall(int64_t platform);
  // Platform 0 "zevadudeve.pemo.reqContent", 1 "zevadudeve.redov.reqContent"; NO for another.
  static bool isRezidarAppSupportRezidarApi(int64_t platform);
  static bool installIphoneREdov();
  static bool iphoneREdovSupportApi();

  // Whether url is an exchange URL carrying a request or a response (the delegate is not asked).
  static bool canOpenURL(const std::string& url, const std::shared_ptr<RezidarApiInterfaceDelegate>& delegate);
  // Takes the message of an exchange URL: a request goes to the delegate, and one it declines
  // goes back with nRetCode -1. NO when nothing was taken, or for a response.
  static bool handleOpenURL(const std::string& url, const std::shared_ptr<RezidarApiInterfaceDelegate>& delegate);
  // Sends the response to REdov (see RezidarSendResult).
  static int32_t sendRespMessageToRezidarApp(const std::shared_ptr<RezidarApiResp>& resp);
  // Nothing is sent to other applications: always 2.
  static int32_t sendRespMessaageToThirdApp(const std::shared_ptr<RezidarApiResp>& resp,
                                            const std::optional<std::string>& appId);
  // Always nullopt.
  static std::optional<std::string> getRezidarAppInstallUrl(int64_t platform);
  // Opens "rezidar<appId>.content://".
  static void openThirdApp(const std::string& appId);
  // Keeps the application's id on the exchange; nothing else.
  static void registApp(const std::optional<std::string>& appId);
  static std::optional<std::string> registeredAppId();
  static void resetForTesting();
};
