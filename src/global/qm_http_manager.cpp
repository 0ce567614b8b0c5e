/*
 * Sends the client's MRP calls and turns each reply into the arguments its handler expects. Each
 * public method fills a request struct, usually with a caller identity from getUserID, and passes
 * it to call, callForStatus or send directly. send wraps the request under "tReq" in an MrpPacket,
 * posts the bytes to the MRP endpoint through GRVHTTPManager, and decodes the reply packet. call
 * then reads "tRsp" as the expected reply class into a Reply, and a failure becomes status -1. The
 * launch calls describe the device with deviceBase, and doLaunch stores any GUID the server
 * returns. Between calls, the only shared state is the store, which is read for the token, user
 * id, coordinate and GUID.
 */
#include "src/global/qm_http_manager.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/ui/screen.h"
#include "src/bean/qm_user_info.h"
#include "src/global/qm_global.h"
#include "src/global/qm_push_identity.h"
#include "src/global/qm_server_hosts.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "src/transport/grv_http_manager.h"
#include "src/util/grv_object_verifier.h"
#include "src/util/qm_infomation.h"

NS_DEFINE_CLASS(QMHTTPManager, ns::Object)

namespace {

// The signed 64-bit value of a stored user id, kept as text or as a number: leading digits of a
// text count, as the platform's longLongValue reads them.
int64_t longLongValue(const ns::Value& value) {
  // strtoll reads base-10 leading digits and stops at the first other character, so "123abc" gives
  // 123 and "abc" gives 0. A text beyond the int64 range clamps to the largest or smallest value.
  if (value.isString()) return std::strtoll(value.stringValue().c_str(), nullptr, 10);
  // A nil or non-numeric stored value gives 0, so a missing user id goes out as uid 0.
  return value.isNumber() ? value.int64Value() : 0;
}

// A missing or non-text stored location sends an empty coordinate, not an absent field.
std::string storedCoordinate() {
  const ns::Value stored = QMDatabaseOperator::defaultOperator()->objectForKey(kCurrentLocation);
  return stored.isString() ? stored.stringValue() : "";
}

// Builds the paging window of begin and end ids shared by the secret list and the notification
// list.
std::shared_ptr<ZARNIdRange> idRange(int64_t beginID, int64_t endID) {
  auto range = std::make_shared<ZARNIdRange>();
  range->setTbe_lBeginId(beginID);
  range->setTbe_lEndId(endID);
  return range;
}

int32_t screenSide(double points) {
  // NaN and infinity give 0, because casting them to an integer is undefined behaviour.
  if (!std::isfinite(points)) return 0;
  const double truncated = std::trunc(points);
  // A side outside the int32 range also gives 0, which keeps the cast below defined.
  if (truncated > std::numeric_limits<int32_t>::max() || truncated < std::numeric_limits<int32_t>::min()) return 0;
  return static_cast<int32_t>(truncated);
}

}  // namespace

const std::shared_ptr<QMHTTPManager>& QMHTTPManager::defaultManager() {
  // Never destroyed: work on background threads may still reach it while the process exits.
  static const auto* shared = new std::shared_ptr<QMHTTPManager>(std::make_shared<QMHTTPManager>());
  return *shared;
}

// The store is read afresh on every call, so a token or uid saved by sign-in applies to the very
// next request.
std::shared_ptr<ZARNUserId> QMHTTPManager::getUserID() {
  auto store = QMDatabaseOperator::defaultOperator();
  auto identity = std::make_shared<ZARNUserId>();
  identity->setTbe_sUA(QMUserInfo::getAppsUA());
  const ns::Value token = store->objectForKey(kFetchToken);
  // No token: the field is left out of the bytes rather than sent empty.
  identity->setTbe_sToken(token.isNil() ? std::nullopt : std::optional(GRVObjectVerifier::toString(token)));
  // The uid may be stored as text or as a number; "42" and 42 both go out as 42.
  identity->setTbe_lUId(longLongValue(store->objectForKey(kUserID)));
  return identity;
}

// --- The common road

