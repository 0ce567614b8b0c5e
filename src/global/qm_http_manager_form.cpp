// The service client's form calls (account, version check, contacts, invitations, "@Ta") and the
// picture upload.
#include <string_view>

#include "platform/foundation/random.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"
#include "src/global/qm_server_hosts.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "src/transport/grv_http_manager.h"
#include "src/util/grv_object_verifier.h"
#include "src/util/qm_infomation.h"

namespace {

using V = GRVObjectVerifier;

// The stored token is read on each call, so after sign-in or sign-out the next form call sends the
// current value.
std::string storedToken() { return V::toString(QMDatabaseOperator::defaultOperator()->objectForKey(kFetchToken)); }

// The reply's JSON object; nil for anything else.
ns::Value jsonObject(const std::shared_ptr<GRVHTTPResult>& result) {
  // A null result or a body whose JSON is not an object (an array, a number, or nothing parsable)
  // becomes nil, so callers make one check.
  if (!result) return ns::Value();
  ns::Value json = result->JSONObj();
  return json.isDictionary() ? json : ns::Value();
}

int32_t intMember(const ns::Value& reply, const char* name) {
  // The member is converted by GRVObjectVerifier, then narrowed to int32 with static_cast.
  return static_cast<int32_t>(V::toInteger(reply[name]));
}

std::optional<std::string> textMember(const ns::Value& reply, const char* name) {
  const ns::Value& member = reply[name];
  // A missing member and a JSON null both give none, which lets a handler tell them apart from the
  // empty text "".
  if (member.isNil() || member.isNull()) return std::nullopt;
  return V::toString(member);
}

// Stores a member forever when it is present and not the empty text; a value that reads as no text
// at all (null, a list) would only leave an empty token behind, so it is not stored either.
void storeMember(const ns::Value& reply, const char* name, const char* key) {
  const std::string text = V::toString(reply[name]);
  if (!text.empty()) QMDatabaseOperator::defaultOperator()->setObjectForever(ns::Value(text), key);
}

// Appends the raw bytes of the text to the body.
void append(ns::Data& body, std::string_view text) { body.insert(body.end(), text.begin(), text.end()); }

bool isPathCharacter(unsigned char c) {
  // Letters and digits are accepted, plus the unreserved marks, sub-delimiters, ':', '@', '/' and
  // '%'. Space, '<', '>', '"', '?', '#' and control characters such as a newline are rejected.
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~%!$&'()*+,;=:@/").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

// --- The form road

void QMHTTPManager::postForm(const std::string& path, ns::Dictionary pairs, FormDone done,
                             std::optional<ns::HTTPHeaderFields> headers) {
  // "ver" is set after the caller's pairs, so every form call names kClientVersion, here "110".
  pairs.set("ver", std::to_string(kClientVersion));
  GRVHTTPManager::shareInstance()->fetchWithURLPostInfo(
      QMServerHosts::current().formAPIBase + path, std::move(pairs), kTimeout, std::move(headers), nullptr, -1, -1,
      nullptr, [done = std::move(done)](const std::shared_ptr<GRVHTTPResult>& result, const ns::ErrorPtr& error) {
        // On a transport error any body is dropped. A body that is not a JSON object arrives as
        // nil with a null error.
        done(error ? ns::Value() : jsonObject(result), error);
      });
}

QMHTTPManager::FormDone QMHTTPManager::formReply(FormHandler handler) {
  return [handler = std::move(handler)](const ns::Value& reply, const ns::ErrorPtr& error) {
    if (!handler) return;
    // A transport failure answers result 0 and errcode 0 with the error.
    if (error) return handler(0, 0, error);
    // Both numbers are read as the server sent them; "result" 1 is success, and errcode carries
    // the server's reason.
    handler(intMember(reply, "result"), intMember(reply, "errcode"), nullptr);
  };
}

QMHTTPManager::FormDone QMHTTPManager::tokenReply(TokenHandler handler) {
  return [handler = std::move(handler)](const ns::Value& reply, const ns::ErrorPtr& error) {
    if (error) {
      // On a transport failure the token is nil and nothing is stored.
      if (handler) handler(0, 0, ns::Value(), error);
      return;
    }
    // Stored whatever "result" says: the server hands a token only with a session.
    storeMember(reply, "token", kFetchToken);
    storeMember(reply, "uid", kUserID);
    // The raw "token" member is handed over even when storeMember skipped it for being empty.
    if (handler) handler(intMember(reply, "result"), intMember(reply, "errcode"), reply["token"], nullptr);
  };
}

// --- Account

void QMHTTPManager::signInFetchWithUserName(const std::string& phone, const std::string& password,
                                            TokenHandler handler) {
  ns::Dictionary pairs;
  // The phone and the password are RSA-encrypted by QMGlobal before they are posted.
  pairs.set("account", QMGlobal::RSAEncrypotoTheData(phone));
  pairs.set("pwd", QMGlobal::RSAEncrypotoTheData(password));
  postForm("/login.do", std::move(pairs), tokenReply(std::move(handler)));
}

void QMHTTPManager::getVerificationCodeWithPhone(const std::string& phone, FormHandler handler) {
  ns::Dictionary pairs;
  pairs.set("account", QMGlobal::RSAEncrypotoTheData(phone));
  postForm("/code.do", std::move(pairs), formReply(std::move(handler)));
}

void QMHTTPManager::verificationCodeVerificateWithPhone(const std::string& phone, const std::string& code,
                                                        TokenHandler handler) {
  ns::Dictionary pairs;
  pairs.set("account", QMGlobal::RSAEncrypotoTheData(phone));
  // The SMS code goes in plain text; only the account is encrypted.
  pairs.set("smscode", code);
  postForm("/islegalcode.do", std::move(pairs), tokenReply(std::move(handler)));
}

void QMHTTPManager::signUpFetchWithSignUpInfo(const QMSignUpInfo& info, TokenHandler handler) {
  ns::Dictionary pairs;
  // A missing sign-up field is sent as the empty text; the account and password are encrypted even
  // then.
  pairs.set("account", QMGlobal::RSAEncrypotoTheData(info.phone().value_or("")));
  pairs.set("smscode", info.smsCode().value_or(""));
  pairs.set("pwd", QMGlobal::RSAEncrypotoTheData(info.password().value_or("")));
  pairs.set("devid", info.devID().value_or(""));
  pairs.set("model", info.model().value_or(""));
  pairs.set("os", info.os().value_or(""));
  postForm("/regist.do", std::move(pairs), tokenReply(std::move(handler)));
}

void QMHTTPManager::loginOutFetchwithCompleteHandle(FormHandler handler) {
  ns::Dictionary pairs;
  // Sign-out sends only the stored token.
  pairs.set("token", storedToken());
  postForm("/logout.do", std::move(pairs), formReply(std::move(handler)));
}

void QMHTTPManager::SetAuthorizeAddressBookFetchWithStatus(int32_t status) {
  ns::Dictionary pairs;
  pairs.set("token", storedToken());
  // The device id comes from QMGlobal::getIDFA, the os is the fixed "iOS", and the model is the
  // platform string.
  pairs.set("devid", QMGlobal::getIDFA());
  pairs.set("status", std::to_string(status));
  pairs.set("os", "iOS");
  pairs.set("model", QMInfomation::platformString());
  // The empty done discards both the reply and any error.
  postForm("/setAddressBookdevAuthorize.do", std::move(pairs), [](const ns::Value&, const ns::ErrorPtr&) {});
}

void QMHTTPManager::checkUpdateAppVersionwithCompleteHandle(VersionHandler handler) {
  // The check is a GET: the platform and the client version ride in the query string, and no pairs
  // are posted.
  const std::string url =
      QMServerHosts::current().formAPIBase + "/newestversion.do?pl=ios&ver=" + std::to_string(kClientVersion);
  GRVHTTPManager::shareInstance()->fetchWithURLPostInfo(
      url, std::nullopt, kTimeout, std::nullopt, shared_from_this(), -1, -1, nullptr,
      [handler = std::move(handler)](const std::shared_ptr<GRVHTTPResult>& result, const ns::ErrorPtr& error) {
        if (!handler) return;
        if (error) return handler(std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt, error);
        const ns::Value reply = jsonObject(result);
        // When the body is not a JSON object, the handler is never called, so a caller cannot
        // count on an answer.
        if (reply.isNil()) return;
        // version_code goes through intMember; the text members are none when missing or null.
        handler(textMember(reply, "version_name"), intMember(reply, "version_code"), textMember(reply, "platform"),
                textMember(reply, "download_url"), textMember(reply, "release_date"), nullptr);
      });
}

// --- Contacts, invitations and "@Ta"

void QMHTTPManager::uploadAddressBookWithInfo(const std::string& batch, FormHandler handler) {
  ns::Dictionary pairs;
  pairs.set("token", storedToken());
  pairs.set("contact", batch);
  // The body is the plain form text: no "Content-Encoding" that would claim it is compressed.
  postForm("/contact/upload.do", std::move(pairs), [batch, handler = std::move(handler)](const ns::Value& reply,
                                                                                        const ns::ErrorPtr& error) {
    // The batch is stored only when there is no error and "result" is exactly 1. Result 0 or any
    // failure leaves the stored address book as it was.
    if (!error && intMember(reply, "result") == 1) {
      QMDatabaseOperator::defaultOperator()->setObjectForever(ns::Value(batch), kLocalAddressBook);
    }
    // Answering through formReply gives this handler the same (result, errcode, error) as the
    // other form calls.
    formReply(handler)(reply, error);
  });
}

void QMHTTPManager::onekeyInviteWithNickName(const std::string& nickName, const std::string& content,
                                             const std::string& phones, const std::string& activityPhones,
                                             FormHandler handler) {
  ns::Dictionary pairs;
  pairs.set("token", storedToken());
  pairs.set("nickname", nickName);
  pairs.set("content", content);
  // Both phone lists are sent exactly as given.
  pairs.set("contact", phones);
  pairs.set("activity_contact", activityPhones);
  postForm("/onekeyshare.do", std::move(pairs), formReply(std::move(handler)));
}

void QMHTTPManager::atTaFetchWithPhones(const std::vector<std::string>& phones, int64_t secretID,
                                        const std::string& content, FormHandler handler) {
  std::string accounts;
  for (const auto& phone : phones) {
    // For {"a", "", "b"}, accounts becomes enc(a) + "," + enc(b). If every phone is empty, it is
    // the empty text.
    if (phone.empty()) continue;
    if (!accounts.empty()) accounts += ',';
    accounts += QMGlobal::RSAEncrypotoTheData(phone);
  }
  ns::Dictionary pairs;
  pairs.set("token", storedToken());
  pairs.set("accounts", accounts);
  // The secret id goes as decimal text under "pid".
  pairs.set("pid", std::to_string(secretID));
  pairs.set("content", content);
  postForm("/at.do", std::move(pairs), formReply(std::move(handler)));
}

// --- Pictures

ns::Data QMHTTPManager::pictureUploadBody(const ns::Data& jpeg) {
  // Each part opens with "--" plus the boundary. The closing delimiter adds a further "--".
  const std::string delimiter = std::string("--") + kUploadBoundary;
  const std::string header = "Content-Disposition: form-data; name=";
  ns::Data body;
  // Four fixed text fields come before the file; "path" is sent with an empty value.
  for (const auto& [name, value] : {std::pair{"op", "upload"}, std::pair{"fileext", "jpg"}, std::pair{"path", ""},
                                    std::pair{"group_name", "zarn"}}) {
    append(body, delimiter + "\r\n" + header + "\"" + name + "\"\r\n\r\n" + value + "\r\n");
  }
  // The file part is named "filedata", with the fixed file name "test.jpg" and the JPEG content
  // type.
  append(body, delimiter + "\r\n" + header + "\"filedata\"; filename=\"test.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n");
  body.insert(body.end(), jpeg.begin(), jpeg.end());
  // The CRLF ends the JPEG bytes before the closing delimiter; no CRLF follows it.
  append(body, "\r\n" + delimiter + "--");
  return body;
}

std::optional<std::string> QMHTTPManager::picturePathFromReply(const std::string& reply) {
  std::string path;
  for (size_t i = 0; i < reply.size(); ++i) {
    // Skips both characters of each "/.". Trace "a/./b": 'a' is kept, "/." at index 1 is skipped,
    // then '/' and 'b' are kept, giving "a/b".
    if (reply.compare(i, 2, "/.") == 0) {
      ++i;
      continue;
    }
    path += reply[i];
  }
  // A reply that is empty, or held nothing but "/." pairs, is no path.
  if (path.empty()) return std::nullopt;
  for (unsigned char c : path) {
    // One bad character rejects the whole reply: "<html>" fails at '<', and a trailing newline
    // fails too.
    if (!isPathCharacter(c)) return std::nullopt;
  }
  return path;
}

void QMHTTPManager::uploadImage(const ns::Data& jpeg, PictureHandler handler) {
  // arc4random modulo kStorageHostCount plus 1 picks a host number from 1 to 5.
  const int number = static_cast<int>(ns::Random::arc4random() % kStorageHostCount) + 1;
  const std::string host = QMServerHosts::current().storageHost(number);
  ns::Data body = pictureUploadBody(jpeg);
  ns::HTTPHeaderFields headers{{"Content-Type", std::string("multipart/form-data; boundary=") + kUploadBoundary},
                               {"Content-Length", std::to_string(body.size())}};
  GRVHTTPManager::shareInstance()->fetchWithURL(
      host + "/api_storage.php", std::move(body), kTimeout, std::move(headers), nullptr, -1, 1, nullptr,
      [host, handler = std::move(handler)](const std::shared_ptr<GRVHTTPResult>& result, const ns::ErrorPtr& error) {
        if (!handler) return;
        if (error) return handler(std::nullopt, error);
        // A null result or a reply with no text counts as no path.
        const std::optional<std::string> text = result ? result->text() : std::nullopt;
        const std::optional<std::string> path = text ? picturePathFromReply(*text) : std::nullopt;
        if (!path) {
          // An error page or a refusal must not become the secret's picture.
          return handler(std::nullopt, ns::Error::make(QMHTTPManagerErrorDomain, QMHTTPManagerErrorBadPictureReply,
                                                       {{"NSLocalizedDescription", "The storage reply is not a picture path"}}));
        }
        // The URL is the host, "/" and the path; a path "g1/x.jpg" gives host + "/g1/x.jpg".
        handler(host + "/" + *path, nullptr);
      });
}
