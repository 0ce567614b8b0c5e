// The hand-over to the Pemo and REdov applications: the login request and REdov commands put on a
// pasteboard, the applications opened on their schemes, and their answers read back when they
// open the application's own scheme with host "rdapp".
#include <cctype>
#include <initializer_list>

#include "platform/foundation/bundle.h"
#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/number_value.h"
#include "platform/foundation/url.h"
#include "platform/ui/application.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/pemo/kit/open_api.h"
#include "src/sdk/pemo/kit/rezidar_oauth.h"
#include "src/sdk/pemo/request/api_response.h"
#include "src/sdk/pemo/request/rz_api_tool.h"

namespace {

// The item type under which a request or answer sits on a private, uniquely named pasteboard.
// saveDictionary writes under it and getDictionaryFromPasteBoard reads it back.
constexpr const char* kPrivateItemType = "rdappDataType";
// On the shared general board, each scheme gets its own item typed by this prefix plus the scheme.
// For example, scheme "abc" gives the type "com.rezidar.abc".
constexpr const char* kGeneralItemPrefix = "com.rezidar.";
// expiryOf uses this only when an answer has no expires_in at all. An explicit zero means
// something else.
constexpr double kDefaultLifetime = 2592000;  // thirty days

// Any non-string value, including a missing one, gives nullopt rather than an empty string, so
// callers can tell absent from empty.
std::optional<std::string> textOf(const ns::Value& value) {
  return value.isString() ? std::optional<std::string>(*value.asString()) : std::nullopt;
}

// Looks the key up only when params is a dictionary. Any other params, or a missing or non-string
// entry, gives nullopt.
std::optional<std::string> textIn(const ns::Value& params, const char* key) {
  const ns::Dictionary* d = params.asDictionary();
  return d ? textOf(d->get(key)) : std::nullopt;
}

// Gives nullopt when there is no main bundle or the entry is not a string. Both login paths refuse
// to start without a non-empty name.
std::optional<std::string> displayName() {
  const auto bundle = ns::Bundle::mainBundle();
  return bundle ? textOf(bundle->objectForInfoDictionaryKey(ns::kCFBundleDisplayNameKey)) : std::nullopt;
}

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

// The login request: its keys in order, ended by the first value that is missing.
ns::Dictionary loginRequest(std::initializer_list<std::pair<const char*, std::optional<std::string>>> entries) {
  ns::Dictionary request;
  for (const auto& [key, value] : entries) {
    // A missing value stops the request rather than being skipped, so every later key is dropped
    // too. For example, with no permission the request stays empty even when app_id is set.
    if (!value) break;
    request.set(key, *value);
  }
  return request;
}

// withScriptKeys adds jsVersion, bundleId and the SDK info entries. The login command opened
// straight on an application leaves them out.
ns::Dictionary loginRequestFromScript(const ns::Value& params, bool withScriptKeys) {
  // Read once and stored under both app_id and client_id.
  const auto appId = textIn(params, "appid");
  ns::Dictionary request =
      withScriptKeys ? loginRequest({{"scope", textIn(params, "permission")},
                                     {"app_id", appId},
                                     {"client_id", appId},
                                     {"app_name", displayName()},
                                     {"response_type", textIn(params, "ResponseType")},
                                     {"jsVersion", textIn(params, "jsVersion")},
                                     {"bundleId", textIn(params, "bundleId")}})
                     : loginRequest({{"scope", textIn(params, "permission")},
                                     {"app_id", appId},
                                     {"client_id", appId},
                                     {"app_name", displayName()},
                                     {"response_type", textIn(params, "ResponseType")}});
  // The SDK info is set after loginRequest, so it overwrites same-named keys and is present even
  // when the request stopped early.
  if (withScriptKeys) {
    for (const auto& [key, value] : RzApiTool::SDKInfo()) request.set(key, value);
  }
  return request;
}

bool open(const std::string& url) {
  // Every URL is percent-escaped here before the system opens it, so callers assemble URLs from
  // raw names and schemes.
  return ui::Application::sharedApplication()->openURL(ns::addingPercentEscapes(url));
}

// Tells the receiving application which place holds the request. The flag returns in the answer
// URL, where processAnswer reads it to choose the pasteboard to read.
std::string generalFlag(bool general) { return general ? "?generalpastboard=1" : "?generalpastboard=0"; }

// A value an answer may carry: plain values, dictionaries of them, and the kit's response.
bool isAnswerValue(const ns::Value& value, int depth) {
  // Strings, numbers, data and APIResponse objects are accepted at any depth. Dictionaries need
  // string keys and nest at most nine levels deep, since the root has depth 0 and a dictionary at
  // depth 9 is refused.
  if (value.isString() || value.isNumber() || value.isData()) return true;
  if (value.objectAs<APIResponse>()) return true;
  const ns::Dictionary* d = value.asDictionary();
  if (!d || depth > 8) return false;
  for (const auto& [key, inner] : *d) {
    if (!key.isString() || !isAnswerValue(inner, depth + 1)) return false;
  }
  return true;
}

std::optional<ns::Dictionary> answerFromArchive(const std::optional<ns::Data>& data) {
  // An absent or empty item means the application wrote nothing back.
  if (!data || data->empty()) return std::nullopt;
  ns::KeyedUnarchiver unarchiver(*data);
  // APIResponse is the only extra class allowed. The decoded root must still be a dictionary
  // passing isAnswerValue, or nullopt is returned.
  unarchiver.setAllowedClasses({&APIResponse::staticClass()});
  const ns::Value root = unarchiver.decodeObjectForKey("root");
  if (unarchiver.failed() || !root.isDictionary() || !isAnswerValue(root, 0)) return std::nullopt;
  return *root.asDictionary();
}

std::shared_ptr<APIResponse> responseIn(const ns::Dictionary& answer) {
  // The response travels as a nested archive under response_data. A missing or non-data entry, or
  // a failed decode, gives nullptr, which deliverResponse ignores.
  const ns::Value data = answer.get("response_data");
  if (!data.isData()) return nullptr;
  ns::KeyedUnarchiver unarchiver(*data.asData());
  unarchiver.setAllowedClasses({&APIResponse::staticClass()});
  auto response = unarchiver.decodeObjectOfClass<APIResponse>("root");
  return unarchiver.failed() ? nullptr : response;
}

// "/", then each non-empty segment of the path.
std::vector<std::string> pathComponents(const std::string& path) {
  std::vector<std::string> components;
  // The leading slash counts as a component, and empty segments from doubled or trailing slashes
  // are skipped. For example, "/a//b/" gives "/", "a", "b".
  if (!path.empty() && path.front() == '/') components.push_back("/");
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

ns::Date expiryOf(const ns::Dictionary& answer) {
  const ns::Value value = answer.get("expires_in");
  // A missing key gives the default lifetime, and a present zero means the token never expires.
  // Any other count is seconds from now: 3600 gives one hour ahead.
  if (value.isNothing()) return ns::Date::now().addingTimeInterval(kDefaultLifetime);
  const int64_t seconds = ns::integerValue(value);
  if (seconds == 0) return ns::Date::distantFuture();
  return ns::Date::now().addingTimeInterval(static_cast<double>(seconds));
}

void tellDidNotLogin(const std::shared_ptr<RezidarLoginDelegate>& delegate, bool cancelled) {
  // cancelled is true for a user cancel and false for an answer without a usable token. Nothing is
  // sent when the delegate is null or lacks the callback.
  if (delegate && delegate->responds(RezidarLoginDelegate::Callback::DidNotLogin)) delegate->rezidarDidNotLogin(cancelled);
}

// A command's answer to the registered delegate: its own response callback when it declares one,
// else the general one with the message name.
void deliverResponse(const std::shared_ptr<APIResponse>& response, const std::string& selector,
                     const std::string& message) {
  const auto delegate = OpenApi::registeredDelegate();
  // Nothing is delivered without both a registered delegate and a decoded response. The specific
  // callback needs a selector that is both a known response selector and implemented by the
  // delegate.
  if (!delegate || !response) return;
  if (RezidarSessionDelegate::isResponseSelector(selector) && delegate->respondsToResponse(selector)) {
    delegate->rezidarResponse(selector, response);
  } else if (delegate->responds(RezidarLoginDelegate::Callback::ResponseDidReceived)) {
    delegate->responseDidReceived(response, message);
  }
}

}  // namespace

std::string OpenApi::saveDictionary(const ns::Dictionary& dictionary, const std::shared_ptr<ui::Pasteboard>& pasteboard) {
  // With no pasteboard given, a fresh uniquely named one is made. Its name is what goes into the
  // URL for the other application.
  const auto board = pasteboard ? pasteboard : ui::Pasteboard::pasteboardWithUniqueName();
  // If archiving gives no data, nothing is written, but the name is still remembered and returned.
  if (const auto data = ns::KeyedArchiver::archivedDataWithRootObject(dictionary)) board->setData(*data, kPrivateItemType);
  // processAnswer later reads the answer from this same place through lastPasteboardName.
  rememberPasteboardName(board->name());
  return board->name();
}

std::string OpenApi::saveDictionaryByGeneralPastboard(const ns::Dictionary& dictionary) {
  return saveDictionaryByGeneralPastboardWithSchema(dictionary, appSchema());
}

std::string OpenApi::saveDictionaryByGeneralPastboardWithSchema(const ns::Dictionary& dictionary,
                                                                const std::string& scheme) {
  // On the general board the type, not a board name, identifies the item, so the type is what is
  // remembered and put in the URL.
  const std::string type = kGeneralItemPrefix + scheme;
  if (const auto data = ns::KeyedArchiver::archivedDataWithRootObject(dictionary)) {
    ui::Pasteboard::generalPasteboard()->setData(*data, type);
  }
  rememberPasteboardName(type);
  return type;
}

std::optional<ns::Dictionary> OpenApi::getDictionaryFromPasteBoard(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  // A board that cannot be found by that name gives nullopt.
  const auto board = ui::Pasteboard::pasteboardWithName(*name, false);
  return board ? answerFromArchive(board->dataForPasteboardType(kPrivateItemType)) : std::nullopt;
}

std::optional<ns::Dictionary> OpenApi::getDictionaryFromGeneralPasteBoard(const std::optional<std::string>& type) {
  if (!type) return std::nullopt;
  const auto board = ui::Pasteboard::generalPasteboard();
  // The answer is decoded first. The type is then stripped from every item holding it, whether or
  // not decoding worked, and the items' other types are kept.
  auto answer = answerFromArchive(board->dataForPasteboardType(*type));
  std::vector<ui::PasteboardItem> items = board->items();
  bool cleared = false;
  for (ui::PasteboardItem& item : items) {
    if (item.contains(*type)) {
      item.remove(*type);
      cleared = true;
    }
  }
  // The board is rewritten only when something was removed.
  if (cleared) board->setItems(items);
  return answer;
}

// Support is judged by whether each application's V2 scheme can be opened.
bool OpenApi::isSupportGeneralPastboard() { return canParseURL("mpemoopensdkapiV2://"); }
bool OpenApi::isREdovSupportGeneralPastboard() { return canParseURL("mredovopensdkapiV2://"); }

ns::Value OpenApi::JS_saveDictionary(const ns::Value& params) {
  // The request goes to a new private board, and its name becomes the script's value.
  return saveDictionary(loginRequestFromScript(params, true), nullptr);
}

ns::Value OpenApi::JS_saveDictionaryByGeneralPastboardWithSchema(const ns::Value& params) {
  // A missing appScheme leaves the bare prefix as the item type.
  return saveDictionaryByGeneralPastboardWithSchema(loginRequestFromScript(params, true),
                                                    textIn(params, "appScheme").value_or(""));
}

std::string OpenApi::sendCommandToPemoWith(const ns::Value& params) {
  // Pemo URLs end at the saved name.
  return sendLoginCommand(params, isSupportGeneralPastboard(), "PemoApiScheme", "PemoHost", "");
}

std::string OpenApi::sendCommandToREdovWith(const ns::Value& params) {
  // REdov URLs add a "/0" segment, the command that processAnswer treats as a login.
  return sendLoginCommand(params, isREdovSupportGeneralPastboard(), "REdovApiScheme", "REdovHost", "/0");
}

std::string OpenApi::sendLoginCommand(const ns::Value& params, bool general, const char* schemeKey,
                                      const char* hostKey, const char* tail) {
  // The request is built before the checks, but nothing is saved when app id or display name is
  // missing or empty.
  const ns::Dictionary request = loginRequestFromScript(params, false);
  if (!present(textIn(params, "appid")) || !present(displayName())) return "false";
  const std::string appScheme = textIn(params, "appScheme").value_or("");
  const std::string name =
      general ? saveDictionaryByGeneralPastboardWithSchema(request, appScheme) : saveDictionary(request, nullptr);
  const std::string url = textIn(params, schemeKey).value_or("") + "://" + textIn(params, hostKey).value_or("") + "/" +
                          appScheme + "/" + name + tail + generalFlag(general);
  return open(url) ? "true" : "false";
}

bool OpenApi::openPemoWithCommand(int64_t command, const std::optional<std::string>&, const ns::Dictionary& data) {
  // Only command 0 is opened, and only with Pemo version 2 or later and the application's scheme
  // registered in its info file. Otherwise nothing is saved.
  if (pemoVersion() < 2 || command != 0 || !RzApiTool::isRegistSchemeInfoPlistFile(appSchema())) return false;
  const bool general = isSupportGeneralPastboard();
  const std::string name = general ? saveDictionaryByGeneralPastboard(data) : saveDictionary(data, nullptr);
  // The URL carries the application's own scheme for Pemo to answer on, and the saved name or type
  // for finding the request.
  return open("mpemoOpensdkSSoLogin://SSoLogin/" + appSchema() + "/" + name + generalFlag(general));
}

bool OpenApi::openREdovWithCommand(uint32_t command, const std::optional<std::string>& name, const ns::Dictionary& data) {
  // The number travels as its decimal text. shareWithREdovWithData sends 1, which processAnswer
  // handles as a story share.
  return openREdovWithCommandStr(std::to_string(command), name, data);
}

bool OpenApi::openREdovWithCommandStr(const std::string& command, const std::optional<std::string>&,
                                      const ns::Dictionary& data) {
  // Requires REdov version 3 or later and the registered scheme. The command text becomes the
  // URL's last path segment.
  if (redovVersion() < 3 || !RzApiTool::isRegistSchemeInfoPlistFile(appSchema())) return false;
  const bool general = isREdovSupportGeneralPastboard();
  const std::string name = general ? saveDictionaryByGeneralPastboard(data) : saveDictionary(data, nullptr);
  return open("mredovopensdkapi://rdapp/" + appSchema() + "/" + name + "/" + command + generalFlag(general));
}

bool OpenApi::sendCommandToREdov(const std::string& command, const ns::Dictionary& params) {
  return openREdovWithCommandStr(command, std::nullopt, params);
}

bool OpenApi::shareWithREdovWithData(const ns::Dictionary& data) { return openREdovWithCommand(1, std::nullopt, data); }

bool OpenApi::niceAuthorizeWithPermission(const std::optional<std::string>& permission,
                                          const std::shared_ptr<RezidarLoginDelegate>& delegate, int64_t firstCall,
                                          const std::optional<std::string>& appId) {
  const auto name = displayName();
  // Both app id and display name must be non-empty before anything is saved or opened.
  if (!present(appId) || !present(name)) return false;
  const ns::Dictionary request = loginRequest(
      {{"scope", permission}, {"app_id", appId}, {"client_id", appId}, {"app_name", name}, {"response_type", "token"}});
  // The request is saved privately once; each open saves it again where that application looks.
  saveDictionary(request, nullptr);
  // firstCall 1 tries Pemo first and then REdov; any other value reverses the order. The second
  // application is tried only when the first refuses.
  const bool opened = firstCall == 1 ? (openPemoWithCommand(0, std::nullopt, request) ||
                                        openREdovWithCommand(0, std::nullopt, request))
                                     : (openREdovWithCommand(0, std::nullopt, request) ||
                                        openPemoWithCommand(0, std::nullopt, request));
  if (!opened) return false;
  // The login delegate is replaced only after an application opened, so a failed attempt keeps the
  // previous one.
  setLoginDelegate(delegate);
  return true;
}

bool OpenApi::authorizeWithPermission(const std::optional<std::string>&, const std::shared_ptr<RezidarLoginDelegate>&,
                                      bool) {
  return false;
}

bool OpenApi::processMessage(const std::string& url) { return processAnswer(url, nullptr); }

bool OpenApi::processMessageCallByOAuth(const std::string& url, const std::shared_ptr<RezidarOAuth>& handler) {
  return processAnswer(url, handler);
}

bool OpenApi::processAnswer(const std::string& url, const std::shared_ptr<RezidarOAuth>& handler) {
  const auto parsed = ns::URL::URLWithString(url);
  if (!parsed) return false;
  // A script-handed URL skips the scheme check. Its handler serves as both the facade and the
  // login delegate.
  const bool byScript = handler != nullptr;
  if (!byScript && parsed->scheme() != appSchema()) return false;
  const std::shared_ptr<RezidarOAuth> facade = byScript ? handler : registeredOAuth();

  const std::vector<std::string> components = pathComponents(parsed->path());
  // Only paths with exactly three components, such as "/s/0", are read as answers. Any other URL
  // goes to the facade's own handling, or gives false with no facade.
  if (components.size() != 3) return facade ? facade->handleOpenURL(url) : false;

  const std::string& command = components[2];
  // code is compared back to the command text below, so only a plain decimal takes the numeric
  // branch. For example, "01" becomes 1, whose text "1" differs from "01", so it is handled as a
  // named command.
  const int64_t code = ns::integerValue(ns::Value(command));
  // The whole absolute string is parsed from its first "?".
  const ns::Dictionary query = dictionaryByParseUrlFromSeparator(parsed->absoluteString(), "?");
  std::optional<ns::Dictionary> answer;
  // Both reads use the last saved name or type, whichever place the flag names.
  if (query.get("generalpastboard").stringValue() == "1") {
    answer = getDictionaryFromGeneralPasteBoard(lastPasteboardName());
  } else {
    answer = getDictionaryFromPasteBoard(lastPasteboardName());
    // An application that wrote nothing back was left without logging in.
    if (!answer && !byScript) answer = ns::Dictionary{{"user_cancelled", "YES"}};
  }

  if (command == std::to_string(code)) {
    // Command 1 is the story share; its answer goes to the session delegate.
    if (code == 1) {
      if (answer) deliverResponse(responseIn(*answer), "sendStoryResponse:", "SendStory");
    } else if (code == 0 && answer && facade) {
      const std::shared_ptr<RezidarLoginDelegate> delegate = byScript ? handler : loginDelegate();
      if (answer->get("user_cancelled").stringValue() == "YES") {
        tellDidNotLogin(delegate, true);
      } else {
        // The fields are stored on the facade before success is judged, so even an incomplete
        // answer replaces the earlier values.
        facade->setOpenId(textOf(answer->get("openid")));
        facade->setAccessToken(textOf(answer->get("access_token")));
        facade->setExpirationDate(expiryOf(*answer));
        facade->setEncryToken(textOf(answer->get("encrytoken")));
        if (delegate) {
          // Success needs an open id, a token and an expiry after the epoch. Anything less tells
          // the delegate of a failure that was not a cancel.
          if (facade->openId() && facade->accessToken() && facade->expirationDate().secondsSince1970 > 0) {
            if (delegate->responds(RezidarLoginDelegate::Callback::DidLogin)) delegate->rezidarDidLogin();
            return true;
          }
          tellDidNotLogin(delegate, false);
        }
      }
    }
  } else if (!command.empty() && answer) {
    std::string selector = command;
    // Lowercases only an ASCII first byte to form the selector, so "SendFile" becomes
    // "sendFileResponse:". A leading multibyte character is kept.
    if (static_cast<unsigned char>(selector[0]) < 0x80) {
      selector[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(selector[0])));
    }
    deliverResponse(responseIn(*answer), selector + "Response:", command);
  }
  // True for any URL taken as an answer, whatever its outcome.
  return true;
}

ns::Dictionary OpenApi::dictionaryByParseUrlFromSeparator(const std::string& text, const std::string& separator) {
  ns::Dictionary result;
  // Parsing starts after the first occurrence of the separator. An empty separator, or one not
  // found, gives an empty dictionary.
  const size_t at = separator.empty() ? std::string::npos : text.find(separator);
  if (at == std::string::npos) return result;
  const std::string query = text.substr(at + separator.size());
  size_t start = 0;
  // The <= lets a trailing "&" yield a final empty piece, which is then skipped. For example,
  // "a=1&b&c=2=3" keeps only a, since b has no "=" and c has two.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string piece = query.substr(start, end - start);
    start = end + 1;
    const size_t eq = piece.find('=');
    // Exactly two parts, a name before them.
    if (eq == std::string::npos || eq == 0 || piece.find('=', eq + 1) != std::string::npos) continue;
    const auto name = ns::replacingPercentEscapes(piece.substr(0, eq));
    const auto value = ns::replacingPercentEscapes(piece.substr(eq + 1));
    // A piece whose escapes fail to decode is skipped, not kept raw. An empty value is kept.
    if (!name || !value || name->empty()) continue;
    result.set(*name, *value);
  }
  return result;
}
