/*
 * Keeps an in-memory account API for the operator. handle turns an HTTPRequest into a Form, taking
 * fields from the query for GET and from the body otherwise, and logs it. Unless it is told to log
 * only or to refuse, it dispatches on the path in answer. answer reads encrypted fields through
 * the decryptor given to setDecryptor and changes accounts, SMS codes, sessions and the collected
 * uploads. All of this happens under mutex_, which handle holds for the whole exchange and on
 * which the private helpers rely. The accessors return copies taken under the same lock.
 */
#include "operator/form_api.h"

#include <algorithm>
#include <cstdlib>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "src/json/json_codec.h"

namespace qmop {
namespace {

// A form value: "+" is a space, then percent escapes; a value whose escapes are malformed stays as
// it came.
std::string formDecode(std::string_view text) {
  std::string spaced(text);
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  // When an escape is malformed, value_or keeps the text with its plus signs already replaced, so
  // "a+%zz" becomes "a %zz".
  return ns::replacingPercentEscapes(spaced).value_or(spaced);
}

HTTPReply json(const ns::Dictionary& reply) {
  // If serialization yields nothing, the body falls back to "{}".
  return HTTPReply::text(200, jc::serialize(jc::Root(reply), 0, JCEncodeOption::AsString, {}, nullptr).value_or("{}"),
                         "application/json");
}

HTTPReply refused(int32_t errcode) {
  ns::Dictionary reply;
  reply.set("result", 0);
  reply.set("errcode", errcode);
  return json(reply);
}

HTTPReply accepted() {
  ns::Dictionary reply;
  reply.set("result", 1);
  reply.set("errcode", 0);
  return json(reply);
}

// Keeps empty pieces: "a,,b" gives three pieces, and "" gives one empty piece.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return pieces;
}

}  // namespace

std::optional<std::string> FormAPI::Form::field(const std::string& name) const {
  for (const auto& [key, value] : fields)
    if (key == name) return value;
  return std::nullopt;
}

FormAPI::Fields FormAPI::parseForm(std::string_view text) {
  Fields fields;
  // Empty text gives no fields rather than one empty pair.
  if (text.empty()) return fields;
  size_t start = 0;
  // The <= lets a trailing "&" yield a final empty pair: "a=1&" gives ("a","1") and then ("",""),
  // after which start passes the size and the loop ends.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('&', start), text.size());
    const std::string_view pair = text.substr(start, end - start);
    const size_t equals = pair.find('=');
    // A part with no "=" becomes a key with an empty value.
    if (equals == std::string_view::npos) {
      fields.emplace_back(formDecode(pair), "");
    } else {
      fields.emplace_back(formDecode(pair.substr(0, equals)), formDecode(pair.substr(equals + 1)));
    }
    start = end + 1;
  }
  return fields;
}

void FormAPI::setDecryptor(Decryptor decryptor) {
  std::lock_guard lock(mutex_);
  decryptor_ = std::move(decryptor);
}

HTTPReply FormAPI::handle(const HTTPRequest& request, const std::optional<int32_t>& refusal, bool logOnly) {
  Form form{request.method, request.path, request.query, request.headers, request.body,
            parseForm(request.method == "GET" ? request.query : request.body)};
  std::lock_guard lock(mutex_);
  forms_.push_back(form);
  // The form is logged before either early return, and logOnly answers with a default reply:
  // status 200 and an empty body.
  if (logOnly) return HTTPReply();
  if (refusal) return refused(*refusal);
  return answer(form);
}

std::optional<std::string> FormAPI::decrypt(const std::optional<std::string>& hex) const {
  // A missing field or a missing decryptor yields nothing, which callers answer with -89.
  if (!hex || !decryptor_) return std::nullopt;
  return decryptor_(*hex);
}

FormAPI::Account* FormAPI::accountByPhone(const std::string& phone) {
  for (auto& account : accounts_)
    if (account.phone == phone) return &account;
  return nullptr;
}

