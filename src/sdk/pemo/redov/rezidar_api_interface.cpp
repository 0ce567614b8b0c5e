/*
 * Answers install and capability checks by asking the application whether it can open
 * "<scheme>://". It parses incoming exchange URLs and hands requests to the delegate, and it sends
 * responses to REdov by archiving them, packing the archive into a URL and opening it. The
 * registered application id lives in one file-scope optional shared by registApp, registeredAppId
 * and resetForTesting.
 */
#include "src/sdk/pemo/redov/rezidar_api_interface.h"

#include "platform/ui/application.h"
#include "src/sdk/pemo/redov/rezidar_api_util.h"
#include "src/sdk/pemo/redov/rezidar_message_pack.h"
#include "src/sdk/pemo/redov/rezidar_message_parse.h"

namespace {

// Process-wide: each registApp call overwrites it, and resetForTesting clears it.
std::optional<std::string> registered;

bool canOpenScheme(const std::string& scheme) {
  return ui::Application::sharedApplication()->canOpenURL(scheme + "://");
}

}  // namespace

bool RezidarApiInterface::isRezidarAppInstall(int64_t platform) {
  if (platform == kRezidarPlatformPemo) return canOpenScheme(kPemoScheme);
  if (platform == kRezidarPlatformREdov) return canOpenScheme(kREdovScheme);
  return false;
}

bool RezidarApiInterface::isRezidarAppSupportRezidarApi(int64_t platform) {
  if (platform == kRezidarPlatformPemo) return canOpenScheme(kPemoSupportSDK);
  if (platform == kRezidarPlatformREdov) return canOpenScheme(kREdovSupportSDK);
  return false;
}

bool RezidarApiInterface::installIphoneREdov() { return canOpenScheme(kREdovScheme); }

bool RezidarApiInterface::iphoneREdovSupportApi() { return canOpenScheme(kREdovSupportSDK); }

bool RezidarApiInterface::canOpenURL(const std::string& url, const std::shared_ptr<RezidarApiInterfaceDelegate>&) {
  return RezidarMessageParse::isExchangeURL(url);
}

bool RezidarApiInterface::handleOpenURL(const std::string& url,
                                        const std::shared_ptr<RezidarApiInterfaceDelegate>& delegate) {
  const std::shared_ptr<ns::Object> message = RezidarMessageParse::parseRezidarMessage(url);
  if (!message) return false;
  // A parsed request is always claimed (true). Only a delegate that answers respondsToOnRezidarReq
  // and then returns false causes a declined response, and that send's result code is discarded.
  if (const auto request = std::dynamic_pointer_cast<RezidarApiReq>(message)) {
    if (delegate && delegate->respondsToOnRezidarReq() && !delegate->onRezidarReq(request)) {
      const auto declined = RezidarApiResp::respFromReq(request);
      declined->setNRetCode(kRezidarRetDeclined);
      sendRespMessageToRezidarApp(declined);
    }
    return true;
  }
  // A parsed response gives false; a parsed object of any other class gives true.
  return !std::dynamic_pointer_cast<RezidarApiResp>(message);
}

int32_t RezidarApiInterface::sendRespMessageToRezidarApp(const std::shared_ptr<RezidarApiResp>& resp) {
  if (!resp) return kRezidarSendNoResponse;
  // A response without its request counts as Pemo, which returns OK below without sending
  // anything.
  const int64_t platform = resp->objReq() ? resp->objReq()->nPlatform() : kRezidarPlatformPemo;
  // Checks run in order, and the first failure decides the code: installed, supported, valid
  // content, archive size, then packing and opening.
  if (platform != kRezidarPlatformREdov) return kRezidarSendOK;
  if (!installIphoneREdov()) return kRezidarSendREdovNotInstalled;
  if (!iphoneREdovSupportApi()) return kRezidarSendREdovUnsupported;
  if (!RezidarMessagePack::messageVaild(resp)) return kRezidarSendInvalid;
  const std::optional<ns::Data> data = RezidarMessagePack::dataWithRezidarReqMessage(resp);
  // The limit is inclusive: an archive of 10485760 bytes passes, and one of 10485761 gives
  // kRezidarSendInvalid.
  if (!data || data->size() > kRezidarMaxArchiveLength) return kRezidarSendInvalid;
  const std::optional<std::string> url = RezidarMessagePack::packRezidarRespMessage(*data, platform);
  // A packing failure and a refused open give the same code.
  if (!url || !ui::Application::sharedApplication()->openURL(*url)) return kRezidarSendOpenFailed;
  return kRezidarSendOK;
}

int32_t RezidarApiInterface::sendRespMessaageToThirdApp(const std::shared_ptr<RezidarApiResp>&,
                                                        const std::optional<std::string>&) {
  constexpr int32_t kThirdAppsUnsupported = 2;
  return kThirdAppsUnsupported;
}

std::optional<std::string> RezidarApiInterface::getRezidarAppInstallUrl(int64_t) { return std::nullopt; }

void RezidarApiInterface::openThirdApp(const std::string& appId) {
  ui::Application::sharedApplication()->openURL("rezidar" + appId + ".content://");
}

void RezidarApiInterface::registApp(const std::optional<std::string>& appId) { registered = appId; }

std::optional<std::string> RezidarApiInterface::registeredAppId() { return registered; }

void RezidarApiInterface::resetForTesting() { registered.reset(); }
