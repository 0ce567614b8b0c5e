// APIBase: one open-API call of the Pemo kit. It adds the standard parameters (SDK information,
// "format", app id, token and open id, or skey and uin), runs a RezidarRequest, turns the reply
// into an APIResponse and hands it to its target through its selector, exactly once (or not at
// all when the facade declines a missing permission, or after cancel).
//
// Ownership: held by shared_ptr; the facade keeps its calls in a table by sequence number. The
// target, the delegate and (through the request) the call itself are not owned: a call whose
// holder let go reports nothing. Main thread, as the request it runs; the sequence counter is
// atomic.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/sdk/pemo/request/api_response.h"
#include "src/sdk/pemo/request/rezidar_request.h"

class APIBase;

// The facade's part in a call's result; the facade (RezidarOAuth) implements it. A target that
// implements it is asked before a reply with "ret" 100030 (a permission is missing) is delivered.
class RezidarOAuthTarget {
 public:
  virtual ~RezidarOAuthTarget() = default;
  // Whether the call may go on without the permissions (offering incremental authorisation);
  // oauth is nullptr when a call asks.
  virtual bool rezidarNeedPerformIncrAuth(const std::shared_ptr<ns::Object>& oauth,
                                          const std::vector<std::string>& permissions) = 0;
  // Forgets the call of that sequence number (decimal text).
  virtual void deleteAPIRequestBySeq(const std::string& seq) = 0;
  // Stops the call of that sequence number and forgets it.
  virtual void cancelWithRequestKey(const std::string& /*seq*/) {}
};

// The CGI request object a call serves (RZAPIRequest implements it).
class APIBaseCGIRequest {
 public:
  virtual ~APIBaseCGIRequest() = default;
  virtual void cancel() = 0;
  virtual void reset() = 0;
  virtual void setRequestKey(const std::optional<std::string>& key) = 0;
  virtual void setRezidarOAuth(const std::weak_ptr<RezidarOAuthTarget>& oauth) = 0;
  // The call's answer, handed over by the facade (apiBase is nullptr for a transfer's own result).
  virtual void apiBaseDidResponse(APIBase* /*apiBase*/, const std::shared_ptr<APIResponse>& /*response*/) {}
};

// Upload and download progress of a call.
class APIBaseDelegate {
 public:
  virtual ~APIBaseDelegate() = default;
  virtual void apiBaseDidSendBodyData(APIBase& apiBase, int32_t bytesWritten, int32_t totalBytesWritten,
                                      int32_t totalBytesExpectedToWrite) = 0;
  virtual void apiBaseDidWriteData(APIBase& apiBase, int64_t bytesWritten, int64_t totalBytesWritten,
                                   int64_t expectedTotalBytes) = 0;
};

inline constexpr int32_t kRezidarRetNeedsPermission = 100030;
inline constexpr const char* kRezidarBadReplyMessage = "服务器返回内容不正确";

class APIBase : public ns::Object, public RezidarRequestDelegate {
  NS_DECLARE_CLASS(APIBase)
 public:
  // The one-argument method sent to the target with the response.
  using Selector = std::function<void(ns::Object& target, const std::shared_ptr<APIResponse>& response)>;

  static std::shared_ptr<APIBase> initWithTarget(std::weak_ptr<ns::Object> target, Selector selector,
                                                 std::string httpMethod, ns::Value userData);
  static std::shared_ptr<APIBase> initWithTarget(std::weak_ptr<ns::Object> target, Selector selector,
                                                 std::string httpMethod, std::weak_ptr<APIBaseDelegate> delegate,
                                                 ns::Value userData);

  // The next sequence number, from 1001 in a process.
  static int32_t getApiBaseSeq();
  static void resetApiBaseSeqForTesting();

  // Starts the call with the access token, open id and app id (each only when given); a
  // "userData" parameter becomes the call's user data instead of being sent.
  std::shared_ptr<RezidarRequest> openUrl(const std::string& url, const std::optional<std::string>& token,
                                          const std::optional<std::string>& openid,
                                          const std::optional<std::string>& appid, ns::Dictionary params);
  // The same with "skey" and "uin", which make the request send its cookie.
  std::shared_ptr<RezidarRequest> openUrlBySkey(const std::string& url, const std::optional<std::string>& skey,
                                                const std::optional<std::string>& uin,
                                                const std::optional<std::string>& appid, ns::Dictionary params);
  // Stops the call: nothing is delivered afterwards; an attached CGI request is reset and dropped.
  void cancel();

  // The permission a call's URL stands for: its last path component ("set_user_face"), after
  // trimming "/" and white space; nullopt when nothing is left or there is no "/".
  static std::optional<std::string> parsePermissionFromURL(const std::optional<std::string>& url);

  const std::shared_ptr<RezidarRequest>& request() const { return request_; }
  const std::string& httpMethod() const { return httpMethod_; }
  void setHttpMethod(std::string method) { httpMethod_ = std::move(method); }
  std::shared_ptr<ns::Object> target() const { return target_.lock(); }
  void setTarget(std::weak_ptr<ns::Object> target) { target_ = std::move(target); }
  const Selector& selector() const { return selector_; }
  void setSelector(Selector selector) { selector_ = std::move(selector); }
  int32_t seq() const { return seq_; }
  // A call that answers for an earlier step (the login serial) takes that step's number.
  void setSeq(int32_t seq) { seq_ = seq; }
  std::shared_ptr<APIBaseDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<APIBaseDelegate> delegate) { delegate_ = std::move(delegate); }
  const ns::Value& userData() const { return userData_; }
  void setUserData(ns::Value userData) { userData_ = std::move(userData); }
  const std::shared_ptr<APIBaseCGIRequest>& cgiRequest() const { return cgiRequest_; }
  void setCgiRequest(std::shared_ptr<APIBaseCGIRequest> request) { cgiRequest_ = std::move(request); }
  bool allowProgress() const { return allowProgress_; }
  void setAllowProgress(bool allow) { allowProgress_ = allow; }

  // RezidarRequestDelegate.
  void requestDidLoad(RezidarRequest& request, const ns::Value& result, const ns::Data& data) override;
  void requestDidFailWithError(RezidarRequest& request, const ns::ErrorPtr& error) override;
  void requestDidSendBodyData(RezidarRequest& request, int32_t bytesWritten, int32_t totalBytesWritten,
                              int32_t totalBytesExpectedToWrite) override;
  void requestDidWriteData(RezidarRequest& request, int64_t bytesWritten, int64_t totalBytesWritten,
                           int64_t expectedTotalBytes) override;

  APIBase() = default;
  ~APIBase() override;

 private:
  std::shared_ptr<RezidarRequest> start(const std::string& url, ns::Dictionary params);
  void deliver(const std::shared_ptr<APIResponse>& response);
  std::string seqText() const { return std::to_string(seq_); }

  std::shared_ptr<RezidarRequest> request_;
  std::string httpMethod_;
  std::weak_ptr<ns::Object> target_;
  Selector selector_;
  int32_t seq_ = 0;
  std::weak_ptr<APIBaseDelegate> delegate_;
  ns::Value userData_;
  std::shared_ptr<APIBaseCGIRequest> cgiRequest_;
  bool allowProgress_ = false;
};
