/*
 * Keeps a mutex-guarded registry of the API path and method derived once for each request class,
 * and turns each declared param_ property into a getter and setter that reach the request's
 * parameter dictionary by key. A request's URL is its family's base URL joined with the class's
 * path. Its state moves by compare-and-swap, so cancel and an arriving response settle it once,
 * and only a response that ends loading reaches the callback.
 */
#include "src/sdk/pemo/request/rz_api_request.h"

#include <cctype>
#include <map>
#include <mutex>

#include "platform/foundation/assertion.h"

RZ_DEFINE_CGI_CLASS(RZAPIRequest, ns::Object)

namespace {

constexpr std::string_view kGetterPrefix = "param_";
constexpr std::string_view kSetterPrefix = "setParam_";

// Guards the registry below; initializeClass takes it only around the first lookup and the final
// insert, not while installing accessors.
std::mutex classInfoMutex;

// A function-local static, so the registry exists before any class set-up that runs during static
// initialisation.
std::map<const ns::Class*, RZAPIRequest::ClassInfo>& classInfos() {
  static std::map<const ns::Class*, RZAPIRequest::ClassInfo> infos;
  return infos;
}

bool endsWith(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Path and method from the class name under its superclass's prefix ("Sayo_" of "Sayo_baseRequest").
RZAPIRequest::ClassInfo deriveInfo(const std::string& name, const std::string& superName) {
  // Example: class "Sayo_add_t_POST" under "Sayo_baseRequest" gives prefix "Sayo_"; "_POST"
  // matches, so the middle "add_t" becomes the path and "POST" the method. A superclass name with
  // no underscore gives empty info without any assertion.
  const size_t underscore = superName.find('_');
  if (underscore == std::string::npos) return {};
  const std::string prefix = superName.substr(0, underscore + 1);
  for (const std::string_view ending : {std::string_view("_POST"), std::string_view("_GET")}) {
    // The length check rejects a name too short to hold both prefix and ending: "Sayo_POST" is 9
    // characters, under 5 + 5, so neither ending fits.
    if (name.rfind(prefix, 0) == 0 && endsWith(name, ending) && name.size() >= prefix.size() + ending.size()) {
      return {name.substr(prefix.size(), name.size() - prefix.size() - ending.size()), std::string(ending.substr(1))};
    }
  }
  // Reached when neither ending fits; the class then keeps no path and no method.
  ns::assertionFailure("Class name[" + name + "] isn't compatible with format: " + prefix + "(cgi path)_(POST|GET)");
  return {};
}

}  // namespace

const RZAPIRequest::ClassInfo& RZAPIRequest::initializeClass(const ns::Class& cls,
                                                             const std::vector<RZCGIProperty>& declared) {
  {
    std::lock_guard lock(classInfoMutex);
    // A class already set up answers its stored info without installing its accessors again.
    if (auto it = classInfos().find(&cls); it != classInfos().end()) return it->second;
  }
  for (const RZCGIProperty& property : declared) {
    // Only properties named with the param_ prefix are checked or installed; all others are
    // skipped silently.
    if (property.name.rfind(kGetterPrefix, 0) != 0) continue;
    if (!property.isObject) {
      ns::assertionFailure("Property[" + property.name + "] in class[" + cls.name() + "] should be declared as Object");
      continue;
    }
    if (property.backed) {
      ns::assertionFailure("Property[" + property.name + "] in class[" + cls.name() +
                           "] should be declared with @dynamic");
      continue;
    }
    const std::string getter = property.name;
    // From "param_content" this builds "setparam_content:", and the next line upper-cases index 3
    // to give "setParam_content:".
    std::string setter = "set" + property.name + ":";
    setter[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(setter[3])));
    // Each closure captures its own selector, so the shared accessors can recover the parameter
    // key from it.
    cls.addMethod(getter, [getter](ns::Object& self, const ns::Array&) -> ns::Value {
      return uniformPropertyGetIMP(static_cast<RZAPIRequest&>(self), getter);
    });
    cls.addMethod(setter, [setter](ns::Object& self, const ns::Array& arguments) -> ns::Value {
      // A setter called without an argument passes nil, which removes the key.
      uniformPropertySetIMP(static_cast<RZAPIRequest&>(self), setter, arguments.empty() ? ns::Value() : arguments[0]);
      return {};
    });
  }
  const ClassInfo info = cls.superclass() ? deriveInfo(cls.name(), cls.superclass()->name()) : ClassInfo{};
  std::lock_guard lock(classInfoMutex);
  // If another thread registered the class in the meantime, emplace keeps that entry and answers
  // it.
  return classInfos().emplace(&cls, info).first->second;
}

