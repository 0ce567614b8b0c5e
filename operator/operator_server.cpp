/*
 * Answers one HTTP request at a time. MRP envelopes posted to "/" are decoded, logged as
 * ReceivedCall entries and routed by servant to serveZarn or serveLaunch, which read and change
 * the in-memory secrets, comments, likes and notifications. Other paths go, in order, to the
 * picture upload, the stored pictures, the two fixed site pages and finally the form API. Before
 * any reply leaves, scriptFor looks up a CallScript by function name or path, and scripted applies
 * its transport instructions. One non-recursive mutex guards the state, so scriptFor takes it and
 * releases it before answerEnvelope takes it again for logging and serving; the serve and wire
 * helpers expect it to be held already. Secrets, comments and notifications all draw ids from the
 * single counter nextID_, so no two of them share an id.
 */
#include "operator/operator_server.h"

#include <algorithm>
#include <ctime>

#include "platform/foundation/clock.h"

namespace qmop {
namespace {

// Byte-for-byte copies between std::string and ns::Data; no encoding is applied either way.
ns::Data bytesOf(const std::string& text) { return ns::Data(text.begin(), text.end()); }
std::string textOf(const ns::Data& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A reply struct of class T carrying only a status.
template <class T>
std::shared_ptr<MrpObject> statusReply(int32_t status) {
  auto reply = std::make_shared<T>();
  reply->setTbe_iStatus(status);
  return reply;
}

// A missing identity maps to 0, which wireSecret and wireComment treat as no viewer at all.
int64_t callerOf(const std::shared_ptr<ZARNUserId>& identity) { return identity ? identity->tbe_lUId() : 0; }

// Newest first, below begin (-1 or 0: from the newest) and above end (when positive), at most
// count; the next begin id is the last id given when more remain, else 0.
template <class T, class IdOf>
std::pair<std::vector<const T*>, int64_t> page(const std::vector<const T*>& newestFirst, int64_t begin, int64_t end,
                                               int32_t count, IdOf idOf) {
  // Items that fall outside the begin/end bounds are skipped before the limit is checked, so more
  // is set only when a further item that qualifies exists. Example: ids 1010, 1008, 1005, 1003
  // with begin 1008 and count 1 skip 1010 and 1008, take 1005, then meet 1003 with the page full,
  // so the next begin id is 1005.
  std::vector<const T*> rows;
  // A count of zero or below falls back to pages of 20.
  const size_t limit = count > 0 ? static_cast<size_t>(count) : 20;
  bool more = false;
  for (const T* item : newestFirst) {
    const int64_t id = idOf(*item);
    if (begin > 0 && id >= begin) continue;
    if (end > 0 && id <= end) continue;
    if (rows.size() == limit) {
      more = true;
      break;
    }
    rows.push_back(item);
  }
  return {rows, more && !rows.empty() ? idOf(*rows.back()) : 0};
}

// The share site's fixed pages: the help page and the service agreement the application opens.
constexpr std::pair<const char*, const char*> kSitePages[] = {
    {"/faq.html",
     "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>常见问题</title></head><body>"
     "<h1>常见问题</h1>"
     "<h2>谁能看到我写的秘密？</h2>"
     "<p>你的通讯录好友、好友的好友和你附近的人都可能看到，但没有人知道是谁写的。</p>"
     "<h2>我的通讯录会被公开吗？</h2>"
     "<p>不会。通讯录只用来找出你的朋友，号码加密后才会上传。</p>"
     "<h2>怎样删除我写的秘密？</h2>"
     "<p>在秘密上向左滑动，点“移除”即可。</p>"
     "<h2>看到不友善的内容怎么办？</h2>"
     "<p>在该秘密上向左滑动，点“举报”，我们会尽快处理。</p>"
     "</body></html>"},
    {"/licence.html",
     "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Quillmere软件许可及服务协议</title></head><body>"
     "<h1>Quillmere软件许可及服务协议</h1>"
     "<p>欢迎使用Quillmere。注册或使用本软件，即表示你已阅读并同意本协议。</p>"
     "<h2>一、账号</h2>"
     "<p>你应使用本人的手机号码注册，并妥善保管密码。账号仅限本人使用。</p>"
     "<h2>二、内容</h2>"
     "<p>你发表的秘密以匿名方式展示。请勿发表违法、侵权或伤害他人的内容，否则我们有权删除。</p>"
     "<h2>三、隐私</h2>"
     "<p>通讯录仅用于发现你的朋友，号码加密后传输，我们不会向他人公开。</p>"
     "</body></html>"},
};

// Only GET requests get a page, and the path must match exactly; anything else falls through to
// the next handler in handle().
std::optional<HTTPReply> sitePage(const HTTPRequest& request) {
  if (request.method != "GET") return std::nullopt;
  for (const auto& [path, page] : kSitePages)
    if (request.path == path) return HTTPReply::text(200, page, "text/html; charset=utf-8");
  return std::nullopt;
}

}  // namespace

// Until setUpgrade is called, the launch replies carry upgrade status 0. A device that sends no
// GUID gets the bytes of a fixed text until setLaunchGUID replaces them.
OperatorServer::OperatorServer() {
  upgrade_.setTbe_iStatus(0);
  launchGUID_ = bytesOf("quillmere-device");
}

// --- Scripting and the log

void OperatorServer::script(const std::string& func, CallScript script) {
  std::lock_guard lock(mutex_);
  // Replaces any earlier script for the same name, including its remaining use count.
  scripts_[func] = std::move(script);
}

void OperatorServer::clearScripts() {
  std::lock_guard lock(mutex_);
  scripts_.clear();
}

std::vector<ReceivedCall> OperatorServer::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<ReceivedCall> OperatorServer::callsOf(const std::string& func) const {
  std::lock_guard lock(mutex_);
  std::vector<ReceivedCall> found;
  for (const auto& call : calls_)
    if (call.func == func) found.push_back(call);
  return found;
}

// --- Serving

HTTPReply OperatorServer::handle(const HTTPRequest& request) {
  // An empty path or "/" always means an envelope, and path scripts are never consulted for it:
  // envelopes are scripted by function name inside answerEnvelope.
  if (request.path == "/" || request.path.empty()) return answerEnvelope(request);
  // Paths are matched exactly, without the "*" fallback, which applies to MRP functions only.
  const CallScript script = scriptFor(request.path, false);
  // A scripted body or close replaces the answer; the form is still logged.
  const bool replaced = script.rawBody || script.closeWithoutReply;
  HTTPReply reply;
  if (request.path == PictureStorage::kUploadPath) {
    // When a script replaces the answer, the upload is skipped entirely, so nothing is stored.
    if (!replaced) reply = storage_.upload(request);
  } else if (auto picture = storage_.serve(request)) {
    reply = *picture;
  } else if (auto page = sitePage(request)) {
    reply = *page;
  } else {
    // The form API receives the forced status and whether its answer will be replaced, so that it
    // can still log the form.
    reply = forms_.handle(request, script.status, replaced);
  }
  return scripted(script, reply);
}

CallScript OperatorServer::scriptFor(const std::string& name, bool orAny) {
  std::lock_guard lock(mutex_);
  auto it = scripts_.find(name);
  if (it == scripts_.end() && orAny) it = scripts_.find("*");
  if (it == scripts_.end()) return CallScript();
  CallScript script = it->second;
  // A counted script is copied out before it is decremented, so the call that uses it up still
  // gets it. With uses 2, the first call leaves 1 and the second erases the entry; uses 0 is never
  // decremented.
  if (it->second.uses > 0 && --it->second.uses == 0) scripts_.erase(it);
  return script;
}

HTTPReply OperatorServer::scripted(const CallScript& script, HTTPReply reply) {
  // 200 is the default value and means the handler's own status stands; any other value overrides
  // it, including a handler's error status.
  if (script.httpStatus != 200) reply.status = script.httpStatus;
  reply.delay = script.delay;
  reply.hold = script.hold;
  reply.closeWithoutReply = script.closeWithoutReply;
  // A raw body also resets the headers, so that no envelope content type is sent with bytes that
  // are not an envelope.
  if (script.rawBody) {
    reply.body = *script.rawBody;
    reply.headers = {{"Content-Type", "text/plain"}};
  }
  return reply;
}

HTTPReply OperatorServer::answerEnvelope(const HTTPRequest& request) {
  HTTPReply reply;
  auto packet = MrpPacket::packet();
  const ns::Data body = bytesOf(request.body);
  // The 400 goes out before any ReceivedCall is built or any script is looked up, so a counted
  // script is not used up by such a request.
  if (!packet->fromData(body) || !packet->isValid()) {
    reply.status = 400;
    reply.headers = {{"Content-Type", "text/plain"}};
    reply.body = "not an envelope";
    return reply;
  }

  const std::string func = packet->sFuncName();
  // Taken before the lock below, because scriptFor locks mutex_ itself and the mutex is not
  // recursive.
  const CallScript script = scriptFor(func, true);
  std::lock_guard lock(mutex_);
  ReceivedCall call;
  call.servant = packet->sServantName();
  call.func = packet->sFuncName();
  call.body = body;
  call.headers = request.headers;
  // If several "tReq" entries or types are present, the last one iterated overwrites the earlier
  // ones in the log.
  for (const auto& [name, entry] : packet->attributes().tbe_uniAttributes()) {
    if (name.stringValue() != "tReq" || !entry.asDictionary()) continue;
    for (const auto& [type, bytes] : *entry.asDictionary()) {
      call.requestType = type.stringValue();
      if (const ns::Data* data = bytes.asData()) call.requestBytes = *data;
    }
  }
  calls_.push_back(call);

  reply.headers = {{"Content-Type", "application/multipart-formdata"}};
  // A raw-body script skips serve altogether, so the call is logged but leaves the server's state
  // unchanged.
  if (script.rawBody) return scripted(script, reply);

  auto answer = MrpPacket::packetWithServant(call.servant, call.func);
  // The request id is echoed back, so the client can pair the answer with its call.
  answer->setIRequestId(packet->iRequestId());
  // serve still runs when the script omits or garbles "tRsp", so those calls do change state; only
  // the reply's content differs. A null response (an unknown function, or bindMsg) yields a valid
  // envelope without "tRsp".
  auto response = serve(call.servant, call.func, *packet, script.status);
  if (response && !script.omitResponse) {
    if (script.garbleResponse) {
      // A byte list where the reply struct should begin: no struct decodes from it.
      answer->putDataAttr("tRsp", ns::Value(bytesOf("\xff\xfe garbled")));
    } else {
      answer->putObjectAttr("tRsp", response->tbeType(), *response);
    }
  }
  // If encoding fails, the body is empty rather than the request failing.
  reply.body = textOf(answer->toData().value_or(ns::Data()));
  return scripted(script, reply);
}

std::shared_ptr<MrpObject> OperatorServer::serve(const std::string& servant, const std::string& func,
                                                 const MrpPacket& request, const std::optional<int32_t>& forcedStatus) {
  if (servant == "zarn") return serveZarn(func, request, forcedStatus);
  if (servant == "launch") return serveLaunch(func, request, forcedStatus);
  return nullptr;
}

std::shared_ptr<MrpObject> OperatorServer::serveZarn(const std::string& func, const MrpPacket& request,
                                                     const std::optional<int32_t>& forced) {
  // In every branch, a forced status returns a status-only reply before the request is read, so a
  // scripted status never changes state. A missing or undecodable "tReq" gives -89, and a secret
  // that cannot be found gives -104.
  if (func == "postSecret") {
    if (forced) return statusReply<ZARNPostSecretRsp>(*forced);
    auto req = request.getObjectAttr<ZARNPostSecretReq>("tReq");
    if (!req) return statusReply<ZARNPostSecretRsp>(-89);
    Secret secret;
    secret.authorID = callerOf(req->tbe_tUserId());
    secret.colorID = req->tbe_iColorId();
    secret.pictureURL = req->tbe_sBitUrl().value_or("");
    secret.content = req->tbe_sContent().value_or("");
    secret.city = req->tbe_sLocal().value_or("");
    secret.coordinate = req->tbe_sCoord().value_or("");
    // Ids grow with posting order, and secrets_ is appended in that order, which is what lets the
    // list below walk it backwards to get newest first.
    secret.id = nextID_++;
    secrets_.push_back(secret);
    auto reply = std::make_shared<ZARNPostSecretRsp>();
    reply->setTbe_lSId(secret.id);
    return reply;
  }
  if (func == "getSecretList") {
    if (forced) return statusReply<ZARNSecretListRsp>(*forced);
    auto req = request.getObjectAttr<ZARNSecretListReq>("tReq");
    if (!req) return statusReply<ZARNSecretListRsp>(-89);
    const int64_t viewer = callerOf(req->tbe_tUserId());
    std::vector<const Secret*> candidates;
    // Reverse iteration yields newest first, the order page() requires.
    for (auto it = secrets_.rbegin(); it != secrets_.rend(); ++it) {
      if (it->removed) continue;
      // Friends only: neither the reader's own nor the operator's guide row.
      if (req->tbe_iType() == 1 && (it->authorID == viewer || it->relation == 3)) continue;
      candidates.push_back(&*it);
    }
    const auto range = req->tbe_tRange();
    // Without a range the list starts from the newest item (-1) and has no lower bound (0).
    auto [rows, next] = page(candidates, range ? range->tbe_lBeginId() : -1, range ? range->tbe_lEndId() : 0,
                             req->tbe_iCount(), [](const Secret& s) { return s.id; });
    auto reply = std::make_shared<ZARNSecretListRsp>();
    std::vector<std::shared_ptr<ZARNSecretInfo>> wire;
    for (const Secret* secret : rows) wire.push_back(wireSecret(*secret, viewer));
    reply->setTbe_vSecrets(wire);
    reply->setTbe_lNextBeginId(next);
    reply->setTbe_iLockCount(lockCount_);
    return reply;
  }
  if (func == "getSecretContent") {
    if (forced) return statusReply<ZARNContentListRsp>(*forced);
    auto req = request.getObjectAttr<ZARNContentListReq>("tReq");
    const Secret* secret = req ? findSecret(req->tbe_lSId()) : nullptr;
    // An absent request also lands here, as -104 rather than -89, because findSecret is never
    // reached.
    if (!secret) return statusReply<ZARNContentListRsp>(-104);
    const int64_t viewer = callerOf(req->tbe_tUserId());
    auto reply = std::make_shared<ZARNContentListRsp>();
    std::vector<std::shared_ptr<ZARNContentInfo>> wire;
    // Removed comments are included here, in thread order, with their isRemove flag set by
    // wireComment.
    for (const auto& comment : comments_)
      if (comment.secretID == secret->id) wire.push_back(wireComment(comment, *secret, viewer));
    reply->setTbe_iCmtNum(static_cast<int32_t>(wire.size()));
    reply->setTbe_iFavorNum(static_cast<int32_t>(secret->likedBy.size()));
    reply->setTbe_vContents(wire);
    reply->setTbe_tSecret(wireSecret(*secret, viewer));
    return reply;
  }
  if (func == "postContent") {
    if (forced) return statusReply<ZARNPostContentRsp>(*forced);
    auto req = request.getObjectAttr<ZARNPostContentReq>("tReq");
    Secret* secret = req ? findSecret(req->tbe_lSId()) : nullptr;
    if (!secret) return statusReply<ZARNPostContentRsp>(-104);
    Comment comment;
    comment.secretID = secret->id;
    comment.authorID = callerOf(req->tbe_tUserId());
    comment.content = req->tbe_sContent().value_or("");
    placeComment(comment);
    // Commenting on one's own secret creates no notification.
    if (secret->authorID != comment.authorID) notify(secret->authorID, secret->id, comment.id, 3);
    auto reply = std::make_shared<ZARNPostContentRsp>();
    // The commenter is passed as the viewer, so the returned comment is marked as the caller's own
    // whenever the caller id is non-zero.
    reply->setTbe_tContent(wireComment(comment, *secret, comment.authorID));
    return reply;
  }
  if (func == "postFavor") {
    if (forced) return statusReply<ZARNPostFavorRsp>(*forced);
    auto req = request.getObjectAttr<ZARNPostFavorReq>("tReq");
    if (!req) return statusReply<ZARNPostFavorRsp>(-89);
    const int64_t viewer = callerOf(req->tbe_tUserId());
    // Type 0 likes a secret whose id is in lId; any other type likes the comment lId under the
    // secret lSId.
    const bool onComment = req->tbe_iType() != 0;
    Secret* secret = findSecret(onComment ? req->tbe_lSId() : req->tbe_lId());
    if (!secret) return statusReply<ZARNPostFavorRsp>(-104);
    std::set<int64_t>* likes = &secret->likedBy;
    int64_t commentID = 0;
    if (onComment) {
      auto it = std::find_if(comments_.begin(), comments_.end(), [&](const Comment& c) { return c.id == req->tbe_lId(); });
      // A comment that exists but belongs to a different secret is refused just like a missing
      // one.
      if (it == comments_.end() || it->secretID != secret->id) return statusReply<ZARNPostFavorRsp>(-104);
      likes = &it->likedBy;
      commentID = it->id;
    }
    if (req->tbe_iOp() == 0) {
      // Only a like that is actually new notifies, so liking twice sends one notification. Liking
      // one's own item sends none, and notify drops a favored id of 0.
      if (likes->insert(viewer).second && req->tbe_lFavoredId() != viewer)
        notify(req->tbe_lFavoredId(), secret->id, commentID, 2);
    } else {
      // Any non-zero operation unlikes. Erasing a viewer who never liked is harmless, and
      // notifications already sent stay.
      likes->erase(viewer);
    }
    return statusReply<ZARNPostFavorRsp>(0);
  }
  if (func == "postReport") {
    if (forced) return statusReply<ZARNPostReportRsp>(*forced);
    auto req = request.getObjectAttr<ZARNPostReportReq>("tReq");
    Secret* secret = req ? findSecret(req->tbe_lSId()) : nullptr;
    if (!secret) return statusReply<ZARNPostReportRsp>(-104);
    ++secret->reports;
    return statusReply<ZARNPostReportRsp>(0);
  }
  if (func == "removeSecret") {
    if (forced) return statusReply<ZARNRemoveSecretRsp>(*forced);
    auto req = request.getObjectAttr<ZARNRemoveSecretReq>("tReq");
    Secret* secret = req ? findSecret(req->tbe_lSId()) : nullptr;
    if (!secret) return statusReply<ZARNRemoveSecretRsp>(-104);
    secret->removed = true;
    return statusReply<ZARNRemoveSecretRsp>(0);
  }
  if (func == "cleanTrail") {
    if (forced) return statusReply<ZARNCleanTrailRsp>(*forced);
    auto req = request.getObjectAttr<ZARNCleanTrailReq>("tReq");
    if (!req) return statusReply<ZARNCleanTrailRsp>(-89);
    const int64_t viewer = callerOf(req->tbe_tUserId());
    const int64_t secretID = req->tbe_lSId();
    const int64_t commentID = req->tbe_lCId();
    // Both ids 0 clear all of the viewer's notifications; a secret id alone clears that secret's;
    // both clear only that comment's. Another user's notifications are never touched.
    std::erase_if(notifications_, [&](const Notification& n) {
      if (n.userID != viewer) return false;
      if (secretID == 0 && commentID == 0) return true;
      return n.secretID == secretID && (commentID == 0 || n.commentID == commentID);
    });
    return statusReply<ZARNCleanTrailRsp>(0);
  }
  if (func == "getPushMsg") {
    if (forced) return statusReply<ZARNPushMsgRsp>(*forced);
    auto req = request.getObjectAttr<ZARNPushMsgReq>("tReq");
    if (!req) return statusReply<ZARNPushMsgRsp>(-89);
    const int64_t viewer = callerOf(req->tbe_tUserId());
    std::vector<const Notification*> mine;
    for (auto it = notifications_.rbegin(); it != notifications_.rend(); ++it)
      if (it->userID == viewer) mine.push_back(&*it);
    const auto range = req->tbe_tRange();
    auto [rows, next] = page(mine, range ? range->tbe_lBeginId() : -1, range ? range->tbe_lEndId() : 0,
                             req->tbe_iCount(), [](const Notification& n) { return n.id; });
    std::vector<std::shared_ptr<ZARNSecretInfo>> wire;
    std::vector<int64_t> shown;
    for (const Notification* n : rows) {
      const Secret* secret = findSecret(n->secretID);
      // A notification whose secret is gone, or removed, still appears as an otherwise empty info
      // that carries only the notification fields.
      auto info = secret ? wireSecret(*secret, viewer) : std::make_shared<ZARNSecretInfo>();
      info->setTbe_iNtfyType(n->kind);
      info->setTbe_isRead(n->read ? 1 : 0);
      // Only a new comment counts as an unread comment; a like or an "@Ta" is news of its own.
      info->setTbe_iNotRead(!n->read && n->kind == 3 ? 1 : 0);
      wire.push_back(info);
      shown.push_back(n->id);
    }
    // Marked read only after the reply was built, so this reply still shows them unread and the
    // next call shows them read. Rows on other pages stay unread.
    for (auto& n : notifications_)
      if (std::find(shown.begin(), shown.end(), n.id) != shown.end()) n.read = true;
    auto reply = std::make_shared<ZARNPushMsgRsp>();
    reply->setTbe_vSecrets(wire);
    reply->setTbe_lNextBeginId(next);
    return reply;
  }
  if (func == "getMsgNum") {
    if (forced) return statusReply<ZARNGetMsgNumRsp>(*forced);
    auto req = request.getObjectAttr<ZARNGetMsgNumReq>("tReq");
    // Without a request, the count is taken for viewer 0.
    const int64_t viewer = req ? callerOf(req->tbe_tUserId()) : 0;
    auto reply = std::make_shared<ZARNGetMsgNumRsp>();
    reply->setTbe_iCount(static_cast<int32_t>(std::count_if(notifications_.begin(), notifications_.end(), [&](const Notification& n) {
      return n.userID == viewer && !n.read;
    })));
    return reply;
  }
  if (func == "feedBack") {
    if (forced) return statusReply<ZARNFeedBackRsp>(*forced);
    auto req = request.getObjectAttr<ZARNFeedBackReq>("tReq");
    if (!req) return statusReply<ZARNFeedBackRsp>(-89);
    feedback_.push_back(req->tbe_sContent().value_or(""));
    return statusReply<ZARNFeedBackRsp>(0);
  }
  if (func == "setUserSecretShare") {
    if (forced) return statusReply<ZARNShareSecretRsp>(*forced);
    auto req = request.getObjectAttr<ZARNShareSecretReq>("tReq");
    // Always answers 0; a missing or removed secret is simply not counted.
    if (Secret* secret = req ? findSecret(req->tbe_lSId()) : nullptr) ++secret->shares;
    return statusReply<ZARNShareSecretRsp>(0);
  }
  if (func == "bindMsg") {
    // The call has no reply struct: a valid envelope is the whole answer.
    if (auto req = request.getObjectAttr<ZARNBindMsgReq>("tReq"); req && !forced) {
      // A forced status suppresses the binding without changing the answer, which is still an
      // envelope without "tRsp".
      bindings_.push_back({req->tbe_sId().value_or(""), req->tbe_channelid().value_or(""), req->tbe_iType()});
    }
    return nullptr;
  }
  if (func == "getSystemList") {
    if (forced) return statusReply<ZARNSystemListRsp>(*forced);
    auto reply = std::make_shared<ZARNSystemListRsp>();
    std::vector<std::shared_ptr<ZARNSecretInfo>> wire;
    for (const auto& guide : guides_) {
      // Guides are wired with no viewer, and their type is then forced to 3 whatever relation they
      // hold. Their ids are whatever setGuides was given, not drawn from nextID_.
      auto info = wireSecret(guide, 0);
      info->setTbe_iType(3);
      wire.push_back(info);
    }
    reply->setTbe_vSystems(wire);
    return reply;
  }
  return nullptr;
}

std::shared_ptr<MrpObject> OperatorServer::serveLaunch(const std::string& func, const MrpPacket& request,
                                                       const std::optional<int32_t>& forced) {
  if (func == "doLaunch") {
    auto reply = std::make_shared<CommLaunchRsp>();
    auto req = request.getObjectAttr<CommLaunchReq>("tReq");
    const auto base = req ? req->tbe_tUB() : nullptr;
    // A device keeps the GUID it was given; one that has none gets the server's.
    reply->setTbe_vGuid(base && base->tbe_vGuid() && !base->tbe_vGuid()->empty() ? *base->tbe_vGuid() : launchGUID_);
    reply->setTbe_iTime(static_cast<int32_t>(ns::Clock::nowSeconds()));
    auto upgrade = upgradeReply();
    // A forced status here changes only the upgrade part; the launch reply itself, with its GUID
    // and time, is still sent.
    if (forced) upgrade->setTbe_iStatus(*forced);
    reply->setTbe_tUpgradeRsp(upgrade);
    return reply;
  }
  if (func == "doUpgrade") {
    auto upgrade = upgradeReply();
    if (forced) upgrade->setTbe_iStatus(*forced);
    return upgrade;
  }
  return nullptr;
}

// --- Wire forms

std::shared_ptr<ZARNSecretInfo> OperatorServer::wireSecret(const Secret& secret, int64_t viewerID) const {
  auto info = std::make_shared<ZARNSecretInfo>();
  info->setTbe_lSId(secret.id);
  info->setTbe_lUId(secret.authorID);
  info->setTbe_iColorId(secret.colorID);
  info->setTbe_sBitUrl(secret.pictureURL);
  info->setTbe_sContent(secret.content);
  // The viewer's own secrets are told apart from everyone else's relation.
  info->setTbe_iType(viewerID != 0 && secret.authorID == viewerID ? 4 : secret.relation);
  info->setTbe_sLocal(secret.city);
  info->setTbe_iFavorNum(static_cast<int32_t>(secret.likedBy.size()));
  // Unlike getSecretContent's comment count, this one leaves out removed comments.
  info->setTbe_iCmtNum(static_cast<int32_t>(std::count_if(
      comments_.begin(), comments_.end(), [&](const Comment& c) { return c.secretID == secret.id && !c.removed; })));
  // The viewer id is looked up as given; 0 matches only if someone liked as 0.
  info->setTbe_isFavor(secret.likedBy.count(viewerID) ? 1 : 0);
  info->setTbe_isRemove(secret.removed ? 1 : 0);
  info->setTbe_iReportNum(secret.reports);
  return info;
}

std::shared_ptr<ZARNContentInfo> OperatorServer::wireComment(const Comment& comment, const Secret& secret,
                                                             int64_t viewerID) const {
  auto info = std::make_shared<ZARNContentInfo>();
  info->setTbe_lCId(comment.id);
  info->setTbe_lSId(comment.secretID);
  info->setTbe_lUId(comment.authorID);
  info->setTbe_isFirst(comment.authorID == secret.authorID ? 1 : 0);
  info->setTbe_Time(comment.time);
  info->setTbe_sContent(comment.content);
  info->setTbe_iFavorNum(static_cast<int32_t>(comment.likedBy.size()));
  info->setTbe_isFavor(comment.likedBy.count(viewerID) ? 1 : 0);
  // Commenters other than the author are numbered in the order they first spoke in the thread.
  int32_t portrait = 0;
  if (comment.authorID != secret.authorID) {
    // Speakers are ranked by where they first appear in comments_. Example: comments by the
    // author, B, C, then B again give B portrait 1 and C portrait 2; the author always gets 0.
    std::vector<int64_t> speakers;
    for (const auto& c : comments_) {
      if (c.secretID != secret.id || c.authorID == secret.authorID) continue;
      if (std::find(speakers.begin(), speakers.end(), c.authorID) == speakers.end()) speakers.push_back(c.authorID);
    }
    const auto at = std::find(speakers.begin(), speakers.end(), comment.authorID);
    portrait = static_cast<int32_t>(at - speakers.begin()) + 1;
  }
  info->setTbe_iPortrait(portrait);
  info->setTbe_bIsMe(viewerID != 0 && comment.authorID == viewerID ? 1 : 0);
  info->setTbe_iFloor(comment.floor);
  info->setTbe_isRemove(comment.removed ? 1 : 0);
  return info;
}

std::shared_ptr<CommUpgradeRsp> OperatorServer::upgradeReply() const {
  auto reply = std::make_shared<CommUpgradeRsp>();
  // A fresh copy each time, so callers can change its status without touching upgrade_.
  reply->setTbe_iStatus(upgrade_.tbe_iStatus());
  reply->setTbe_sTitle(upgrade_.tbe_sTitle());
  reply->setTbe_sText(upgrade_.tbe_sText());
  reply->setTbe_sURL(upgrade_.tbe_sURL());
  reply->setTbe_sReleaseTime(upgrade_.tbe_sReleaseTime());
  return reply;
}

OperatorServer::Secret* OperatorServer::findSecret(int64_t id) {
  for (auto& secret : secrets_)
    if (secret.id == id && !secret.removed) return &secret;
  return nullptr;
}

void OperatorServer::notify(int64_t userID, int64_t secretID, int64_t commentID, int32_t kind) {
  // Id 0 means nobody, so no notification is ever queued for it.
  if (userID == 0) return;
  notifications_.push_back({nextID_++, userID, secretID, commentID, kind, false});
}

std::string OperatorServer::nowText() const {
  const auto seconds = static_cast<std::time_t>(ns::Clock::nowSeconds());
  std::tm parts{};
  // UTC time, formatted as year-month-day hours:minutes:seconds; those 19 characters fit easily in
  // the 32-byte buffer.
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

// --- State for tests and the demonstration

int64_t OperatorServer::addSecret(Secret secret) {
  std::lock_guard lock(mutex_);
  // Any id the caller set is ignored and overwritten from the shared counter.
  secret.id = nextID_++;
  secrets_.push_back(secret);
  return secret.id;
}

std::vector<OperatorServer::Secret> OperatorServer::secrets() const {
  std::lock_guard lock(mutex_);
  return secrets_;
}

std::vector<OperatorServer::Comment> OperatorServer::comments() const {
  std::lock_guard lock(mutex_);
  return comments_;
}

int64_t OperatorServer::addComment(Comment comment) {
  std::lock_guard lock(mutex_);
  // Returns 0, a value no stored item ever has because ids start at 1001, when the secret is
  // missing or removed.
  if (!findSecret(comment.secretID)) return 0;
  return placeComment(comment);
}

int64_t OperatorServer::placeComment(Comment& comment) {
  comment.id = nextID_++;
  if (comment.time.empty()) comment.time = nowText();
  // The floor counts every earlier comment in the same thread, removed ones included, so floors
  // run 1, 2, 3 within each secret; the third comment under a secret gets floor 3.
  comment.floor = 1 + static_cast<int32_t>(std::count_if(comments_.begin(), comments_.end(),
                                                         [&](const Comment& c) { return c.secretID == comment.secretID; }));
  comments_.push_back(comment);
  return comment.id;
}

std::vector<OperatorServer::Notification> OperatorServer::notifications() const {
  std::lock_guard lock(mutex_);
  return notifications_;
}

int64_t OperatorServer::addNotification(Notification notification) {
  std::lock_guard lock(mutex_);
  // A notification added here does not pass through notify, so one for user 0 is stored as given.
  notification.id = nextID_++;
  notifications_.push_back(notification);
  return notification.id;
}

void OperatorServer::setLockCount(int32_t count) {
  std::lock_guard lock(mutex_);
  lockCount_ = count;
}

void OperatorServer::setGuides(std::vector<Secret> guides) {
  std::lock_guard lock(mutex_);
  guides_ = std::move(guides);
}

void OperatorServer::setUpgrade(int32_t status, std::string title, std::string text, std::string url,
                                std::string releaseTime) {
  std::lock_guard lock(mutex_);
  upgrade_.setTbe_iStatus(status);
  upgrade_.setTbe_sTitle(std::move(title));
  upgrade_.setTbe_sText(std::move(text));
  upgrade_.setTbe_sURL(std::move(url));
  upgrade_.setTbe_sReleaseTime(std::move(releaseTime));
}

void OperatorServer::setLaunchGUID(ns::Data guid) {
  std::lock_guard lock(mutex_);
  launchGUID_ = std::move(guid);
}

std::vector<std::string> OperatorServer::feedback() const {
  std::lock_guard lock(mutex_);
  return feedback_;
}

std::vector<OperatorServer::Binding> OperatorServer::bindings() const {
  std::lock_guard lock(mutex_);
  return bindings_;
}

}  // namespace qmop
