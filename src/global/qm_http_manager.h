// QMHTTPManager: the application's only client of its operator's servers. Every server call is one
// method that takes its arguments and a handler and returns at once; the outcome reaches the
// handler later, exactly once, on the main thread (handlers may be empty).
//
// MRP calls: a request struct in an envelope for servant "zarn" or "launch", posted to the MRP
// endpoint (QMServerHosts) through GRVHTTPManager with a 10 s time-out, no cache and priority -1;
// the reply struct is read from the reply envelope's "tRsp". The caller identity (the stored
// token and user id) is read afresh for every call; nothing else is kept between calls.
//
// Failures: a transport failure gives status -1 with the error; a reply that is no valid envelope,
// lacks "tRsp" or whose "tRsp" does not decode gives status -1 with no error; handlers without a
// status get what a failure gives them (next begin id -1 and no array; no launch reply). Server
// results pass through unchanged (0 success, negative codes, -119 login expired); the client shows
// nothing itself: the screens hand negative codes to notifyMessageWithErrorType.
//
// Form calls: name and value pairs (each value a text, "ver" = "110" last) posted to the form API
// base + path, 10 s, no cache, priority -1, answered with a JSON object: "result" (1 success) and
// "errcode"; sign-in, the code check and registration also store "token" and "uid" forever. A
// transport failure gives result 0, errcode 0 and the error; a body that is no JSON object gives
// 0, 0 and no error. The version check is a GET; without a JSON object it calls nothing.
//
// Picture upload: the JPEG as one multipart form to a storage host drawn at random (ns::Random);
// the reply text, less every "/.", is the picture's path under that host. A reply that is no
// picture path (empty, whitespace, "<", ">" or other characters a URL path cannot hold) is an
// error in QMHTTPManagerErrorDomain, never a URL.
//
// Ownership: defaultManager() is one shared instance for the process. Threads: call from the main
// thread (the caller identity reads the store, which any thread may do).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"
#include "src/api/api.h"
#include "src/bean/qm_comment_info.h"
#include "src/bean/qm_request_inputs.h"
#include "src/bean/qm_secret_info.h"
#include "src/mrpkit/mrp_packet.h"

inline constexpr char MRPQuillmereInterface[] = "zarn";
inline constexpr char MRPQuillmereMessageInterface[] = "zarn";
inline constexpr char MRPLaunchInterface[] = "launch";
inline constexpr char MRPRequestParam[] = "tReq";
inline constexpr char MRPResponseParam[] = "tRsp";
inline constexpr char QMHTTPManagerErrorDomain[] = "QMHTTPManagerErrorDomain";
// The storage host answered something that is not a picture path.
inline constexpr int64_t QMHTTPManagerErrorBadPictureReply = 1;

class QMHTTPManager : public ns::Object {
  NS_DECLARE_CLASS(QMHTTPManager)

 public:
  using Secrets = std::vector<std::shared_ptr<QMSecretInfo>>;
  using Comments = std::vector<std::shared_ptr<QMCommentInfo>>;

  // (status, value always 0, error)
  using StatusHandler = std::function<void(int32_t status, int32_t value, const ns::ErrorPtr& error)>;
  // (status, next begin id, locked count, rows or none on failure, error)
  using SecretPageHandler = std::function<void(int32_t status, int64_t nextBeginId, int32_t lockCount,
                                               const std::optional<Secrets>& secrets, const ns::ErrorPtr& error)>;
  // (status, like count, comment count, comments or none, the secret or none on failure, error)
  using SecretDetailHandler =
      std::function<void(int32_t status, int32_t favorCount, int32_t commentCount, const std::optional<Comments>& comments,
                         const std::shared_ptr<QMSecretInfo>& secret, const ns::ErrorPtr& error)>;
  // (status, the new comment or none on failure, error)
  using NewCommentHandler =
      std::function<void(int32_t status, const std::shared_ptr<QMCommentInfo>& comment, const ns::ErrorPtr& error)>;
  // (next begin id, rows or none on failure, error)
  using NotificationPageHandler =
      std::function<void(int64_t nextBeginId, const std::optional<Secrets>& secrets, const ns::ErrorPtr& error)>;
  // (status, count, value always 0, error)
  using CountHandler = std::function<void(int32_t status, int32_t count, int32_t value, const ns::ErrorPtr& error)>;
  // (status, value always 0, guide items or none on failure, error)
  using GuideListHandler =
      std::function<void(int32_t status, int32_t value, const std::optional<Secrets>& guides, const ns::ErrorPtr& error)>;
  // (the upgrade reply or none, value always 0, error)
  using LaunchHandler =
      std::function<void(const std::shared_ptr<CommUpgradeRsp>& upgrade, int32_t value, const ns::ErrorPtr& error)>;

