/*
 * Connects a web view's script to registered native objects. The environment becomes the web
 * view's delegate: loads with the kRezidarCallScheme scheme are handled as calls, and every other
 * load and load event goes to the weakly held outer delegate. A call URL names the object in its
 * host and the method's script name in its path, and its query values become arguments converted
 * by the method's type codes. The receiver then performs the selector, and the result goes back as
 * text through SendCmd.setReturnValue. registNativeObj announces each object and its methods to
 * the page through SendCmd.createClass.
 */
#include "src/sdk/pemo/bridge/rezidar_js_run_env.h"

#include <cctype>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/utf16.h"
#include "platform/ui/device.h"
#include "src/sdk/pemo/bridge/script_text.h"
#include "src/sdk/pemo/json/vavirul_json.h"

NS_DEFINE_CLASS(RezidarJSRunEnv, ns::Object)

namespace {

// The text's leading decimal integer, as the platform's intValue reads it (clamped to int).
int32_t leadingInt(const std::string& text) {
  // strtoll stops at the first non-digit and gives 0 when no digit leads, so "7.1.2" gives 7.
  // Out-of-range text saturates and is then clamped to the int32 limits.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The text's leading decimal number (digits, point, exponent; no hexadecimal, no words), 0 when
// there is none.
double leadingDouble(const std::string& text) {
  // The number's extent is found by hand so strtod never sees hexadecimal, inf or nan forms; "
  // 2.5e3x" is cut to "2.5e3" and gives 2500.
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t digitsStart = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  size_t digits = i - digitsStart;
  if (i < text.size() && text[i] == '.') {
    const size_t fraction = ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    digits += i - fraction;
  }
  // At least one digit is needed on either side of the point, so "." or "-" alone gives 0, while
  // ".5" gives 0.5.
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // An exponent is taken only when a digit follows the e and its optional sign, so "3e" or "3e+"
    // stops before the e and reads 3.
    size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) {
      while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
      i = e;
    }
  }
  return std::strtod(text.substr(start, i - start).c_str(), nullptr);
}

// How the platform describes an object in text: strings as they are, nil as "(null)".
std::string describe(const ns::Value& value) {
  char text[64];
  switch (value.kind()) {
    case ns::Value::Kind::Nil: return "(null)";
    case ns::Value::Kind::Null: return "<null>";
    case ns::Value::Kind::String: return *value.asString();
    // Booleans render as "1" or "0", not true or false; code 4 replies spell those out.
    case ns::Value::Kind::Bool: return *value.asBool() ? "1" : "0";
    case ns::Value::Kind::Int: return std::to_string(*value.asInt());
    case ns::Value::Kind::UInt: return std::to_string(*value.asUInt());
    case ns::Value::Kind::Double:
      // %.16g keeps up to 16 significant digits and drops trailing zeros, so 0.5 renders "0.5" and
      // 1e20 renders "1e+20".
      std::snprintf(text, sizeof text, "%.16g", *value.asDouble());
      return text;
    case ns::Value::Kind::Object: return (*value.asObject())->description();
    default: return value.description();
  }
}

