// qmop::OperatorServer: the demonstration operator's server side. It answers the application's MRP
// envelopes (servants "zarn" and "launch", posted to "/") from secrets, comments, likes and
// notifications it keeps in memory, the form API (FormAPI) at its paths and the picture storage
// (PictureStorage) at "/api_storage.php" and the picture paths, the share site's help page
// "/faq.html" and service agreement "/licence.html" (GET), and lets a test script any
// function's or path's answer: another status (an "errcode" for form calls), a reply without
// "tRsp" or with a "tRsp" that does not decode, bytes that are no envelope, an HTTP status, a
// held or delayed reply, or a connection closed without a reply.
//
// The server is transport-neutral: handle() takes one HTTP request as received and gives the reply
// to send; a listener on 127.0.0.1 (the tests' loopback server, the application host's) calls it
// for every request and carries out the reply's hold, delay and close instructions. Every request
// is logged with its decoded envelope, so tests can read back exactly what the client sent.
//
// Threads: handle() and every other method may be called from any thread at once; one lock
// guards the state. Failure: a request that is not an envelope is logged and answered with an
// HTTP 400 and no envelope; unknown functions get a valid envelope without "tRsp".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "operator/form_api.h"
#include "operator/http_exchange.h"
#include "operator/picture_storage.h"
#include "platform/foundation/data.h"
#include "src/api/api.h"
#include "src/mrpkit/mrp_packet.h"

namespace qmop {

// How one function is answered, until the script is cleared.
struct CallScript {
  // iStatus of the reply; the call then changes nothing on the server.
  std::optional<int32_t> status;
  // A valid envelope that has no "tRsp".
  bool omitResponse = false;
  // "tRsp" holds bytes that do not decode as the reply struct.
  bool garbleResponse = false;
  // This body instead of an envelope.
  std::optional<std::string> rawBody;
  int httpStatus = 200;
  double delay = 0;
  bool hold = false;
  bool closeWithoutReply = false;
  // Answers only this many calls, then lapses; 0 answers every call until cleared.
  int uses = 0;
};

// One MRP call as received.
struct ReceivedCall {
  std::string servant;
  std::string func;
  // The type name the request attribute was stored under.
  std::string requestType;
  // The whole HTTP body and the request attribute's own bytes.
  ns::Data body;
  ns::Data requestBytes;
  Headers headers;
};

class OperatorServer {
 public:
  OperatorServer();

  // --- The listener's entry point.
  HTTPReply handle(const HTTPRequest& request);

  // --- The form API and the picture storage.
  FormAPI& formAPI() { return forms_; }
  PictureStorage& pictureStorage() { return storage_; }

  // --- Scripting by MRP function name or by path ("/login.do", "/api_storage.php"). "*" scripts
  // every MRP function not scripted by name.
  void script(const std::string& func, CallScript script);
  void clearScripts();

  // --- What arrived.
  std::vector<ReceivedCall> calls() const;
  // The calls of one function, in arrival order.
  std::vector<ReceivedCall> callsOf(const std::string& func) const;
  // The last request of func decoded as T; nullptr when none arrived or it does not decode.
  template <class T>
  std::shared_ptr<T> lastRequest(const std::string& func) const {
    auto received = callsOf(func);
    if (received.empty()) return nullptr;
    auto packet = MrpPacket::packet();
    if (!packet->fromData(received.back().body)) return nullptr;
    return packet->getObjectAttr<T>("tReq");
  }

