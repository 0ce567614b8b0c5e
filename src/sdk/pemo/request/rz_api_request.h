// RZAPIRequest: an open-API call described as an object. A subclass's class name names the API's
// path and HTTP method ("Sayo_add_t_POST": path "add_t", POST, under its family's base URL) and
// its param_ properties are the API's parameters, each a declared accessor pair over its key in
// the request's own parameter dictionary. The facade runs the request as an APIBase call
// (sendAPIRequest) and reports the result to the request's callback.
//
// Class set-up: a subclass is defined with RZ_DEFINE_CGI_CLASS, which registers the class, checks
// its param_ declarations, installs their named accessors ("param_content", "setParam_content:")
// and derives path and method once. A declaration against the rules goes to the platform's
// assertion handler.
//
// States: idle (0) -> loading (1) by tryLoad -> answered (3) when the result arrives; idle or
// loading -> cancelled (2) by cancel. Changes are atomic compare-and-swaps, so a cancel and an
// arriving result decide between them exactly once; only the answer that ends loading is reported.
// Ownership: held by shared_ptr; the caller keeps it until its callback is told. The facade and
// the callback are not owned. Main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"
#include "src/sdk/pemo/request/api_base.h"
#include "src/sdk/pemo/request/api_response.h"

class RZAPIRequest;

// The receiver of a request's result. The transfer questions are asked only of a callback that
// says it answers them.
class RZAPIRequestDelegate {
 public:
  virtual ~RZAPIRequestDelegate() = default;
  virtual void cgiRequestDidResponse(RZAPIRequest& /*request*/, const std::shared_ptr<APIResponse>& /*response*/) {}
  virtual bool respondsToUploadQuestion() const { return false; }
  virtual bool cgiUploadRequestShouldBeginUploadingStorageRequest(RZAPIRequest& /*request*/,
                                                                  const ns::URLRequest& /*storageRequest*/) {
    return true;
  }
  virtual bool respondsToDownloadQuestion() const { return false; }
  virtual bool cgiDownloadRequestShouldBeginDownloadingStorageRequest(RZAPIRequest& /*request*/,
                                                                      const ns::URLRequest& /*storageRequest*/) {
    return true;
  }
};

// A param_ property as a class declares it.
struct RZCGIProperty {
  std::string name;
  bool isObject = true;
  // A stored variable behind the property (the accessors must go to the dictionary instead).
  bool backed = false;
};

class RZAPIRequest : public ns::Object, public APIBaseCGIRequest {
  NS_DECLARE_CLASS(RZAPIRequest)
 public:
  enum State : int32_t { kIdle = 0, kLoading = 1, kCancelled = 2, kAnswered = 3 };
  struct ClassInfo {
    std::optional<std::string> path;
    std::optional<std::string> method;
  };

  // A new request of class T with its class's URL and method (the platform's -init).
  template <typename T>
  static std::shared_ptr<T> request() {
    auto made = std::make_shared<T>();
    made->init();
    return made;
  }
  static std::shared_ptr<RZAPIRequest> initWithURL(std::optional<std::string> url, std::optional<std::string> method);

  // The class set-up: checks and installs the declared param_ accessors and derives path and
  // method from the class and superclass names; once for each class.
  static const ClassInfo& initializeClass(const ns::Class& cls, const std::vector<RZCGIProperty>& declared);
  static ClassInfo classInfo(const ns::Class& cls);
  std::optional<std::string> APIPath() const { return classInfo(objectClass()).path; }
  std::optional<std::string> APIMethod() const { return classInfo(objectClass()).method; }
  // The family's base URL; none for the base class.
  virtual std::optional<std::string> APIBaseURL() const { return std::nullopt; }

  // The parameters.
  void setObject(const ns::Value& value, const std::string& key);
  void removeObjectForKey(const std::string& key);
  size_t count() const { return params_.size(); }
  ns::Value objectForKey(const std::string& key) const { return params_.get(key); }
  std::vector<std::string> keyEnumerator() const;
  const ns::Dictionary& params() const { return params_; }
  // Sets the value under key, or removes key for nil.
  void setParam(const std::string& key, const ns::Value& value);

  // The accessors every param_ property shares: the key is the selector after "param_" (getter)
  // or between "setParam_" and ":" (setter); a selector no longer than its prefix does nothing.
  static ns::Value uniformPropertyGetIMP(const RZAPIRequest& receiver, const std::string& selector);
  static void uniformPropertySetIMP(RZAPIRequest& receiver, const std::string& selector, const ns::Value& value);

  const ns::Value& paramUserData() const { return paramUserData_; }
  void setParamUserData(ns::Value value);

  int32_t state() const { return state_.load(); }
  bool tryLoad() { return changeState(kIdle, kLoading); }
  void cancel() override;
  void reset() override;

  const std::optional<std::string>& apiURL() const { return apiURL_; }
  const std::optional<std::string>& method() const { return method_; }
  const std::optional<std::string>& requestKey() const { return requestKey_; }
  void setRequestKey(const std::optional<std::string>& key) override { requestKey_ = key; }
  void setRezidarOAuth(const std::weak_ptr<RezidarOAuthTarget>& oauth) override { rezidarOAuth_ = oauth; }
  std::shared_ptr<RezidarOAuthTarget> rezidarOAuth() const { return rezidarOAuth_.lock(); }
  void setCallback(std::weak_ptr<RZAPIRequestDelegate> callback) { callback_ = std::move(callback); }
  std::shared_ptr<RZAPIRequestDelegate> callback() const { return callback_.lock(); }
  const std::shared_ptr<APIResponse>& response() const { return response_; }

  // Keeps the response; one already kept is nested in the new one's reply under "jsonResponse".
  void responseProcess(const std::shared_ptr<APIResponse>& response);
  // Keeps the response and, when this ends loading, tells the callback.
  void apiBaseDidResponse(APIBase* apiBase, const std::shared_ptr<APIResponse>& response) override;

  // The platform's -init: the class's URL and method.
  void init();

 protected:
  bool changeState(int32_t from, int32_t to) { return state_.compare_exchange_strong(from, to); }

 private:
  std::atomic<int32_t> state_{kIdle};
  std::optional<std::string> apiURL_;
  std::optional<std::string> method_;
  ns::Value paramUserData_;
  ns::Dictionary params_;
  std::optional<std::string> requestKey_;
  std::weak_ptr<RezidarOAuthTarget> rezidarOAuth_;
  std::weak_ptr<RZAPIRequestDelegate> callback_;
  std::shared_ptr<APIResponse> response_;
};

// One param_ property over its key: param_<key>() and setParam_<key>(value).
#define RZ_CGI_PARAM(key)                                                    \
  ::ns::Value param_##key() const { return objectForKey(#key); }            \
  void setParam_##key(const ::ns::Value& value) { setParam(#key, value); }

// Defines a CGI request class: registers it under its own name and runs the class set-up with
// the param_ properties it declares itself ({"param_content"}, ...).
#define RZ_DEFINE_CGI_CLASS(Name, Super, ...)                                                                   \
  const ::ns::Class& Name::staticClass() {                                                                      \
    static const ::ns::Class& cls = []() -> const ::ns::Class& {                                                \
      const ::ns::Class& defined = ::ns::Class::define(#Name, &Super::staticClass(), ::ns::detail::factoryFor<Name>()); \
      RZAPIRequest::initializeClass(defined, std::vector<RZCGIProperty>{__VA_ARGS__});                          \
      return defined;                                                                                           \
    }();                                                                                                        \
    return cls;                                                                                                 \
  }
