// Feeds arbitrary bytes through the Pemo kit's bridge: as a value written into a script command
// (it must reach the script as the same text, bad UTF-8 replaced), and as the address of a frame
// the script loads (a call URL decoded by the run environment: object, function, query, percent
// escapes and every argument code), with one native per code registered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/utf16.h"
#include "platform/ui/web_view.h"
#include "src/sdk/pemo/bridge/rezidar_js_run_env.h"
#include "src/sdk/pemo/bridge/script_text.h"
#include "src/sdk/pemo/bridge/send_cmd_script.h"

namespace {

class Echo : public ns::Object {
  NS_DECLARE_CLASS(Echo)
};
NS_DEFINE_CLASS(Echo, ns::Object)

struct Page {
  Page() {
    for (const char* selector : {"a:", "b:c:", "d:e:f:g:"}) {
      Echo::staticClass().addMethod(selector, [](ns::Object&, const ns::Array& arguments) -> ns::Value {
        return ns::Array(arguments);
      });
    }
    env = RezidarJSRunEnv::initWithWebView(webView, std::nullopt, {});
    webView->stringByEvaluatingJavaScriptFromString(kRezidarSendCmdScript);
    auto object = std::make_shared<RezidarJSObject>();
    object->transformNativeObj(echo, "echo");
    int code = 1;
    for (int result = 1; result <= 9; ++result) {
      object->transformNativeMethod("a:", "a" + std::to_string(result), result, {code++ % 8 + 1});
      object->transformNativeMethod("b:c:", "b" + std::to_string(result), result, {code++ % 8 + 1, code++ % 8 + 1});
      object->transformNativeMethod("d:e:f:g:", "d" + std::to_string(result), result, {2, 3, 6, 8});
    }
    env->registNativeObj(object);
  }
  std::shared_ptr<ui::WebView> webView = std::make_shared<ui::WebView>();
  std::shared_ptr<Echo> echo = std::make_shared<Echo>();
  std::shared_ptr<RezidarJSRunEnv> env;
};

// What a text becomes on its way into the script: bad UTF-8 as U+FFFD.
std::string sanitized(std::string_view text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) ns::utf16::appendUtf8(out, ns::utf16::decodeOne(text, pos));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Page page;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string literal = pemo_script::literal(text);
  const std::string echoed = page.webView->stringByEvaluatingJavaScriptFromString("'" + literal + "'");
  if (echoed != sanitized(text)) std::abort();

  page.webView->stringByEvaluatingJavaScriptFromString(
      "var f = document.createElement('iframe'); f.src = 'vuvezavarozaviv://echo/' + '" + literal +
      "'; document.body.appendChild(f); document.body.removeChild(f); SendCmd._RETURN_VALUE = undefined;");
  return 0;
}