void QMHTTPManager::send(const char* servant, const char* func, const std::shared_ptr<MrpObject>& request,
                         const std::optional<std::string>& typeName, RawDone done) {
  // The servant and function name inside the packet select the remote method.
  auto packet = MrpPacket::packetWithServant(servant, func);
  // The launch calls pass request->tbeType() as the type name; every other call lets the struct
  // name itself.
  if (typeName) {
    packet->putObjectAttr(MRPRequestParam, *typeName, *request);
  } else {
    packet->putObjectAttr(MRPRequestParam, request);
  }
  // When toData yields nothing, value_or posts an empty body and the reply decides the outcome.
  const ns::Data body = packet->toData().value_or(ns::Data());
  // The endpoint is read from QMServerHosts::current() at send time, so a host switch takes effect
  // with the next call.
  GRVHTTPManager::shareInstance()->fetchWithURL(
      QMServerHosts::current().mrpEndpoint, body, kTimeout,
      ns::HTTPHeaderFields{{"Content-Type", "application/multipart-formdata"}}, nullptr, -1, -1, nullptr,
      [done = std::move(done)](const std::shared_ptr<GRVHTTPResult>& result, const ns::ErrorPtr& error) {
        // On a transport error, any body is ignored; done gets no packet and the error.
        if (error) {
          done(nullptr, error);
          return;
        }
        auto reply = MrpPacket::packet();
        // The checks short-circuit, so a null result or missing data is never dereferenced and
        // simply counts as not decoded.
        const bool decoded = result && result->data() && reply->fromData(*result->data());
        // A reply that does not decode or is not a valid envelope reaches done as a null packet
        // with a null error. That is how it differs from a transport failure, which carries an
        // error.
        done(decoded && reply->isValid() ? reply : nullptr, nullptr);
      });
}

// Adapts the raw outcome to reply class T. The transport error is copied into the Reply whether or
// not a packet arrived.
template <class T>
void QMHTTPManager::call(const char* servant, const char* func, const std::shared_ptr<MrpObject>& request,
                         std::function<void(const Reply<T>&)> done, const std::optional<std::string>& typeName) {
  send(servant, func, request, typeName,
       [done = std::move(done)](const std::shared_ptr<MrpPacket>& packet, const ns::ErrorPtr& error) {
         Reply<T> reply;
         reply.error = error;
         // A reply without "tRsp", or whose "tRsp" does not decode, is as good as no reply: it
         // must never read as a successful empty answer.
         if (packet) reply.response = packet->getObjectAttr<T>(MRPResponseParam);
         // done runs once for each raw outcome, whether the call succeeded or failed.
         done(reply);
       });
}

template <class T>
void QMHTTPManager::callForStatus(const char* servant, const char* func, const std::shared_ptr<MrpObject>& request,
                                  StatusHandler handler) {
  // The status comes from the reply's tbe_iStatus and passes through unchanged: a server -104
  // reaches the handler as -104. Without a response the status is -1, and the middle value is
  // always 0.
  call<T>(servant, func, request, [handler = std::move(handler)](const Reply<T>& reply) {
    if (handler) handler(reply.ok() ? reply.response->tbe_iStatus() : -1, 0, reply.error);
  });
}

// --- Secrets

void QMHTTPManager::postSecretWithInfo(const QMPostSecretInfo& info, StatusHandler handler) {
  // The info fields are copied as they are: the city goes to sLocal and the location to sCoord.
  auto request = std::make_shared<ZARNPostSecretReq>();
  request->setTbe_tUserId(getUserID());
  request->setTbe_iColorId(info.colorID());
  request->setTbe_sBitUrl(info.pictureURL());
  request->setTbe_sContent(info.content());
  request->setTbe_sLocal(info.city());
  request->setTbe_sCoord(info.location());
  callForStatus<ZARNPostSecretRsp>(MRPQuillmereInterface, "postSecret", request, std::move(handler));
}

// Asks for one page of kPageSize (20) rows inside the beginID..endID window, filtered by type and
// sent with the stored coordinate.
void QMHTTPManager::loadSecretListWithBeginID(int64_t beginID, int64_t endID, int32_t type, SecretPageHandler handler) {
  auto request = std::make_shared<ZARNSecretListReq>();
  request->setTbe_tUserId(getUserID());
  request->setTbe_iCount(kPageSize);
  request->setTbe_tRange(idRange(beginID, endID));
  request->setTbe_iType(type);
  request->setTbe_sCoord(storedCoordinate());
  call<ZARNSecretListRsp>(MRPQuillmereInterface, "getSecretList", request, [handler](const auto& reply) {
    if (!handler) return;
    // On failure the handler gets status -1, next begin id -1, lock count 0 and no list.
    if (!reply.ok()) return handler(-1, -1, 0, std::nullopt, reply.error);
    // The reply is read once: its list goes to the models.
    auto& rsp = *reply.response;
    handler(rsp.tbe_iStatus(), rsp.tbe_lNextBeginId(), rsp.tbe_iLockCount(),
            QMSecretInfo::listFromWire(rsp.takeTbe_vSecrets()), nullptr);
  });
}

