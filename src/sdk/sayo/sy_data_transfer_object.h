// The objects carried between this application and the Sayo application: the base
// SYDataTransferObject and the bases of requests and responses, with their pasteboard format,
// their URLs, their checks and how they are read back.
//
// Pasteboard of an object: "sayosdk_<transfer type>_<upper-case MD5 hex of the objectID>", with
// the items "transferObject" (keyed archive of the object's dictionary), "userInfo" (keyed archive,
// when there is one), "app" (keyed archive of the sender's identity, when set) and "sdkVersion".
// Which pasteboard that is (a named one, or the general one from system version 7 on) is decided
// by SayoSDK::pasteboardWithName.
// Reading is hardened: an archive that does not decode, a class name outside the kit's fixed
// table or an identifier that does not match gives no object (nullptr), never a crash.
// Threads: main thread, like every exchange.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/sayo/sayo_sdk_3rd_app.h"

class SYBaseResponse;

class SYDataTransferObject : public ns::Object {
  NS_DECLARE_CLASS(SYDataTransferObject)
 public:
  // Archives of userInfo above this many bytes are refused.
  static constexpr size_t kMaxUserInfoArchiveLength = 10485760;

  SYDataTransferObject() = default;

  // A new identifier: 36 characters, upper-case hexadecimal with hyphens.
  static std::string UUID();
  static std::string pasteboardNameWithID(const std::string& transferType, const std::string& objectID);
  // "sayosdk://<type>?id=<id>&sdkversion=2.4".
  static std::string openSayoAppSchemeWithID(const std::string& transferType, const std::string& objectID);
  // "sy<key>://<type>?id=<id>&sdkversion=2.4".
  static std::string open3rdAppSchemeWithID(const std::string& transferType, const std::string& objectID,
                                            const std::string& appKey);

  // "request" or "response" in the two bases, "" here.
  virtual std::string transferType() const { return {}; }
  // The identity: nullopt at this level; requests map it onto requestID, responses onto responseID.
  virtual std::optional<std::string> objectID() const { return std::nullopt; }
  virtual void setObjectID(std::optional<std::string> /*objectID*/) {}

  // The sender's own data, carried beside the object. When it is not set, reading it loads the last
  // "userInfo" item of the object's pasteboard (from system version 7 on, the general pasteboard).
  const std::optional<ns::Dictionary>& userInfo();
  void setUserInfo(std::optional<ns::Dictionary> userInfo) { userInfo_ = std::move(userInfo); }
  const std::shared_ptr<SayoSDK3rdApp>& app() const { return app_; }
  void setApp(std::shared_ptr<SayoSDK3rdApp> app) { app_ = std::move(app); }
  // "2.4" for objects made here; what the pasteboard said for objects read.
  const std::optional<std::string>& sdkVersion() const { return sdkVersion_; }
  void setSdkVersion(std::optional<std::string> version) { sdkVersion_ = std::move(version); }
  bool shouldOpenSayoAppInstallPageIfNotInstalled() const { return shouldOpenInstallPage_; }
  void setShouldOpenSayoAppInstallPageIfNotInstalled(bool open) { shouldOpenInstallPage_ = open; }

  // --- Checks: each answers a message, or nullopt when the object passes.
  virtual std::optional<std::string> validate() { return std::nullopt; }
  std::optional<std::string> validateUserInfo();
  virtual bool canBeSent() const { return false; }
  virtual bool canBeReceived() const { return false; }
  virtual std::optional<std::string> validateBeforeSend();
  virtual std::optional<std::string> validateAfterReceive();

  // --- Dictionary form: each class adds its keys after its base's.
  virtual void storeToDictionary(ns::Dictionary& dictionary) const;
  virtual void loadFromDictionary(const ns::Dictionary& /*dictionary*/) {}

  // --- Its pasteboard and URLs.
  std::string pasteboardName() const;
  std::vector<ui::PasteboardItem> transferObjectsForPasteboard();
  // Writes the items to the object's pasteboard (made when missing, persistent).
  void writeToPasteboard();
  std::string openSayoAppScheme() const;
  std::string open3rdAppSchemeWithAppKey(const std::string& appKey) const;
  virtual void removeFromPasteboard();

 protected:
  // Reads the object of transferType with objectID from its pasteboard; mapped turns the object
  // dictionary into an object of the reading class (nullptr when it names no such class).
  static std::shared_ptr<SYDataTransferObject> objectFromPasteboardWithID(
      const std::string& transferType, const std::string& objectID,
      const std::function<std::shared_ptr<SYDataTransferObject>(const ns::Dictionary&)>& mapped);
  static void removeFromPasteboardWithID(const std::string& transferType, const std::string& objectID);
  // The message "<text> <class name>" when allowed is false, else the object's own checks.
  std::optional<std::string> validateWhen(bool allowed, const char* refusal);

 private:
  std::optional<ns::Dictionary> userInfo_;
  std::shared_ptr<SayoSDK3rdApp> app_;
  std::optional<std::string> sdkVersion_ = std::string("2.4");
  bool shouldOpenInstallPage_ = true;
};

