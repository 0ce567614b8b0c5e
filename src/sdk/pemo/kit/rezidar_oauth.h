// RezidarOAuth: the one object through which the application uses the Pemo open platform. It
// starts the hidden web view that runs the kit's script package, evaluates the bootstrap, exposes
// the natives the script calls (jsRegister) and hands the URLs the application is opened with to
// the exchange, the app return or the script (with OpenApi). The session (token, open id, expiry)
// lives in the script; the accessors read and write it there, every value as an escaped string
// literal, a missing one as null.
//
// Ownership: made by initWithAppId (a shared_ptr), owned by the application's share sheet; the
// session delegate is not owned. The facade registers itself with OpenApi weakly, and a facade
// that goes away clears that registration and its "oauth" native only while it is still the
// registered one, so a newer facade keeps its routing and natives.
// Threads: main thread only; the window work of openNativeWebView and closeNativeWebView is posted
// to the main queue.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/ui/web_view.h"
#include "src/sdk/pemo/headpic/set_user_header_image_ui_kit.h"
#include "src/sdk/pemo/kit/rezidar_dialogs.h"
#include "src/sdk/pemo/kit/rezidar_delegates.h"
#include "src/sdk/pemo/kit/rz_login_view_kit.h"
#include "src/sdk/pemo/kit/rz_web_view_load_js.h"
#include "src/sdk/pemo/request/api_base.h"
#include "src/sdk/pemo/request/rezidar_request.h"
#include "src/sdk/pemo/window/rz_ui_kit.h"
#include "src/sdk/pemo/window/rz_web_view_kit.h"

class JsUpdateManager;
class RZAPIRequest;
class RZAPIRequestDelegate;
class RezidarApiResp;

class VAVIRUReachability;

namespace ns {
class Timer;
}
namespace ui {
class AlertView;
}