void QMHTTPManager::loadSecretDetailWithSecretID(int64_t secretID, int64_t authorID, SecretDetailHandler handler) {
  auto request = std::make_shared<ZARNContentListReq>();
  request->setTbe_tUserId(getUserID());
  // The author id travels as lFirstId.
  request->setTbe_lSId(secretID);
  request->setTbe_lFirstId(authorID);
  call<ZARNContentListRsp>(MRPQuillmereInterface, "getSecretContent", request, [handler](const auto& reply) {
    if (!handler) return;
    // On failure the handler gets status -1, zero counts, no comments and no secret.
    if (!reply.ok()) return handler(-1, 0, 0, std::nullopt, nullptr, reply.error);
    const auto& rsp = *reply.response;
    Comments comments;
    // A reply without a content list still hands over an empty list on success, never none. Null
    // elements are skipped.
    if (rsp.tbe_vContents()) {
      for (const auto& element : *rsp.tbe_vContents()) {
        if (element) comments.push_back(QMCommentInfo::fromListWire(*element));
      }
    }
    // A reply without its secret still hands over a secret, every field 0 or absent.
    auto secret = rsp.tbe_tSecret() ? QMSecretInfo::fromWire(*rsp.tbe_tSecret()) : std::make_shared<QMSecretInfo>();
    handler(rsp.tbe_iStatus(), rsp.tbe_iFavorNum(), rsp.tbe_iCmtNum(), comments, secret, nullptr);
  });
}

void QMHTTPManager::postCommentWithInfo(const QMPostCommentInfo& info, NewCommentHandler handler) {
  auto request = std::make_shared<ZARNPostContentReq>();
  request->setTbe_tUserId(getUserID());
  request->setTbe_lSId(info.postID());
  request->setTbe_lFirstId(info.firstId());
  request->setTbe_sContent(info.commentString());
  call<ZARNPostContentRsp>(MRPQuillmereInterface, "postContent", request, [handler](const auto& reply) {
    if (!handler) return;
    if (!reply.ok()) return handler(-1, nullptr, reply.error);
    const auto& rsp = *reply.response;
    // A reply without its content still yields a default comment, so the handler's comment is
    // non-null whenever the status is not -1.
    auto comment = rsp.tbe_tContent() ? QMCommentInfo::fromNewCommentWire(*rsp.tbe_tContent())
                                      : std::make_shared<QMCommentInfo>();
    handler(rsp.tbe_iStatus(), comment, nullptr);
  });
}

void QMHTTPManager::postFavorWithInfo(const QMPostFavorInfo& info, StatusHandler handler) {
  auto request = std::make_shared<ZARNPostFavorReq>();
  request->setTbe_tUserId(getUserID());
  // With type 0 the favored item is the secret itself and sId is 0. With any other type, lId is
  // the comment and sId names the secret that holds it.
  if (info.type() == 0) {
    request->setTbe_lId(info.secretID());
    request->setTbe_lSId(0);
  } else {
    request->setTbe_lId(info.commentID());
    request->setTbe_lSId(info.secretID());
  }
  request->setTbe_iOp(info.favOpeartion());
  request->setTbe_iType(info.type());
  request->setTbe_lFavoredId(info.favoredAuthorID());
  callForStatus<ZARNPostFavorRsp>(MRPQuillmereInterface, "postFavor", request, std::move(handler));
}

void QMHTTPManager::postReportWithSecretID(int64_t secretID, int32_t type, int64_t reportedUserID,
                                           StatusHandler handler) {
  auto request = std::make_shared<ZARNPostReportReq>();
  request->setTbe_tUserId(getUserID());
  // The reported user's id travels in lReportedId, apart from the caller identity in tUserId.
  request->setTbe_lReportedId(reportedUserID);
  request->setTbe_lSId(secretID);
  request->setTbe_iType(type);
  callForStatus<ZARNPostReportRsp>(MRPQuillmereInterface, "postReport", request, std::move(handler));
}

void QMHTTPManager::removeSecrettWithSecretID(int64_t secretID, int64_t removedUserID, StatusHandler handler) {
  auto request = std::make_shared<ZARNRemoveSecretReq>();
  request->setTbe_tUserId(getUserID());
  // The owner of the secret goes in lUId, while the caller's own identity goes in tUserId.
  request->setTbe_lUId(removedUserID);
  request->setTbe_lSId(secretID);
  callForStatus<ZARNRemoveSecretRsp>(MRPQuillmereInterface, "removeSecret", request, std::move(handler));
}