FormAPI::Account* FormAPI::accountByToken(const std::string& token) {
  // An empty token never matches, because signed-out accounts hold "".
  if (token.empty()) return nullptr;
  for (auto& account : accounts_)
    if (account.token == token) return &account;
  return nullptr;
}

HTTPReply FormAPI::session(Account& account) {
  // Each call replaces the account's token, so any earlier token for it stops matching;
  // nextSession_ is shared by all accounts, e.g. user 5001's session right after start is
  // "session-5001-1".
  account.token = "session-" + std::to_string(account.userID) + "-" + std::to_string(nextSession_++);
  ns::Dictionary reply;
  reply.set("result", 1);
  reply.set("errcode", 0);
  reply.set("token", account.token);
  reply.set("uid", account.userID);
  return json(reply);
}

HTTPReply FormAPI::answer(const Form& form) {
  const std::string& path = form.path;
  if (path == "/newestversion.do") {
    ns::Dictionary reply;
    reply.set("version_name", version_.name);
    reply.set("version_code", version_.code);
    reply.set("platform", version_.platform);
    reply.set("download_url", version_.downloadURL);
    reply.set("release_date", version_.releaseDate);
    return json(reply);
  }
  if (path == "/login.do") {
    const auto phone = decrypt(form.field("account"));
    const auto password = decrypt(form.field("pwd"));
    // -89 means a field that is missing or does not decrypt, -107 an unknown number, and -108 a
    // wrong password.
    if (!phone || !password) return refused(-89);
    Account* account = accountByPhone(*phone);
    if (!account) return refused(-107);
    if (account->password != *password) return refused(-108);
    return session(*account);
  }
  if (path == "/code.do") {
    const auto phone = decrypt(form.field("account"));
    if (!phone) return refused(-89);
    // Each request stores the current smsCode_ for that number, replacing any earlier code; a
    // later setSMSCode leaves codes already issued alone.
    issuedCodes_[*phone] = smsCode_;
    return accepted();
  }
  if (path == "/islegalcode.do" || path == "/regist.do") {
    const auto phone = decrypt(form.field("account"));
    if (!phone) return refused(-89);
    // Both paths check the code: -98 when none was issued for the number, -99 when smscode
    // differs, and a missing smscode never matches.
    const auto issued = issuedCodes_.find(*phone);
    if (issued == issuedCodes_.end()) return refused(-98);
    if (form.field("smscode") != issued->second) return refused(-99);
    Account* account = accountByPhone(*phone);
    if (path == "/islegalcode.do") {
      // The check keeps the issued code and records the number; a known number gets a session, an
      // unknown one a plain acceptance.
      checkedCodes_.insert(*phone);
      return account ? session(*account) : accepted();
    }
    // A registered number may register again only to reset its password, after the code check.
    if (account && !checkedCodes_.count(*phone)) return refused(-109);
    const auto password = decrypt(form.field("pwd"));
    if (!password) return refused(-89);
    // The code is used up only by a registration that passes, and the check record goes with it,
    // so the next registration needs a fresh /code.do.
    issuedCodes_.erase(issued);
    checkedCodes_.erase(*phone);
    if (account) {
      account->password = *password;
      return session(*account);
    }
    // New user ids come from the counter that addAccount also uses, starting at 5001.
    accounts_.push_back({*phone, *password, nextUserID_++, ""});
    return session(accounts_.back());
  }
  if (path == "/logout.do") {
    // An unknown or empty token is still accepted.
    if (Account* account = accountByToken(form.field("token").value_or(""))) account->token.clear();
    return accepted();
  }
  if (path == "/setAddressBookdevAuthorize.do") {
    // strtol turns a missing or non-numeric status into 0.
    permissionReports_.push_back(static_cast<int32_t>(std::strtol(form.field("status").value_or("0").c_str(), nullptr, 10)));
    return accepted();
  }
  if (path == "/contact/upload.do") {
    // Lines are split on "\r", each "name,phone" in hex; they are gathered into batch first, so
    // one bad line refuses the whole upload and stores none of it.
    std::vector<Contact> batch;
    const std::string text = form.field("contact").value_or("");
    if (!text.empty()) {
      for (const auto& line : split(text, '\r')) {
        const auto parts = split(line, ',');
        if (parts.size() != 2) return refused(-89);
        const auto name = decrypt(parts[0]);
        const auto phone = decrypt(parts[1]);
        if (!name || !phone) return refused(-89);
        batch.push_back({*name, *phone});
      }
    }
    contacts_.insert(contacts_.end(), batch.begin(), batch.end());
    return accepted();
  }
  if (path == "/onekeyshare.do") {
    Invitation invitation{form.field("nickname").value_or(""), form.field("content").value_or(""),
                          form.field("contact").value_or(""), form.field("activity_contact").value_or(""), {}, {}};
    // Both lists are decrypted in turn, and the invitation is stored only after both pass, with
    // the raw texts kept next to the decrypted numbers.
    for (auto [text, phones] : {std::pair{&invitation.contacts, &invitation.contactPhones},
                                std::pair{&invitation.activityContacts, &invitation.activityPhones}}) {
      if (text->empty()) continue;
      for (const auto& hex : split(*text, '\r')) {
        const auto phone = decrypt(hex);
        if (!phone) return refused(-89);
        phones->push_back(*phone);
      }
    }
    invitations_.push_back(std::move(invitation));
    return accepted();
  }
  if (path == "/at.do") {
    // The pid field is stored as secretID; the accounts field holds hex numbers separated by
    // commas.
    AtTa alert{{}, form.field("pid").value_or(""), form.field("content").value_or("")};
    const std::string accounts = form.field("accounts").value_or("");
    if (!accounts.empty()) {
      for (const auto& hex : split(accounts, ',')) {
        const auto phone = decrypt(hex);
        if (!phone) return refused(-89);
        alert.phones.push_back(*phone);
      }
    }
    atTas_.push_back(alert);
    return accepted();
  }
  // Any other path gets a plain-text 404 and leaves the state unchanged.
  return HTTPReply::text(404, "not found");
}

