/*
 * Implements KLApi over one process-wide KaloState that holds the registered id, the conversation
 * account and the store base. To send, sendReq and sendResp fill a fresh record with the saved
 * account, convert the object, and pass it to deliver. deliver writes the record under the
 * registered id, forgets the account and opens Kalo's URL. To receive, handleOpenURL checks the
 * scheme, reads the record for the registered id and saves its account. It then offers the object
 * made for the record's command to the delegate, but only if that object has the class the command
 * requires.
 */
#include "src/sdk/kalo/kl_api.h"

#include <cstdlib>

#include "platform/ui/application.h"
#include "src/sdk/kalo/app_communicate.h"
#include "src/sdk/kalo/app_communicate_data.h"
#include "src/sdk/kalo/kalo_api_util.h"
#include "src/sdk/kalo/kl_api_register.h"

namespace {

// Used when QM_KALO_APPSTORE_BASE is unset or empty.
constexpr const char* kDefaultAppStoreBase = "http://store.kalo.invalid";

struct KaloState {
  std::optional<std::string> appID;
  std::optional<std::string> conversationAccount;
  std::optional<std::string> appStoreBase;
};

KaloState& state() {
  static KaloState kalo;
  return kalo;
}

// Writes record for the registered id and opens Kalo at suffix.
bool deliver(AppCommunicateData& record, bool converted, const char* suffix) {
  // A record whose conversion failed is never written, as the record's rules require.
  if (!converted) return false;
  if (!AppCommunicate::setAppCommunicateData(record, state().appID)) return false;
  // The account is forgotten only after the record is written. If the write fails, the account
  // stays for the next send, but a failed openURL still loses it.
  state().conversationAccount.reset();
  // With no registered id the URL is nullopt and the result is false. Otherwise the result is what
  // openURL answers.
  auto url = KaloApiUtil::getKaloUrl(state().appID, suffix);
  return url && ui::Application::sharedApplication()->openURL(*url);
}

bool offerRequest(const std::shared_ptr<BaseReq>& request, const ns::Class& required, KLApiDelegate& delegate) {
  // A missing object or one of the wrong class is refused before the delegate sees it. A delegate
  // without onReq still yields true.
  if (!request || !request->isKindOf(required)) return false;
  if (delegate.responds(KLApiDelegate::Selector::OnReq)) delegate.onReq(request);
  return true;
}

}  // namespace

const std::string& KLApi::appStoreBase() {
  auto& base = state().appStoreBase;
  if (!base) {
    // The environment is consulted only while no base is cached, that is, on first use or after a
    // reset. A setAppStoreBase call before first use wins over it.
    const char* fromEnvironment = std::getenv("QM_KALO_APPSTORE_BASE");
    base = fromEnvironment && *fromEnvironment ? fromEnvironment : kDefaultAppStoreBase;
  }
  return *base;
}

void KLApi::setAppStoreBase(std::string base) { state().appStoreBase = std::move(base); }

bool KLApi::registerApp(const std::optional<std::string>& appID) { return registerApp(appID, std::nullopt); }

bool KLApi::registerApp(const std::optional<std::string>& appID, const std::optional<std::string>& description) {
  // A nil id returns before any state changes. Otherwise the id is kept even when KLApiRegister
  // fails.
  if (!appID) return false;
  state().appID = appID;
  return KLApiRegister::registerApp(appID, description);
}

const std::optional<std::string>& KLApi::registeredAppID() { return state().appID; }

bool KLApi::isKLAppInstalled() {
  auto url = KaloApiUtil::getKaloUrl(state().appID);
  return url && ui::Application::sharedApplication()->canOpenURL(*url);
}

bool KLApi::isKLAppSupportApi() { return KaloApiUtil::isKLAppSupportApi(); }

std::string KLApi::getKLAppInstallUrl() { return appStoreBase() + "/cn/app/id900000024?mt=8"; }

std::string KLApi::getApiVersion() { return kKaloSDKVersion; }

bool KLApi::openKLApp() {
  state().conversationAccount.reset();
  auto url = KaloApiUtil::getKaloUrl(state().appID);
  return url && ui::Application::sharedApplication()->openURL(*url);
}

bool KLApi::sendReq(const std::shared_ptr<BaseReq>& request) {
  if (!request) return false;
  AppCommunicateData record;
  // Set before conversion because starting the record writes "account" among the common keys.
  record.setConversationAccount(state().conversationAccount);
  const bool converted = record.ReqToData(request);
  return deliver(record, converted, "sendreq/?");
}

bool KLApi::sendResp(const std::shared_ptr<BaseResp>& response) {
  if (!response) return false;
  AppCommunicateData record;
  record.setConversationAccount(state().conversationAccount);
  record.setReturnFromApp(true);
  // returnFromApp and result must be set before RespToData, since starting the record copies them.
  // An errCode of -2, for example, goes out as "result" -2.
  record.setResult(response->errCode());
  const bool converted = record.RespToData(response);
  return deliver(record, converted, "sendresp/?");
}

bool KLApi::handleOpenURL(const std::string& url, const std::shared_ptr<KLApiDelegate>& delegate) {
  if (!delegate) return false;
  if (!KaloApiUtil::isAppOpenUrl(url, state().appID)) return false;
  auto record = AppCommunicate::appCommunicateDataForAppID(state().appID);
  if (!record) return false;
  // The account is saved before the command is checked, so it is replaced even when the record is
  // later refused.
  state().conversationAccount = record->conversationAccount();

  // The object each command makes, and the class it must have.
  switch (record->command()) {
    case kKaloCommandMediaMessage:
      return offerRequest(record->DataToReq(), ShowMessageFromKLReq::staticClass(), *delegate);
    case kKaloCommandGetMessage:
      return offerRequest(record->DataToReq(), GetMessageFromKLReq::staticClass(), *delegate);
    case kKaloCommandLaunch:
      return offerRequest(record->DataToReq(), LaunchFromKLReq::staticClass(), *delegate);
    case kKaloCommandSendAnswer:
    // Both answer commands must make a SendMessageToKLResp.
    case kKaloCommandSendMessageAnswer: {
      std::shared_ptr<BaseResp> response = record->DataToResp();
      if (!response || !response->isKindOf(SendMessageToKLResp::staticClass())) return false;
      if (delegate->responds(KLApiDelegate::Selector::OnResp)) delegate->onResp(response);
      return true;
    }
    // This includes command 0, a record without a "command" key.
    default:
      return true;
  }
}

ns::Dictionary KLApi::parseURLParams(const std::string& query) {
  ns::Dictionary params;
  size_t start = 0;
  // The test uses <= so that a trailing piece is visited. "a=1&b" gives {a:1}, "a=1&a=2" gives
  // {a:2}, and an empty query gives one empty piece, which is skipped. The loop ends when start
  // passes size.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string piece = query.substr(start, end - start);
    // A piece without "=" carries no pair.
    if (const size_t equals = piece.find('='); equals != std::string::npos)
      params.set(piece.substr(0, equals), piece.substr(equals + 1));
    start = end + 1;
  }
  return params;
}

void KLApi::resetForTesting() {
  // Clears the id, the account and the cached store base, so the environment is read again on the
  // next use.
  state() = KaloState();
  KaloApiUtil::resetForTesting();
}