void QMHTTPManager::cleanTrailWithSecretID(int64_t secretID, int64_t commentID, StatusHandler handler) {
  auto request = std::make_shared<ZARNCleanTrailReq>();
  // Both ids are passed unchanged, zeros included.
  request->setTbe_lCId(commentID);
  request->setTbe_lSId(secretID);
  request->setTbe_tUserId(getUserID());
  callForStatus<ZARNCleanTrailRsp>(MRPQuillmereInterface, "cleanTrail", request, std::move(handler));
}

// --- Notifications

void QMHTTPManager::loadNotificationListWithBeginID(int64_t beginID, int64_t endID, NotificationPageHandler handler) {
  // MRPQuillmereMessageInterface holds the same servant text, "zarn", as the other calls.
  auto request = std::make_shared<ZARNPushMsgReq>();
  request->setTbe_tUserId(getUserID());
  request->setTbe_tRange(idRange(beginID, endID));
  request->setTbe_iCount(kPageSize);
  request->setTbe_sCoord(storedCoordinate());
  call<ZARNPushMsgRsp>(MRPQuillmereMessageInterface, "getPushMsg", request, [handler](const auto& reply) {
    if (!handler) return;
    // This handler has no status: on success the server's status is dropped, and a failure shows
    // only as next begin id -1 with no list.
    if (!reply.ok()) return handler(-1, std::nullopt, reply.error);
    handler(reply.response->tbe_lNextBeginId(), QMSecretInfo::listFromWire(reply.response->takeTbe_vSecrets()),
            nullptr);
  });
}

void QMHTTPManager::getNotificationCountWithCompleteHandle(CountHandler handler) {
  auto request = std::make_shared<ZARNGetMsgNumReq>();
  request->setTbe_tUserId(getUserID());
  call<ZARNGetMsgNumRsp>(MRPQuillmereMessageInterface, "getMsgNum", request, [handler](const auto& reply) {
    if (!handler) return;
    if (!reply.ok()) return handler(-1, 0, 0, reply.error);
    // The third value is always 0.
    handler(reply.response->tbe_iStatus(), reply.response->tbe_iCount(), 0, nullptr);
  });
}

// --- Feedback, sharing, push

void QMHTTPManager::feedbackWithContent(const std::string& content, StatusHandler handler) {
  auto request = std::make_shared<ZARNFeedBackReq>();
  request->setTbe_tUserId(getUserID());
  request->setTbe_sContent(content);
  // The platform text, the OS version and the fixed version "1.0" describe the client sending the
  // feedback.
  request->setTbe_sPlatform(QMInfomation::platformString());
  request->setTbe_sSystem(QMInfomation::currentOSVersion());
  request->setTbe_sVersion("1.0");
  callForStatus<ZARNFeedBackRsp>(MRPQuillmereInterface, "feedBack", request, std::move(handler));
}

void QMHTTPManager::shareFetchWithSecretID(int64_t secretID, StatusHandler handler) {
  auto request = std::make_shared<ZARNShareSecretReq>();
  // The request carries only the secret id.
  request->setTbe_lSId(secretID);
  callForStatus<ZARNShareSecretRsp>(MRPQuillmereInterface, "setUserSecretShare", request, std::move(handler));
}

// Type 0 binds the push service; unbind below sends type 1 through the same bindMsg.
void QMHTTPManager::bindPushServiceWithCompleteHandle(StatusHandler handler) { bindMsg(0, std::move(handler)); }

void QMHTTPManager::unbindPushServiceWithCompleteHandle(StatusHandler handler) { bindMsg(1, std::move(handler)); }

void QMHTTPManager::bindMsg(int32_t type, StatusHandler handler) {
  auto request = std::make_shared<ZARNBindMsgReq>();
  request->setTbe_tUserId(getUserID());
  // When the app delegate is not a QMPushIdentity, the cast gives null and both the push id and
  // the channel go out absent.
  auto push = std::dynamic_pointer_cast<QMPushIdentity>(QMGlobal::shareAppDelegate());
  request->setTbe_sId(push ? push->userId() : std::nullopt);
  request->setTbe_iType(type);
  request->setTbe_channelid(push ? push->channelId() : std::nullopt);
  // No type name is passed, and the packet handed back is ignored.
  send(MRPQuillmereInterface, "bindMsg", request, std::nullopt,
       [handler](const std::shared_ptr<MrpPacket>&, const ns::ErrorPtr& error) {
         // The status is -1 only for a transport error; any delivered reply counts as 0.
         if (handler) handler(error ? -1 : 0, 0, error);
       });
}

