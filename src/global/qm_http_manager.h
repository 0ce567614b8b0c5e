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

  static constexpr double kTimeout = 10;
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
};
