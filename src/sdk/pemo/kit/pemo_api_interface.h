// PemoApiInterface: what the application calls to share to a Pemo friend or to REdov through the
// Pemo application, to answer the Pemo application's requests and to turn a URL the Pemo
// application (or its share page) opens into a call of its delegate.
//
// Shares answer -1 for no request, a request of another type or one that is not exactly a
// SendMessageToPemoReq, 4 for a request without content, else the integer of the script's answer
// (0 when it gives none). Answers give -1 when missing or of the wrong class, else 0.
// Class operations only; the delegate is not kept. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/url.h"
#include "src/sdk/pemo/share/pemo_api_interface_delegate.h"
#include "src/sdk/pemo/share/pemo_api_object.h"
#include "src/sdk/pemo/share/pemo_api_req.h"

class PemoApiInterface {
 public:
  static int32_t sendReq(const std::shared_ptr<PemoBaseReq>& req);
  static int32_t SendReqToREdov(const std::shared_ptr<PemoBaseReq>& req);
  static int32_t sendResp(const std::shared_ptr<PemoBaseResp>& resp);
  static bool handleOpenURL(const std::optional<ns::URL>& url, const std::shared_ptr<PemoApiInterfaceDelegate>& delegate);

  static bool isPemoInstalled();
  static bool isPemoSupportApi();
  static bool openPemo();
  static std::string getPemoInstallUrl();
  static void getPemoUinOnlineStatues(std::vector<std::string> uins,
                                      const std::weak_ptr<PemoApiInterfaceDelegate>& delegate);

  static int32_t SendMessageToPemoRequest(const std::shared_ptr<PemoApiMessage>& message);
  static int32_t responseToGetMessageFromPemo(const std::shared_ptr<PemoApiMessage>& message);
  static int32_t responseToShowMessageFromPemo(const std::shared_ptr<PemoApiMessage>& message);
  static int32_t sendMessageToPemoWithReq(const std::shared_ptr<PemoBaseReq>& req);
  static int32_t sendMessageToPemoREdovWithReq(const std::shared_ptr<PemoBaseReq>& req);
  static int32_t sendGetMessageFromPemoResp(const std::shared_ptr<PemoBaseResp>& resp);
  static int32_t sendShowMessageFromPemoResp(const std::shared_ptr<PemoBaseResp>& resp);
  static void getMessageRequestFromPemo(const std::shared_ptr<PemoApiInterfaceDelegate>& delegate);
  static void showMessageRequestFromPemo(const std::shared_ptr<PemoApiObject>& object,
                                         const std::shared_ptr<PemoApiInterfaceDelegate>& delegate);
  static bool responseToSendMessageToPemo(const std::shared_ptr<PemoApiObject>& object,
                                          const std::shared_ptr<PemoApiInterfaceDelegate>& delegate);

 private:
  static int32_t share(const std::shared_ptr<PemoBaseReq>& req, uint32_t messageType);
};