RZAPIRequest::ClassInfo RZAPIRequest::classInfo(const ns::Class& cls) {
  std::lock_guard lock(classInfoMutex);
  const auto it = classInfos().find(&cls);
  // A class that was never set up answers an empty path and method.
  return it == classInfos().end() ? ClassInfo{} : it->second;
}

std::shared_ptr<RZAPIRequest> RZAPIRequest::initWithURL(std::optional<std::string> url,
                                                        std::optional<std::string> method) {
  auto made = std::make_shared<RZAPIRequest>();
  made->apiURL_ = std::move(url);
  made->method_ = std::move(method);
  return made;
}

void RZAPIRequest::init() {
  const auto base = APIBaseURL();
  const auto path = APIPath();
  // Base "b" or "b/" with path "add_t" both give "b/add_t"; with no path the URL is the base
  // alone; with no base the URL stays as it was.
  if (base) apiURL_ = path ? (endsWith(*base, "/") ? *base : *base + "/") + *path : *base;
  method_ = APIMethod();
}

void RZAPIRequest::setObject(const ns::Value& value, const std::string& key) { params_.set(key, value); }

void RZAPIRequest::removeObjectForKey(const std::string& key) { params_.remove(key); }

std::vector<std::string> RZAPIRequest::keyEnumerator() const {
  std::vector<std::string> keys;
  for (const auto& [key, value] : params_) keys.push_back(key.stringValue());
  return keys;
}

void RZAPIRequest::setParam(const std::string& key, const ns::Value& value) {
  if (value.isNothing()) {
    removeObjectForKey(key);
  } else {
    setObject(value, key);
  }
}

ns::Value RZAPIRequest::uniformPropertyGetIMP(const RZAPIRequest& receiver, const std::string& selector) {
  // A selector that is only "param_" or shorter gives nil instead of an empty key.
  if (selector.size() <= kGetterPrefix.size()) return {};
  return receiver.objectForKey(selector.substr(kGetterPrefix.size()));
}

void RZAPIRequest::uniformPropertySetIMP(RZAPIRequest& receiver, const std::string& selector, const ns::Value& value) {
  if (selector.size() <= kSetterPrefix.size() + 1) return;
  // Strips "setParam_" and the trailing ":": "setParam_content:" has 17 characters, which leaves
  // the 7 characters of "content".
  receiver.setParam(selector.substr(kSetterPrefix.size(), selector.size() - kSetterPrefix.size() - 1), value);
}

void RZAPIRequest::setParamUserData(ns::Value value) {
  // The value is kept in its own field and also in the parameters under "userData"; a nothing
  // value removes that parameter.
  paramUserData_ = std::move(value);
  setParam(PARAM_USER_DATA, paramUserData_);
}

void RZAPIRequest::cancel() {
  // Only an idle or loading request can be cancelled; one already answered or cancelled returns
  // here with its links intact.
  if (!changeState(kIdle, kCancelled) && !changeState(kLoading, kCancelled)) return;
  // The OAuth target is told only when it is still alive and a request key was assigned.
  if (auto oauth = rezidarOAuth(); oauth && requestKey_) oauth->cancelWithRequestKey(*requestKey_);
  reset();
}

void RZAPIRequest::reset() {
  rezidarOAuth_.reset();
  requestKey_.reset();
  callback_.reset();
}

void RZAPIRequest::responseProcess(const std::shared_ptr<APIResponse>& response) {
  if (!response) return;
  // A response handed over a second time is not nested in itself.
  if (response_ && response_ != response) {
    // Example: a kept reply {a:1} and a new reply {b:2} become {b:2, jsonResponse:{a:1}}; a new
    // response without JSON starts from an empty dictionary.
    ns::Dictionary reply = response->jsonResponse().value_or(ns::Dictionary());
    if (response_->jsonResponse()) reply.set("jsonResponse", *response_->jsonResponse());
    response->setJsonResponse(reply);
  }
  response_ = response;
}

void RZAPIRequest::apiBaseDidResponse(APIBase*, const std::shared_ptr<APIResponse>& response) {
  // Holds the request so that it outlives a callback that drops the caller's last reference.
  const auto keepAlive = shared_from_this();
  // The response is kept even after a cancel; only the state change below decides whether it is
  // reported.
  responseProcess(response);
  if (!changeState(kLoading, kAnswered)) return;
  if (auto receiver = callback()) receiver->cgiRequestDidResponse(*this, response);
}