void QMHTTPManager::getSystemGuideWithCompleteHandle(GuideListHandler handler) {
  auto request = std::make_shared<ZARNSystemListReq>();
  request->setTbe_tUserId(getUserID());
  call<ZARNSystemListRsp>(MRPQuillmereInterface, "getSystemList", request, [handler](const auto& reply) {
    if (!handler) return;
    if (!reply.ok()) return handler(-1, 0, std::nullopt, reply.error);
    // The guide list is converted with the extra true argument; the middle value is always 0.
    handler(reply.response->tbe_iStatus(), 0, QMSecretInfo::listFromWire(reply.response->takeTbe_vSystems(), true),
            nullptr);
  });
}

// --- Launch

std::shared_ptr<CommCommUserbase> QMHTTPManager::deviceBase(const std::string& channel) {
  // The channel comes from the caller: "ios" for doLaunch and "velmor" for doUpgrade.
  auto ua = std::make_shared<CommAppUA>();
  ua->setTbe_sVersion("1.0");
  ua->setTbe_sChannel(channel);
  const auto screen = ui::Screen::mainScreen();
  // Without a main screen, a default rectangle is used for the screen size.
  const gfx::Rect bounds = screen ? screen->bounds() : gfx::Rect();
  ua->setTbe_iWidth(screenSide(bounds.size.width));
  ua->setTbe_iHeight(screenSide(bounds.size.height));
  ua->setTbe_sDevice(QMInfomation::platform());
  ua->setTbe_ePlat(2);

  auto base = std::make_shared<CommCommUserbase>();
  base->setTbe_tUA(ua);
  const ns::Value guid = QMDatabaseOperator::defaultOperator()->objectForKey(kGUID);
  // The GUID is sent only when it is stored as bytes, so it stays absent until a doLaunch reply
  // has stored one.
  if (const ns::Data* bytes = guid.asData()) base->setTbe_vGuid(*bytes);
  base->setTbe_eType(3);
  return base;
}

void QMHTTPManager::updateServerWithCompleteHandle(LaunchHandler handler) {
  auto request = std::make_shared<CommLaunchReq>();
  request->setTbe_tUB(deviceBase("ios"));
  call<CommLaunchRsp>(
      MRPLaunchInterface, "doLaunch", request,
      [handler](const Reply<CommLaunchRsp>& reply) {
        if (!reply.ok()) {
          if (handler) handler(nullptr, 0, reply.error);
          return;
        }
        const auto& guid = reply.response->tbe_vGuid();
        // Only a present, non-empty GUID is stored forever, so an empty reply never overwrites a
        // GUID already kept.
        if (guid && !guid->empty()) QMDatabaseOperator::defaultOperator()->setObjectForever(ns::Value(*guid), kGUID);
        // The upgrade part is passed on as it came and may be null even on success.
        if (handler) handler(reply.response->tbe_tUpgradeRsp(), 0, nullptr);
      },
      request->tbeType());
}

void QMHTTPManager::checkUpgrade(int32_t upgradeType, LaunchHandler handler) {
  auto request = std::make_shared<CommUpgradeReq>();
  request->setTbe_tUB(deviceBase("velmor"));
  request->setTbe_iUpgradeType(upgradeType);
  call<CommUpgradeRsp>(
      MRPLaunchInterface, "doUpgrade", request,
      [handler](const Reply<CommUpgradeRsp>& reply) {
        // The reply is handed over as it is: null on failure, with the transport error or with
        // none.
        if (handler) handler(reply.response, 0, reply.error);
      },
      request->tbeType());
}

// --- Result codes

std::optional<std::string> QMHTTPManager::messageForErrorType(int32_t code) {
  // Known negative codes map to toast text. Every other code, 0 and -119 included, maps to none.
  switch (code) {
    case -112: return "发送失败，内容包含敏感词";
    case -109: return "该注册账号已存在";
    case -108: return "账号密码不正确";
    case -107: return "该账号不存在";
    case -104: return "该秘密已被删除";
    case -99: return "输入验证码不正确";
    case -98: return "验证码未生成";
    case -97: return "验证码已过期";
    case -96: return "验证码获取次数过多，请稍候重试";
    case -89: return "请求失败";
    default: return std::nullopt;
  }
}

void QMHTTPManager::notifyMessageWithErrorType(int32_t code) {
  // Nothing is shown for an unknown code. A known one goes out through QMGlobal's notifyMessage.
  if (auto message = messageForErrorType(code)) QMGlobal::shareInstance()->notifyMessage(*message);
}
