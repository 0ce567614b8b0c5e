// qmop::FormAPI: the operator's account and contact API as the application reaches it: form posts
// answered with JSON ("result" 1 on success, else a negative "errcode"), and the version check.
// It keeps accounts, SMS codes, sessions, uploaded contacts, invitations, "@Ta" alerts and
// permission reports in memory. Phone numbers, passwords and contact lines arrive as hex RSA
// blocks; the decryptor that reads them is handed in by whoever holds the private key.
//
// Part of OperatorServer, which routes requests here. Threads: any; one lock guards the state.
// Failure: a form that does not parse or a value that does not decrypt is refused with "errcode"
// -89; an unknown path gets an HTTP 404.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "operator/http_exchange.h"

namespace qmop {

class FormAPI {
 public:
  // Hex RSA text to the plain text; none when it does not decrypt.
  using Decryptor = std::function<std::optional<std::string>(const std::string& hex)>;
  using Fields = std::vector<std::pair<std::string, std::string>>;

  // One form request as received, its fields decoded.
  struct Form {
    std::string method;
    std::string path;
    std::string query;
    Headers headers;
    std::string body;
    Fields fields;
    // The first field of that name.
    std::optional<std::string> field(const std::string& name) const;
  };
  struct Account {
    std::string phone;
    std::string password;
    int64_t userID = 0;
    std::string token;  // the session's, "" when signed out
  };
  struct Contact {
    std::string name;
    std::string phone;
  };
  struct Invitation {
    std::string nickname;
    std::string content;
    std::string contacts;
    std::string activityContacts;
    // The two lists' numbers, decrypted.
    std::vector<std::string> contactPhones;
    std::vector<std::string> activityPhones;
  };
  struct AtTa {
    std::vector<std::string> phones;
    std::string secretID;
    std::string content;
  };
  struct Version {
    std::string name = "1.1.0";
    int32_t code = 110;
    std::string platform = "ios";
    std::string downloadURL;
    std::string releaseDate;
  };

  void setDecryptor(Decryptor decryptor);
  // refusal: answer with result 0 and that errcode, changing nothing. logOnly: only log the form
  // (its answer is scripted elsewhere).
  HTTPReply handle(const HTTPRequest& request, const std::optional<int32_t>& refusal, bool logOnly = false);

  // An account as if registered; its user id.
  int64_t addAccount(const std::string& phone, const std::string& password);
  // The code /code.do issues ("1234" until set).
  void setSMSCode(std::string code);
  void setNewestVersion(Version version);

  std::vector<Form> forms() const;
  // The forms posted to path, in arrival order.
  std::vector<Form> formsTo(const std::string& path) const;
  std::vector<Account> accounts() const;
  std::vector<Contact> contacts() const;
  std::vector<Invitation> invitations() const;
  std::vector<AtTa> atTas() const;
  std::vector<int32_t> permissionReports() const;

  // "a=b&c=d" with "+" for space and percent escapes decoded; a part whose escapes are malformed
  // (or not UTF-8) keeps them as they came.
  static Fields parseForm(std::string_view text);

 private:
  HTTPReply answer(const Form& form);
  Account* accountByPhone(const std::string& phone);
  Account* accountByToken(const std::string& token);
  std::optional<std::string> decrypt(const std::optional<std::string>& hex) const;
  // Opens a session for the account and gives the token/uid reply.
  HTTPReply session(Account& account);

  mutable std::mutex mutex_;
  Decryptor decryptor_;
  std::vector<Form> forms_;
  std::vector<Account> accounts_;
  std::map<std::string, std::string> issuedCodes_;
  // Numbers whose issued code passed "/islegalcode.do": the reset road registers them again.
  std::set<std::string> checkedCodes_;
  std::string smsCode_ = "1234";
  Version version_;
  std::vector<Contact> contacts_;
  std::vector<Invitation> invitations_;
  std::vector<AtTa> atTas_;
  std::vector<int32_t> permissionReports_;
  int64_t nextUserID_ = 5001;
  int64_t nextSession_ = 1;
};

}  // namespace qmop