  // (result, errcode, error)
  using FormHandler = std::function<void(int32_t result, int32_t errcode, const ns::ErrorPtr& error)>;
  // (result, errcode, the reply's "token" as it came (nil when missing), error)
  using TokenHandler =
      std::function<void(int32_t result, int32_t errcode, const ns::Value& token, const ns::ErrorPtr& error)>;
  // (version name, version code, platform, download URL, release date, error)
  using VersionHandler = std::function<void(const std::optional<std::string>& name, int32_t code,
                                            const std::optional<std::string>& platform,
                                            const std::optional<std::string>& downloadURL,
                                            const std::optional<std::string>& releaseDate, const ns::ErrorPtr& error)>;
  // (the picture's URL or none, error)
  using PictureHandler = std::function<void(const std::optional<std::string>& url, const ns::ErrorPtr& error)>;

  static constexpr double kTimeout = 10;
  // The client version every form call names.
  static constexpr int32_t kClientVersion = 110;
  static constexpr const char* kUploadBoundary = "QMFormBoundaryUoBKFJTqwNSCAwOp";
  static constexpr int kStorageHostCount = 5;
  static constexpr int32_t kPageSize = 20;

  static const std::shared_ptr<QMHTTPManager>& defaultManager();
  // A new caller identity from the stored token and user id.
  static std::shared_ptr<ZARNUserId> getUserID();

  // --- MRP calls
  void postSecretWithInfo(const QMPostSecretInfo& info, StatusHandler handler);
  // type: 0 every secret, 1 friends only.
  void loadSecretListWithBeginID(int64_t beginID, int64_t endID, int32_t type, SecretPageHandler handler);
  void loadSecretDetailWithSecretID(int64_t secretID, int64_t authorID, SecretDetailHandler handler);
  void postCommentWithInfo(const QMPostCommentInfo& info, NewCommentHandler handler);
  void postFavorWithInfo(const QMPostFavorInfo& info, StatusHandler handler);
  void postReportWithSecretID(int64_t secretID, int32_t type, int64_t reportedUserID, StatusHandler handler);
  void removeSecrettWithSecretID(int64_t secretID, int64_t removedUserID, StatusHandler handler);
  // Both ids 0 clear every trail of the user.
  void cleanTrailWithSecretID(int64_t secretID, int64_t commentID, StatusHandler handler);
  void loadNotificationListWithBeginID(int64_t beginID, int64_t endID, NotificationPageHandler handler);
  void getNotificationCountWithCompleteHandle(CountHandler handler);
  void feedbackWithContent(const std::string& content, StatusHandler handler);
  void shareFetchWithSecretID(int64_t secretID, StatusHandler handler);
  // The reply is not read: status -1 on a transport failure, else 0.
  void bindPushServiceWithCompleteHandle(StatusHandler handler);
  void unbindPushServiceWithCompleteHandle(StatusHandler handler);
  void getSystemGuideWithCompleteHandle(GuideListHandler handler);
  // Stores a GUID the server hands out under "QMGUID" and passes on the upgrade part.
  void updateServerWithCompleteHandle(LaunchHandler handler);
  void checkUpgrade(int32_t upgradeType, LaunchHandler handler);