  // --- The state, for tests and the demonstration run.
  struct Secret {
    int64_t id = 0;
    int64_t authorID = 0;
    int32_t colorID = 0;
    // How the author stands to every other reader: 0 a friend, 1 a friend of a friend, 2 nearby;
    // 3 marks the row where the all-secrets list shows the guide questions.
    int32_t relation = 0;
    std::string pictureURL;
    std::string content;
    std::string city;
    std::string coordinate;
    std::set<int64_t> likedBy;
    int32_t reports = 0;
    bool removed = false;
    int32_t shares = 0;
  };
  struct Comment {
    int64_t id = 0;
    int64_t secretID = 0;
    int64_t authorID = 0;
    std::string content;
    std::string time;
    std::set<int64_t> likedBy;
    int32_t floor = 0;
    bool removed = false;
  };
  // kind: 1 "@Ta", 2 a like, 3 a new comment.
  struct Notification {
    int64_t id = 0;
    int64_t userID = 0;
    int64_t secretID = 0;
    int64_t commentID = 0;
    int32_t kind = 0;
    bool read = false;
  };

  // Adds a secret as if its author had posted it; its id.
  int64_t addSecret(Secret secret);
  std::vector<Secret> secrets() const;
  std::vector<Comment> comments() const;
  // Adds a comment as if its author had written it under its secret (its floor follows the
  // thread's, its time is now unless given); its id, or 0 when the secret does not exist.
  int64_t addComment(Comment comment);
  std::vector<Notification> notifications() const;
  // Adds a notification for userID; its id.
  int64_t addNotification(Notification notification);
  // The count of friends' secrets the secret list says are hidden from the reader.
  void setLockCount(int32_t count);
  // The guide items getSystemList answers with.
  void setGuides(std::vector<Secret> guides);
  // The upgrade part of the launch replies and the reply of "doUpgrade".
  void setUpgrade(int32_t status, std::string title, std::string text, std::string url, std::string releaseTime);
  // The GUID "doLaunch" hands to a device that sends none.
  void setLaunchGUID(ns::Data guid);
  // The feedback texts received.
  std::vector<std::string> feedback() const;
  // The push bindings received: (push user id, channel id, type 0 bind / 1 unbind).
  struct Binding {
    std::string pushUserID;
    std::string channelID;
    int32_t type = 0;
  };
  std::vector<Binding> bindings() const;

 private:
  HTTPReply answerEnvelope(const HTTPRequest& request);
  // The script that answers this call; a counted one is used up by it.
  CallScript scriptFor(const std::string& name, bool orAny);
  // Applies the script's transport instructions and raw body to reply.
  static HTTPReply scripted(const CallScript& script, HTTPReply reply);
  // The reply struct of one function, or nullptr for an unknown one. Runs under the lock.
  std::shared_ptr<MrpObject> serve(const std::string& servant, const std::string& func, const MrpPacket& request,
                                   const std::optional<int32_t>& forcedStatus);
  std::shared_ptr<MrpObject> serveZarn(const std::string& func, const MrpPacket& request,
                                       const std::optional<int32_t>& forcedStatus);
  std::shared_ptr<MrpObject> serveLaunch(const std::string& func, const MrpPacket& request,
                                         const std::optional<int32_t>& forcedStatus);
  std::shared_ptr<ZARNSecretInfo> wireSecret(const Secret& secret, int64_t viewerID) const;
  std::shared_ptr<ZARNContentInfo> wireComment(const Comment& comment, const Secret& secret, int64_t viewerID) const;
  std::shared_ptr<CommUpgradeRsp> upgradeReply() const;
  Secret* findSecret(int64_t id);
  // Numbers comment, dates it when undated and appends it to its thread; its id. Runs under the lock.
  int64_t placeComment(Comment& comment);
  void notify(int64_t userID, int64_t secretID, int64_t commentID, int32_t kind);
  std::string nowText() const;

  mutable std::mutex mutex_;
  std::map<std::string, CallScript> scripts_;
  std::vector<ReceivedCall> calls_;
  std::vector<Secret> secrets_;
  std::vector<Comment> comments_;
  std::vector<Notification> notifications_;
  std::vector<Secret> guides_;
  std::vector<std::string> feedback_;
  std::vector<Binding> bindings_;
  CommUpgradeRsp upgrade_;
  ns::Data launchGUID_;
  int64_t nextID_ = 1001;
  FormAPI forms_;
  PictureStorage storage_;
  int32_t lockCount_ = 0;
};

}  // namespace qmop