std::string formatted(const char* format, double value) {
  // %f of a very large double runs past 300 characters, hence 512; snprintf truncates anything
  // longer.
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::shared_ptr<RezidarJSRunEnv> RezidarJSRunEnv::initWithWebView(const std::shared_ptr<ui::WebView>& webView,
                                                                  const std::optional<ns::URL>&,
                                                                  std::weak_ptr<ui::WebViewDelegate> delegate) {
  // Without a web view no environment is made.
  if (!webView) return nullptr;
  auto env = std::make_shared<RezidarJSRunEnv>();
  // Only when the system major version reads as 4 is the view given kRezidarEmptyDocument first;
  // other versions skip it.
  if (systemMajorVersion() == 4) webView->loadHTMLString(kRezidarEmptyDocument, std::nullopt);
  env->webview_ = webView;
  env->theDelegate_ = std::move(delegate);
  // The environment takes the delegate role itself, while the caller's delegate is kept only
  // weakly and receives what the environment passes on.
  webView->setDelegate(env);
  return env;
}

// "10.3" gives 10, and an unreadable version gives 0.
int RezidarJSRunEnv::systemMajorVersion() { return leadingInt(ui::Device::currentDevice()->systemVersion()); }

bool RezidarJSRunEnv::registNativeObj(const std::shared_ptr<RezidarJSObject>& object) {
  // An object whose receiver has gone, or that has no name, is refused, and the page hears
  // nothing.
  if (!object || !object->hasRegisterObj() || object->jsObjKey().empty()) return false;
  // A second registration under the same name replaces the first.
  nativeObjPool_[object->jsObjKey()] = object;
  ns::Array methods;
  for (const auto& method : object->methodList()) {
    // Each method is announced only by its script name and argument count; the type codes stay
    // native.
    methods.push_back(ns::Dictionary{{"funcName", method->jsMethodKey()},
                                     {"argNum", static_cast<int64_t>(method->funcArgumentNumber())}});
  }
  auto json = std::make_shared<VAVIRULJSONWriter>()->stringWithFragment(ns::Value(std::move(methods)));
  // If the JSON cannot be written or no web view is attached, the object stays registered natively
  // and true is returned, but the page gets no createClass call.
  if (json && webview_) {
    webview_->stringByEvaluatingJavaScriptFromString("SendCmd.createClass('" + pemo_script::literal(object->jsObjKey()) +
                                                     "','" + pemo_script::literal(*json) + "')");
  }
  return true;
}

bool RezidarJSRunEnv::removeRegistObjForKey(const std::string& key) {
  // Removing an unknown key changes nothing and still answers true; the page's class is not
  // withdrawn.
  nativeObjPool_.erase(key);
  return true;
}

std::vector<std::pair<std::string, std::string>> RezidarJSRunEnv::queryPairs(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t start = 0;
  // Splits at every "&", skips pieces without "=", and ends a value at a second "=": "a=1&b&c=2=3"
  // gives (a,1) and (c,2). The loop also runs once with start equal to the size, so a trailing "&"
  // adds an empty piece, which is dropped.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view piece = query.substr(start, end - start);
    const size_t equals = piece.find('=');
    if (equals != std::string_view::npos) {
      const size_t next = piece.find('=', equals + 1);
      pairs.emplace_back(piece.substr(0, equals),
                         piece.substr(equals + 1, next == std::string_view::npos ? std::string_view::npos
                                                                                 : next - equals - 1));
    }
    start = end + 1;
  }
  return pairs;
}

std::vector<std::string> RezidarJSRunEnv::parseQueryParams(const std::optional<std::string>& query) {
  std::vector<std::string> values;
  if (query) {
    // Only values are kept, in query order, so arguments are matched by position, never by name.
    for (auto& pair : queryPairs(*query)) values.push_back(std::move(pair.second));
  }
  return values;
}

std::shared_ptr<RezidarMethodDescription> RezidarJSRunEnv::findMethodIn(const RezidarJSObject& object,
                                                                         const std::string& key) {
  // The first method with a matching script name wins.
  for (const auto& method : object.methodList()) {
    if (method->jsMethodKey() == key) return method;
  }
  return nullptr;
}

bool RezidarJSRunEnv::webViewShouldStartLoadWithRequest(ui::WebView& webView, const ns::URLRequest& request,
                                                        ui::WebViewNavigationType navigationType) {
  if (request.url().scheme() != kRezidarCallScheme) {
    auto delegate = theDelegate_.lock();
    // Other schemes go to the outer delegate, and the load is allowed when that delegate is gone.
    return delegate ? delegate->webViewShouldStartLoadWithRequest(webView, request, navigationType) : true;
  }
  // Call URLs are not shown to the outer delegate; call's answer, true only when a method ran,
  // becomes this method's answer.
  return call(webView, request.url());
}

bool RezidarJSRunEnv::call(ui::WebView& webView, const ns::URL& url) {
  // The host names the object. A URL without a host looks up "", which registNativeObj never
  // stores, so the call fails.
  auto found = nativeObjPool_.find(url.host().value_or(""));
  if (found == nativeObjPool_.end()) return false;
  // Held for the call: the native may replace or remove its own registration meanwhile.
  const std::shared_ptr<RezidarJSObject> object = found->second;
  const std::string path = url.path();
  // The path's leading "/" is dropped to get the script name, so the path "/getInfo" finds
  // "getInfo".
  const auto method = findMethodIn(*object, path.empty() ? "" : path.substr(1));
  if (!method) return false;
  const auto receiver = object->registerObj();
  // A receiver that has gone, or one that lacks the selector, fails the call, and the page gets no
  // return value.
  if (!receiver || !receiver->respondsTo(method->methodSel())) return false;

  const size_t count = method->funcArgumentNumber();
  // The query is parsed only when the method takes arguments.
  const std::vector<std::string> values = count ? parseQueryParams(url.query()) : std::vector<std::string>{};
  ns::Array arguments;
  for (size_t i = 0; i < count; ++i) {
    std::optional<std::string> text;
    // A missing query value gives no text rather than empty text, so that argument converts to
    // nil, false or 0; each present value is percent-decoded.
    if (i < values.size()) text = ns::replacingPercentEscapes(values[i]);
    const int code = i < method->attribute().size() ? method->attribute()[i] : 0;
    arguments.push_back(argument(code, text));
  }
  const ns::Value result = receiver->perform(method->methodSel(), arguments);
  webView.stringByEvaluatingJavaScriptFromString("SendCmd.setReturnValue('" +
                                                 pemo_script::literal(reply(method->returnType(), result)) + "')");
  return true;
}

