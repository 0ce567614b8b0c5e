// cpush::CPush: the push-channel client. It ties the device's notification token to a channel of
// the push service: binds and unbinds the device, sets, deletes and lists tags, and hands every
// result to its delegate as a method name ("bind", "unbind", "set_tag", "del_tag", "list_tag")
// and a dictionary that always carries "error_code" ("0" on success).
//
// Every call is one signed form POST (MethodConnector). The service's answers (channel, user and
// app ids) live in the settings file (CPushUtility); while a channel is stored, a bind whose token
// and device identifier are those of the last successful bind is answered from there
// ("request_id" "88888888") without a request. A fourth bind attempt within 60 s is refused
// ("22"). A bind before any token waits for registerDeviceToken. Each REST reply and each handled
// notification is recorded for the push statistics.
//
// Ownership: one shared instance for the process; the delegate is not retained. Threads: the
// main thread, whose run loop delivers the replies. Failure: results to the delegate, never
// exceptions; a delegate that does not implement onMethod gets nothing and nothing is stored.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "src/sdk/push/method_connector.h"

namespace cpush {

class CPushDelegate {
 public:
  virtual ~CPushDelegate() = default;
  // Whether the delegate implements onMethod; the client neither answers it nor stores results
  // nor records statistics when it does not.
  virtual bool respondsToOnMethodResponse() const { return true; }
  virtual void onMethod(const std::string& /*method*/, const ns::Dictionary& /*response*/) {}
};

class CPush : public MethodConnectorDelegate, public std::enable_shared_from_this<CPush> {
 public:
  // The client secret that signs every form.
  static constexpr const char* kSecret = "kqzf";
  static constexpr const char* kCachedRequestId = "88888888";

  static std::shared_ptr<CPush> sharedInstance();
  // Forgets the shared instance (token, waiting bind, bind times), as a new process would.
  static void resetForTesting();

  // --- The application's calls (on the shared instance).
  // Creates the settings file from the bundle's "CPushConfig.plist" when missing, switches
  // statistics on at the first launch of a version, and handles the notification the
  // application was opened from.
  static void setupChannel(const ns::Dictionary& launchOptions);
  static void setDelegate(std::weak_ptr<CPushDelegate> delegate);
  static void registerDeviceToken(const ns::Data& token);
  static void handleNotification(const ns::Dictionary& payload);
  static void bindChannel();
  static void unbindChannel();
  static void setTag(const std::string& tag);
  static void setTags(const std::vector<std::string>& tags);
  static void delTag(const std::string& tag);
  static void delTags(const std::vector<std::string>& tags);
  static void listTags();
  static void setAccessToken(const std::string& token);
  static void setCpuss(const std::string& cpuss, const std::string& appId);
  static std::string getChannelId();
  static std::string getUserId();
  static std::string getAppId();

  // The token as lower-case hex, once registered in this process.
  const std::string& mDeviceToken() const { return mDeviceToken_; }

  // --- Behind them.
  void _bind(const std::string& token);
  void _unbind();
  void _setTags(const std::vector<std::string>& tags);
  void _delTags(const std::vector<std::string>& tags);
  void _listTags();
  void _handleNotification(const ns::Dictionary& payload);
  void _registerDeviceToken(const ns::Data& token);
  void _setDelegate(std::weak_ptr<CPushDelegate> delegate);
  void _setAccessToken(const std::string& token);
  void _setCpuss(const std::string& cpuss, const std::string& appId);

  // The forms: "method=...", then the general part, then the method's own fields. Values are
  // percent-encoded (formValue).
  std::string buildBindParams(const std::string& token, const std::string& deviceId);
  std::string buildUnbindParams();
  std::string buildSetTagsParams(const std::vector<std::string>& tags);
  std::string buildDelTagsParams(const std::vector<std::string>& tags);
  std::string buildListTagsParams();
  std::string buildGeneralParams();
  // "&tags=" and the list ["a","b"].
  std::string buildTagsParams(const std::vector<std::string>& tags);

  // Whether a bind of this token may be answered from the settings file.
  bool hasBindAndAvailable(const std::string& token);
  // Counts an attempt; whether it is the fourth within 60 s.
  bool bindTooOften();
  void returnBindFromCache();
  void returnBindByTooOften();

  // MethodConnectorDelegate.
  void onResponse(MethodConnector& connector, const std::optional<ns::Data>& data, int errorCode) override;

 private:
  void send(const std::string& method, std::string body, ns::Dictionary userInfo = {});
  // The delegate when it implements onMethod.
  std::shared_ptr<CPushDelegate> answeringDelegate() const;

  std::string mDeviceToken_;
  std::weak_ptr<CPushDelegate> delegate_;
  bool bindWaiting_ = false;
  // Seconds of the last three bind attempts, oldest first.
  std::array<int32_t, 3> bindTimes_{};
};

}  // namespace cpush