int64_t FormAPI::addAccount(const std::string& phone, const std::string& password) {
  std::lock_guard lock(mutex_);
  // A new account starts signed out with an empty token.
  accounts_.push_back({phone, password, nextUserID_++, ""});
  return accounts_.back().userID;
}

void FormAPI::setSMSCode(std::string code) {
  std::lock_guard lock(mutex_);
  smsCode_ = std::move(code);
}

void FormAPI::setNewestVersion(Version version) {
  std::lock_guard lock(mutex_);
  version_ = std::move(version);
}

std::vector<FormAPI::Form> FormAPI::forms() const {
  std::lock_guard lock(mutex_);
  return forms_;
}

std::vector<FormAPI::Form> FormAPI::formsTo(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<Form> found;
  for (const auto& form : forms_)
    if (form.path == path) found.push_back(form);
  return found;
}

std::vector<FormAPI::Account> FormAPI::accounts() const {
  std::lock_guard lock(mutex_);
  return accounts_;
}

std::vector<FormAPI::Contact> FormAPI::contacts() const {
  std::lock_guard lock(mutex_);
  return contacts_;
}

std::vector<FormAPI::Invitation> FormAPI::invitations() const {
  std::lock_guard lock(mutex_);
  return invitations_;
}

std::vector<FormAPI::AtTa> FormAPI::atTas() const {
  std::lock_guard lock(mutex_);
  return atTas_;
}

std::vector<int32_t> FormAPI::permissionReports() const {
  std::lock_guard lock(mutex_);
  return permissionReports_;
}

}  // namespace qmop