  // --- Account form calls
  void signInFetchWithUserName(const std::string& phone, const std::string& password, TokenHandler handler);
  void getVerificationCodeWithPhone(const std::string& phone, FormHandler handler);
  void verificationCodeVerificateWithPhone(const std::string& phone, const std::string& code, TokenHandler handler);
  void signUpFetchWithSignUpInfo(const QMSignUpInfo& info, TokenHandler handler);
  void loginOutFetchwithCompleteHandle(FormHandler handler);
  // Reports the address-book permission status; the reply is not read.
  void SetAuthorizeAddressBookFetchWithStatus(int32_t status);
  void checkUpdateAppVersionwithCompleteHandle(VersionHandler handler);

  // --- Contacts, invitations, "@Ta" and pictures
  // One batch of encrypted contact lines; stored under "kLocalAddressBook" once the server accepts it.
  void uploadAddressBookWithInfo(const std::string& batch, FormHandler handler);
  void onekeyInviteWithNickName(const std::string& nickName, const std::string& content, const std::string& phones,
                                const std::string& activityPhones, FormHandler handler);
  // Empty phones are skipped; the others travel encrypted, joined by ",".
  void atTaFetchWithPhones(const std::vector<std::string>& phones, int64_t secretID, const std::string& content,
                           FormHandler handler);
  void uploadImage(const ns::Data& jpeg, PictureHandler handler);
  // The multipart body uploadImage sends.
  static ns::Data pictureUploadBody(const ns::Data& jpeg);
  // The picture path a storage reply names ("/." removed), or none when it is no path.
  static std::optional<std::string> picturePathFromReply(const std::string& reply);

  // Shows the toast of a known negative result code; any other code shows nothing.
  void notifyMessageWithErrorType(int32_t code);
  // The toast text of a code, or none.
  static std::optional<std::string> messageForErrorType(int32_t code);

 private:
  // What the reply step makes of one answer: the decoded "tRsp" of class T, or a failure
  // (with the transport's error, or none for a reply that is no valid envelope or lacks "tRsp").
  template <class T>
  struct Reply {
    std::shared_ptr<T> response;
    ns::ErrorPtr error;
    bool ok() const { return response != nullptr; }
  };
  // The common road: puts request under "tReq" (with its own type name, or typeName when given),
  // posts the envelope and hands the raw outcome to done on the main thread.
  using RawDone = std::function<void(const std::shared_ptr<MrpPacket>& reply, const ns::ErrorPtr& error)>;
  void send(const char* servant, const char* func, const std::shared_ptr<MrpObject>& request,
            const std::optional<std::string>& typeName, RawDone done);
  template <class T>
  void call(const char* servant, const char* func, const std::shared_ptr<MrpObject>& request,
            std::function<void(const Reply<T>&)> done, const std::optional<std::string>& typeName = std::nullopt);
  // A call whose handler takes only the reply's status.
  template <class T>
  void callForStatus(const char* servant, const char* func, const std::shared_ptr<MrpObject>& request,
                     StatusHandler handler);
  void bindMsg(int32_t type, StatusHandler handler);
  static std::shared_ptr<CommCommUserbase> deviceBase(const std::string& channel);
  // Posts pairs (with "ver" added last) to the form API path; done gets the JSON reply or the error.
  using FormDone = std::function<void(const ns::Value& reply, const ns::ErrorPtr& error)>;
  void postForm(const std::string& path, ns::Dictionary pairs, FormDone done,
                std::optional<ns::HTTPHeaderFields> headers = std::nullopt);
  // The form reply step shared by every call that answers (result, errcode, error).
  static FormDone formReply(FormHandler handler);
  // Sign-in, code check and registration: store the token and user id, then answer.
  static FormDone tokenReply(TokenHandler handler);
};