// Base of requests. The delegate is kept for callers; nothing in the kit calls it.
class SYBaseRequest : public SYDataTransferObject {
  NS_DECLARE_CLASS(SYBaseRequest)
 public:
  SYBaseRequest() : requestID_(UUID()) {}
  static std::shared_ptr<SYBaseRequest> request() { return std::make_shared<SYBaseRequest>(); }
  static void nothing() {}

  static std::string pasteboardNameWithID(const std::string& objectID) {
    return SYDataTransferObject::pasteboardNameWithID("request", objectID);
  }
  // The request with that identifier on its pasteboard, or nullptr.
  static std::shared_ptr<SYBaseRequest> objectFromPasteboardWithID(const std::string& objectID,
                                                                   const std::string& sdkVersion);
  // The requests the kit knows by the name under "__class"; nullptr for any other.
  static std::shared_ptr<SYBaseRequest> mappedObjectWithDictionary(const ns::Dictionary& dictionary);
  static void removeFromPasteboardWithID(const std::string& objectID) {
    SYDataTransferObject::removeFromPasteboardWithID("request", objectID);
  }

  std::string transferType() const override { return "request"; }
  std::optional<std::string> objectID() const override { return requestID_; }
  void setObjectID(std::optional<std::string> objectID) override { requestID_ = std::move(objectID); }
  const std::optional<std::string>& requestID() const { return requestID_; }
  void setRequestID(std::optional<std::string> requestID) { requestID_ = std::move(requestID); }
  std::weak_ptr<ns::Object> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ns::Object> delegate) { delegate_ = std::move(delegate); }

  // The class of this request's answers (each request names its own).
  virtual const ns::Class& associateResponseClass() const;
  // A new answer of that class, with statusCode and requestID = this request's objectID.
  std::shared_ptr<SYBaseResponse> makeAssociatedResponse(int statusCode) const;
  // Whether response answers this kind of request, from the same application (or both from none).
  bool canAssociateWithResponse(const SYBaseResponse& response) const;

  void storeToDictionary(ns::Dictionary& dictionary) const override;
  void loadFromDictionary(const ns::Dictionary& dictionary) override;

 private:
  std::optional<std::string> requestID_;
  std::weak_ptr<ns::Object> delegate_;
};

// Base of responses; a response with a statusCode other than 0 passes every check, so a bare one
// can carry an error code.
class SYBaseResponse : public SYDataTransferObject {
  NS_DECLARE_CLASS(SYBaseResponse)
 public:
  // Codes other than success.
  static constexpr int kStatusWebAuthorizeError = -3;
  static constexpr int kStatusInstallDeclined = -4;
  static constexpr int kStatusUnsupported = -99;

  SYBaseResponse() : responseID_(UUID()) {}
  static std::shared_ptr<SYBaseResponse> response() { return std::make_shared<SYBaseResponse>(); }
  static void nothing() {}

  static std::string pasteboardNameWithID(const std::string& objectID) {
    return SYDataTransferObject::pasteboardNameWithID("response", objectID);
  }
  // The response with that identifier on its pasteboard, with requestUserInfo restored from its
  // request's pasteboard or, from system version 7 on, from the request userInfo cache (once).
  static std::shared_ptr<SYBaseResponse> objectFromPasteboardWithID(const std::string& objectID,
                                                                    const std::string& sdkVersion);
  static std::shared_ptr<SYBaseResponse> mappedObjectWithDictionary(const ns::Dictionary& dictionary);
  static void removeFromPasteboardWithID(const std::string& objectID) {
    SYDataTransferObject::removeFromPasteboardWithID("response", objectID);
  }

  std::string transferType() const override { return "response"; }
  std::optional<std::string> objectID() const override { return responseID_; }
  void setObjectID(std::optional<std::string> objectID) override { responseID_ = std::move(objectID); }
  const std::optional<std::string>& requestID() const { return requestID_; }
  void setRequestID(std::optional<std::string> requestID) { requestID_ = std::move(requestID); }
  const std::optional<std::string>& responseID() const { return responseID_; }
  void setResponseID(std::optional<std::string> responseID) { responseID_ = std::move(responseID); }
  int statusCode() const { return statusCode_; }
  void setStatusCode(int statusCode) { statusCode_ = statusCode; }
  const std::optional<ns::Dictionary>& requestUserInfo() const { return requestUserInfo_; }
  void setRequestUserInfo(std::optional<ns::Dictionary> info) { requestUserInfo_ = std::move(info); }

  std::optional<std::string> validateBeforeSend() override;
  std::optional<std::string> validateAfterReceive() override;
  void storeToDictionary(ns::Dictionary& dictionary) const override;
  void loadFromDictionary(const ns::Dictionary& dictionary) override;
  // Also removes the answered request's pasteboard.
  void removeFromPasteboard() override;

 private:
  std::optional<std::string> requestID_;
  std::optional<std::string> responseID_;
  int statusCode_ = 0;
  std::optional<ns::Dictionary> requestUserInfo_;
};