ns::Value RezidarJSRunEnv::argument(int code, const std::optional<std::string>& text) const {
  switch (code) {
    case 1:
      return text ? ns::Value(*text) : ns::Value();
    case 2: {
      // Empty or missing text gives nil without calling the parser.
      if (!text || text->empty()) return {};
      return std::make_shared<VAVIRULJSONParser>()->objectWithString(*text);
    }
    case 3: {
      // "[a,b]": the brackets go, the rest splits at ",". Text too short to hold the brackets
      // is no array.
      if (!text || ns::utf16::length(*text) < 2) return {};
      // Length and substring work in UTF-16 units, and the first and last characters are dropped
      // without a check that they are brackets. "[a,b]" gives ["a","b"], and "[]" gives [""].
      const std::string inner = ns::utf16::substring(*text, 1, ns::utf16::length(*text) - 2);
      ns::Array strings;
      size_t start = 0;
      while (true) {
        const size_t comma = inner.find(',', start);
        // Empty pieces are kept, so "[a,,b]" gives three strings.
        strings.emplace_back(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      return strings;
    }
    case 4:
      // Only the exact text "true" is true; "1" and "TRUE" are false.
      return text && *text == "true";
    case 5:
      return text ? leadingInt(*text) : 0;
    case 6:
      // Read as a double, rounded to float precision, then widened again, so "0.1" arrives as
      // 0.100000001490116….
      return static_cast<double>(static_cast<float>(text ? leadingDouble(*text) : 0));
    case 7:
      return text ? leadingDouble(*text) : 0.0;
    case 8: {
      if (!text) return {};
      auto found = nativeObjPool_.find(*text);
      if (found == nativeObjPool_.end()) return {};
      auto receiver = found->second->registerObj();
      // The receiver itself is passed, not its RezidarJSObject; an entry whose receiver has gone
      // gives nil.
      return receiver ? ns::Value(receiver) : ns::Value();
    }
    default:
      return {};
  }
}

std::string RezidarJSRunEnv::reply(int code, const ns::Value& result) {
  switch (code) {
    case 1:
      return describe(result);
    case 2: {
      if (result.isNil()) return "(null)";
      // A nil result answers "(null)", as does any value the writer cannot express.
      return std::make_shared<VAVIRULJSONWriter>()->stringWithFragment(result).value_or("(null)");
    }
    case 3: {
      const ns::Array* array = result.asArray();
      if (!array) return "(null)";
      std::string text;
      for (size_t i = 0; i < array->size(); ++i) {
        if (i) text += ",";
        text += describe((*array)[i]);
      }
      return text;
    }
    case 4:
      return result.boolValue() ? "true" : "false";
    case 5:
      return std::to_string(result.int32Value());
    case 6:
      // Rounded to float first: a result of 100000001 answers "100000000.000000" under code 6 but
      // "100000001.000000" under code 7.
      return formatted("%f", static_cast<double>(static_cast<float>(result.doubleValue())));
    case 7:
      return formatted("%f", result.doubleValue());
    default:
      return "(null)";
  }
}

void RezidarJSRunEnv::webViewDidStartLoad(ui::WebView& webView) {
  // Load events are relayed only while the outer delegate still exists; once it is gone they are
  // dropped.
  if (auto delegate = theDelegate_.lock()) delegate->webViewDidStartLoad(webView);
}

void RezidarJSRunEnv::webViewDidFinishLoad(ui::WebView& webView) {
  if (auto delegate = theDelegate_.lock()) delegate->webViewDidFinishLoad(webView);
}

void RezidarJSRunEnv::webViewDidFailLoadWithError(ui::WebView& webView, const ns::ErrorPtr& error) {
  if (auto delegate = theDelegate_.lock()) delegate->webViewDidFailLoadWithError(webView, error);
}