class RezidarOAuth : public ns::Object,
                     public ui::WebViewDelegate,
                     public RZWebViewKitDelegate,
                     public RezidarSessionDelegate,
                     public RZLoginViewDelegate,
                     public RezidarRequestDelegate,
                     public RezidarOAuthTarget,
                     public APIBaseDelegate,
                     public setHeadImageDelegate {
  NS_DECLARE_CLASS(RezidarOAuth)
 public:
  // initWithAppId:andDelegate: runs the start-up.
  static std::shared_ptr<RezidarOAuth> initWithAppId(const std::string& appId,
                                                     const std::shared_ptr<RezidarSessionDelegate>& delegate);
  RezidarOAuth() = default;
  ~RezidarOAuth() override;

  static bool CanHandleOpenURL(const std::string& url);
  static bool HandleOpenURL(const std::string& url);

  // Session, read from and written to the script.
  std::optional<std::string> accessToken() const;
  void setAccessToken(const std::optional<std::string>& token);
  std::optional<std::string> openId() const;
  void setOpenId(const std::optional<std::string>& openId);
  ns::Date expirationDate() const;
  void setExpirationDate(const std::optional<ns::Date>& date);

  std::shared_ptr<RezidarSessionDelegate> sessionDelegate() const { return sessionDelegate_.lock(); }
  // Stores the delegate and registers the facade with OpenApi again.
  void setSessionDelegate(const std::shared_ptr<RezidarSessionDelegate>& delegate);
  const std::string& appId() const { return appId_; }

  // Plain properties the login and dialog pages fill.
  const std::optional<std::string>& localAppId() const { return localAppId_; }
  void setLocalAppId(std::optional<std::string> id) { localAppId_ = std::move(id); }
  const std::optional<std::string>& redirectURI() const { return redirectURI_; }
  void setRedirectURI(std::optional<std::string> uri) { redirectURI_ = std::move(uri); }
  const std::vector<std::string>& permissions() const { return permissions_; }
  void setPermissions(std::vector<std::string> permissions) { permissions_ = std::move(permissions); }
  const std::optional<std::string>& userNick() const { return userNick_; }
  void setUserNick(std::optional<std::string> nick) { userNick_ = std::move(nick); }
  bool userGetUserInfo() const { return userGetUserInfo_; }
  void setUserGetUserInfo(bool value) { userGetUserInfo_ = value; }
  // The hashed token the Pemo application handed over; setting one loads the REdov page with it.
  const std::optional<std::string>& encryToken() const { return encryToken_; }
  void setEncryToken(const std::optional<std::string>& token);
  std::optional<std::string> encrytoken() const { return std::nullopt; }
  // MD5 hex of the salted token, app id and open id; nullopt without a token or open id.
  std::optional<std::string> localEncrytedToken() const;
  const std::shared_ptr<RZUiKit>& rzUiKit() const { return rzUiKit_; }
  void setRzUiKit(std::shared_ptr<RZUiKit> kit) { rzUiKit_ = std::move(kit); }

  // The script hand-over of a login result URL: whether the script took it.
  bool handleOpenURL(const std::string& url);
  bool oldCanhandleOpenURL(const std::string& url) const;

  std::optional<std::string> convertAppId(const std::optional<std::string>& appId) const;
  std::optional<std::string> convertAppIdJs(const ns::Value& dictionary) const;
  void registPemoAPIWithPemoAppId(const ns::Value& dictionary);
  std::vector<std::string> getBundleJsPaths() const;

  bool openNativeWebView(const std::optional<std::string>& url, const std::optional<std::string>& title);
  void closeNativeWebView();

  // URL natives: "YES" or "NO".
  std::string jsCallHandleOpenUrlByOpenApi(const ns::Value& dictionary);
  std::string jsCallHandleOpenURLByOAuth(const ns::Value& dictionary);

  // Registers the natives table with the shared bridge's run environment.
  void jsRegister();

  const std::shared_ptr<ui::WebView>& webView() const { return webView_; }
  const std::shared_ptr<JsUpdateManager>& jsUpdateManager() const { return jsUpdateManager_; }
  const std::shared_ptr<RZUiKit>& rzJSUiKit() const { return rzJSUiKit_; }
  const std::shared_ptr<RZLoginViewKit>& loginViewKit() const { return loginViewKit_; }
  void setLoginViewKit(std::shared_ptr<RZLoginViewKit> kit) { loginViewKit_ = std::move(kit); }

  // Session state, read from the script.
  bool isSessionValid() const;
  bool isOpenIdValid() const;
  static bool iphonePemoInstalled();
  static bool iphoneREdovInstalled();
  static bool iphonePemoSupportSSOLogin();
  static bool iphoneREdovSupportSSOLogin();

  // Login. authorize first asks the open platform whether the stored token still holds.
  bool authorize(const std::vector<std::string>& permissions);
  bool authorize(const std::vector<std::string>& permissions, bool inSafari);
  bool authorize(const std::vector<std::string>& permissions, const std::optional<std::string>& localAppId,
                 bool inSafari);
  // The script login: the package decides the road.
  bool authorizeWithPermissions(const std::vector<std::string>& permissions,
                                const std::optional<ns::Dictionary>& extraParams,
                                const std::shared_ptr<RezidarLoginDelegate>& delegate, bool inSafari);
  bool incrAuthWithPermissions(const std::vector<std::string>& permissions);
  bool reauthorizeWithPermissions(const std::vector<std::string>& permissions);
  // Script logins since the script environment was last rebuilt (process-wide).
  static int jsCount();
  static void resetJsCountForTesting();
  // The web login window on the app's own scheme.
  bool authorizeWithRezidarAppAuthInSafari(bool inSafari, const std::vector<std::string>& permissions,
                                           const std::optional<ns::Dictionary>& extraParams,
                                           const std::shared_ptr<RezidarLoginDelegate>& delegate);
  bool authorizeWithRezidarAppAuthInSafari(bool inSafari, const std::vector<std::string>& permissions,
                                           const std::shared_ptr<RezidarLoginDelegate>& delegate);
  bool authorizeWithRezidarAppAuthInappId(const std::optional<std::string>& appId,
                                          const std::vector<std::string>& permissions,
                                          const std::optional<std::string>& scheme,
                                          const std::optional<std::string>& redirectURI,
                                          const std::optional<ns::Dictionary>& extraParams,
                                          const std::shared_ptr<RezidarLoginDelegate>& delegate);
  // Hand-over to the Pemo or REdov application: "true" or "false".
  std::string authorizeInPemoWithParams(const ns::Value& params);
  std::string authorizeInREdovWithParams(const ns::Value& params);
  // Clears the session; rezidarDidLogout to the session delegate, else to delegate.
  void logout(const std::shared_ptr<RezidarSessionDelegate>& delegate);

  // Script natives of the login.
  std::string authorizeInappWithParams(const ns::Value& params);
  bool authorizeInWebviewKitWithParams(const ns::Value& params);

  // The stored-token check and its answer.
  bool userLoginStatis();
  void userLoginStatisResponse(const std::shared_ptr<APIResponse>& response);
  // The open-id lookup after a web login that gave no open id, and its answer.
  bool getOpenId(const std::optional<std::string>& serial);
  void getOpenIdResponse(const std::shared_ptr<APIResponse>& response);
  // Pending web logins: serial to the delegate of that login (not owned).
  const std::map<std::string, std::weak_ptr<RezidarLoginDelegate>>& loginDict() const { return loginDict_; }

  // Graph requests on the open-platform API.
  void rezidarDialogLogin(const std::optional<std::string>& token, const std::optional<ns::Date>& expirationDate);
  std::shared_ptr<RezidarRequest> requestWithApiPath(const std::string& path,
                                                     const std::weak_ptr<RezidarRequestDelegate>& delegate);
  std::shared_ptr<RezidarRequest> requestWithApiPath(const std::string& path, const ns::Dictionary& params,
                                                     const std::weak_ptr<RezidarRequestDelegate>& delegate);
  std::shared_ptr<RezidarRequest> requestWithApiPath(const std::string& path, const ns::Dictionary& params,
                                                     const std::string& httpMethod,
                                                     const std::weak_ptr<RezidarRequestDelegate>& delegate);
  std::shared_ptr<RezidarRequest> requestWithMethodName(const std::string& methodName, const ns::Dictionary& params,
                                                        const std::string& httpMethod,
                                                        const std::weak_ptr<RezidarRequestDelegate>& delegate);
  // nullptr without a "method" parameter.
  std::shared_ptr<RezidarRequest> requestWithParams(ns::Dictionary params,
                                                    const std::weak_ptr<RezidarRequestDelegate>& delegate);
  std::shared_ptr<RezidarRequest> openUrl(const std::string& url, ns::Dictionary params,
                                          const std::string& httpMethod,
                                          const std::weak_ptr<RezidarRequestDelegate>& delegate);
  const std::shared_ptr<RezidarRequest>& request() const { return request_; }
  std::string getOwnBaseUrl() const;
  static ns::Dictionary parseURLParams(const std::string& query);

  // The network watch while a web login runs.
  bool StartNotifyNetWork();
  void StopNotifyNetWork();
  void onTimer();
  const std::shared_ptr<VAVIRUReachability>& reachHost() const { return reachHost_; }
  const std::shared_ptr<ns::Timer>& timer() const { return timer_; }

  // The facade as login and session delegate of its own logins.
  bool responds(Callback callback) const override;
  void rezidarDidLogin() override;
  void rezidarDidNotLogin(bool cancelled) override;
  void rezidarDidNotNetWork() override;
  void rezidarDidUpdate(RezidarOAuth& oauth) override;
  void rezidarFailedUpdate(int64_t reason) override;
  bool rezidarNeedPerformIncrAuth(RezidarOAuth& oauth, const std::vector<std::string>& permissions) override;
  bool rezidarNeedPerformReAuth(RezidarOAuth& oauth) override;

  // RZLoginViewDelegate.
  void loginViewKitDidSucceedLogin(RZLoginViewKit& kit, const std::optional<std::string>& serial) override;
  void loginViewKitDidFailuredWithError(RZLoginViewKit& kit, const ns::ErrorPtr& error,
                                        const std::optional<std::string>& serial) override;

  // RezidarRequestDelegate of the graph requests.
  void requestDidLoad(RezidarRequest& request, const ns::Value& result, const ns::Data& data) override;

  // RezidarOAuthTarget: the open-API calls in flight.
  bool rezidarNeedPerformIncrAuth(const std::shared_ptr<ns::Object>& oauth,
                                  const std::vector<std::string>& permissions) override;
  void deleteAPIRequestBySeq(const std::string& seq) override;
  const ns::Dictionary& apiRequests() const { return apiRequests_; }

  // Open-API calls through the script: each stores its parameters with the bridge under its
  // callback name and asks the package to make the call; whether the package took it.
  bool getUserInfo();
  bool getUserInfoNotShow();
  bool getVipInfo();
  bool getVipRichInfo();
  bool getListAlbum();
  bool getListPhotoWithParams(const ns::Dictionary& params);
  bool addShareWithParams(const ns::Dictionary& params);
  bool uploadPicWithParams(const ns::Dictionary& params);
  bool addAlbumWithParams(const ns::Dictionary& params);
  bool addOneBlogWithParams(const ns::Dictionary& params);
  bool addTopicWithParams(const ns::Dictionary& params);
  bool checkPageFansWithParams(const ns::Dictionary& params);
  bool matchNickTips(const ns::Dictionary& params);
  bool getIntimateFriends(const ns::Dictionary& params);
  bool sendAPIJS(const ns::Dictionary& params, const std::string& key);
  bool jsCall(const std::string& call, const std::string& category, const std::string& callback);

  // Script natives of the calls: the HTTP request and the reports back.
  void httpGet(const ns::Value& params);
  void httpPost(const ns::Value& params);
  void localHttpCallback(const std::shared_ptr<APIResponse>& response);
  void httpJsResponseCallback(const ns::Value& params);
  void httpJsResponseCallbackType2(const ns::Value& params);
  void httpJsResponseCallbackType3(const ns::Value& params);
  void httpJsResponseCallbackUserInfo(const ns::Value& params);
  void httpJsResponseNotShowCallbackUserInfo(const ns::Value& params);
  void getUserInfoNotUserResponse(const std::shared_ptr<APIResponse>& response);
  const ns::Dictionary& callbacks() const { return callbacks_; }

  // CGI requests run directly; nullptr / false when refused.
  std::shared_ptr<RZAPIRequest> cgiRequestWithURL(const std::optional<std::string>& url,
                                                  const std::optional<std::string>& method,
                                                  const ns::Dictionary& params,
                                                  const std::shared_ptr<RZAPIRequestDelegate>& callback);
  bool sendAPIRequest(const std::shared_ptr<RZAPIRequest>& request,
                      const std::shared_ptr<RZAPIRequestDelegate>& callback);
  void onCGIRequestDidResponse(const std::shared_ptr<APIResponse>& response);
  // Cancels the first open call whose user data is that very object.
  bool cancel(const ns::Value& userData);
  void cancelWithRequestKey(const std::string& key) override;

  static std::optional<std::string> stringByVAVIRUReplacingHtmlEscapes(const std::optional<std::string>& text);
  static int32_t sendRespMessageToRezidarApp(const std::shared_ptr<RezidarApiResp>& response);
  static std::optional<std::string> getRezidarAppInstallUrl(int64_t platform);

  const std::shared_ptr<SetUserHeaderImageUiKit>& setUserHeaderImageKit() const { return setUserHeaderImageKit_; }
  void setSetUserHeaderImageKit(std::shared_ptr<SetUserHeaderImageUiKit> kit) { setUserHeaderImageKit_ = std::move(kit); }

  // Dialog pages: NO without a valid session and open id, or (challenge, gift) for a wrong type,
  // after an alert. The REdov version picks the road: the kit's page "local.html" in rzUiKit's
  // window, or a command to the REdov application.
  bool sendAppInvitationWithDescription(const std::optional<std::string>& description,
                                        const std::optional<std::string>& imageURL,
                                        const std::optional<std::string>& source);
  bool sendChallenge(const std::optional<std::string>& receiver, const std::optional<std::string>& type,
                     const std::optional<std::string>& imageURL, const std::optional<std::string>& message,
                     const std::optional<std::string>& source);
  bool sendGiftRequest(const GiftRequest& gift);
  // The story waits in the bridge's pool while the script adds its session and calls
  // sendStoryImple back ("YES" or "NO").
  bool sendStory(const ns::Dictionary& params, const std::optional<ns::Array>& friendList);
  std::string sendStoryImple(const ns::Value& script);
  bool checkSendStoryParam(const ns::Dictionary& params, const ns::Array& ids) const;

  // The head picture: the editor in its own window, or (with controller) a bare editor written
  // to controller. A picture above 3264 × 2448 points, or none, is answered through
  // setUserHeadpicResponse instead (YES).
  bool setUserHeadpic(const ns::Dictionary& params);
  bool setUserHeadpic(const ns::Dictionary& params, std::shared_ptr<ui::ViewController>& controller);
  void setUserHeadpicResponse(const std::shared_ptr<APIResponse>& response);
  void onTimerCloseTcWindow();
  // setHeadImageDelegate: the upload of the framed picture and the editor's end.
  bool responds(setHeadImageDelegate::Selector selector) const override;
  int32_t didFinishedSetUserLocalPic(SetHeadImageViewController& controller, const gfx::ImagePtr& image,
                                     const std::string& fileName) override;
  bool didCancelled(int32_t seq) override;
  // What goes up for the picture: its PNG bytes up to 102400, else its JPEG at quality 0.5;
  // nullopt without PNG bytes.
  static std::optional<ns::Data> headPicUploadData(const gfx::Image& image, std::optional<ns::Data> png);

  // APIBaseDelegate: upload progress of the calls.
  void apiBaseDidSendBodyData(APIBase& apiBase, int32_t bytesWritten, int32_t totalBytesWritten,
                              int32_t totalBytesExpectedToWrite) override;
  void apiBaseDidWriteData(APIBase&, int64_t, int64_t, int64_t) override {}

  // ui::WebViewDelegate, passed on by the run environment of the hidden web view.
  void webViewDidFinishLoad(ui::WebView& webView) override;
  bool webViewShouldStartLoadWithRequest(ui::WebView&, const ns::URLRequest&, ui::WebViewNavigationType) override {
    return true;
  }

  // RZWebViewKitDelegate for the script-opened window.
  bool webViewKitShouldStartLoadWithRequest(RZWebViewKit& kit, const ns::URLRequest& request,
                                            ui::WebViewNavigationType type) override;
  void webViewKitDidLoadWithNetworkError(RZWebViewKit& kit, const ns::ErrorPtr& error) override;

 private:
  void initWithJsSDK();
  void startUpdateTimer();
  // Registers and starts the script session (natives, then rezidar.zauth.init).
  void startScript();
  std::string evaluate(const std::string& script) const;
  std::shared_ptr<RezidarOAuth> self();
  // Keeps an open-API call until its answer.
  void keepAPIRequest(const std::shared_ptr<APIBase>& call);
  void reachabilityChanged();
  // The script HTTP call of the natives httpGet and httpPost.
  void scriptHttpCall(const ns::Value& params, const std::string& method, ns::Dictionary parameters);
  // The stored response a report names, its call forgotten; nullptr when there is none.
  std::shared_ptr<APIResponse> reportedResponse(const ns::Value& params);
  // The nickname of a user-information answer and its hand-over; whether the user asked.
  bool takeUserInfo(const std::shared_ptr<APIResponse>& response);
  void showNetworkAlert();
  // Dialog pages: the page in rzUiKit's window (false when the bundle lacks it), the common
  // parameters of each road, and the page's answer URL.
  bool openDialogPage(const ns::Dictionary& params, const std::string& title);
  ns::Dictionary dialogPageParams(const char* iface) const;
  ns::Dictionary dialogCommandParams() const;
  bool dialogPageShouldStartLoad(const ns::URLRequest& request);
  bool openHeadPicEditor(const ns::Dictionary& params, std::shared_ptr<ui::ViewController>* controller);
  static void registerMethods();

  std::string appId_;
  std::weak_ptr<RezidarSessionDelegate> sessionDelegate_;
  ns::Dictionary apiRequests_;
  ns::Dictionary callbacks_;
  std::optional<std::string> accessToken_;
  std::optional<ns::Date> expirationDate_;
  std::optional<std::string> openId_;
  std::shared_ptr<ui::WebView> webView_;
  std::shared_ptr<JsUpdateManager> jsUpdateManager_;
  std::shared_ptr<RZLoginViewKit> loginViewKit_;
  std::shared_ptr<RZUiKit> rzJSUiKit_;
  std::shared_ptr<RZUiKit> rzUiKit_;
  std::optional<std::string> localAppId_;
  std::optional<std::string> redirectURI_;
  std::vector<std::string> permissions_;
  std::optional<std::string> userNick_;
  bool userGetUserInfo_ = false;
  std::optional<std::string> encryToken_;
  std::map<std::string, std::weak_ptr<RezidarLoginDelegate>> loginDict_;
  std::shared_ptr<RezidarRequest> request_;
  std::shared_ptr<VAVIRUReachability> reachHost_;
  std::shared_ptr<ns::Timer> timer_;
  std::weak_ptr<ui::AlertView> networkAlert_;
  std::shared_ptr<SetUserHeaderImageUiKit> setUserHeaderImageKit_;
  // The editor's close, apart from the network watch's timer.
  std::shared_ptr<ns::Timer> closeTimer_;
};
