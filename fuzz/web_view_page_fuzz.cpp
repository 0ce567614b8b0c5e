// Pages from the network shown in a web view: the markup (its title and text), and what the
// page's script hands to the native side (console.log, alert, document.domain, local storage,
// frames asking to load, with texts and with values that are no texts). The input is records: an
// operation byte, then a text up to the next NUL. The script is built from fixed statements whose
// texts are escaped literals, so it always ends; raw markup has its script tags defused for the
// same reason. Nothing may crash.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"
#include "platform/ui/web_view.h"

namespace {

// Every character but letters and digits as an escape: the text cannot end the literal.
std::string literal(std::string_view text) {
  std::string out = "'";
  for (const unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    }
  }
  return out + "'";
}

// Markup as sent, but no element of it can become a script.
std::string defused(std::string_view markup) {
  std::string out(markup);
  for (size_t i = 0; i + 6 <= out.size(); ++i) {
    std::string word = out.substr(i, 6);
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word == "script") out[i] = '_';
  }
  return out;
}

// A value of some kind for a native hook: the text, or one that is no text.
std::string argument(uint8_t op, const std::string& text) {
  switch ((op >> 4) % 6) {
    case 0: return text;
    case 1: return "undefined";
    case 2: return "null";
    case 3: return "({toString: function () { throw " + text + "; }})";
    case 4: return "[" + text + ", 1.5, {}]";
    default: return "12345678901234567890";
  }
}

std::string statement(uint8_t op, const std::string& text) {
  const std::string value = argument(op, text);
  switch (op % 14) {
    case 0: return "console.log(" + value + ");";
    case 1: return "alert(" + value + ");";
    case 2: return "document.domain = " + value + ";";
    case 3: return "localStorage.setItem(" + value + ", " + text + ");";
    case 4: return "last = localStorage.getItem(" + value + "); console.log(last);";
    case 5: return "localStorage.removeItem(" + value + ");";
    case 6: return "localStorage.clear();";
    case 7:
      return "frame = document.createElement('iframe'); frame.onload = function () { alert(" + text +
             "); }; document.body.appendChild(frame); frame.src = " + value + ";";
    case 8: return "frame.src = " + value + ";";
    case 9: return "frame.parentNode && frame.parentNode.removeChild(frame);";
    case 10: return "document.title = " + value + ";";
    case 11: return "frame.setAttribute(" + value + ", " + text + "); console.log(frame.getAttribute(" + text + "));";
    case 12: return "alert(); console.log(); localStorage.setItem(); localStorage.getItem();";
    default: return "document.body.appendChild(document.createElement(" + value + "));";
  }
}

class Delegate : public ui::WebViewDelegate {
 public:
  bool webViewShouldStartLoadWithRequest(ui::WebView& view, const ns::URLRequest& request,
                                         ui::WebViewNavigationType type) override {
    // Kits read the page while a frame asks (asking a page load would only start a blank page).
    if (type == ui::WebViewNavigationType::Other)
      (void)view.stringByEvaluatingJavaScriptFromString("document.title + localStorage.getItem('k')");
    // A refusal is as likely as a load.
    return request.url().absoluteString().size() % 2 == 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto delegate = std::make_shared<Delegate>();
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto view = std::make_shared<ui::WebView>();
  view->setDelegate(delegate);
  view->setMemoryLimit(size_t{8} << 20);
  const auto base = ns::URL::URLWithString("http://pages.example.com/a/page.html");
  if (data[0] & 1) {
    view->loadHTMLString(defused(input), base);
  } else {
    std::string title, script = "var frame = document.createElement('iframe'), last;\n";
    for (size_t at = 0; at < input.size();) {
      const uint8_t op = static_cast<uint8_t>(input[at++]);
      const size_t end = std::min(input.find('\0', at), input.size());
      const std::string_view text = input.substr(at, end - at);
      if (op == 0xff) title = defused(text);
      script += "try { " + statement(op, literal(text)) + " } catch (e) {}\n";
      at = end + 1;
    }
    view->loadHTMLString("<html><head><title>" + title + "</title></head><body><script>" + script +
                             "</script></body></html>",
                         data[0] & 2 ? base : std::nullopt);
  }
  (void)view->stringByEvaluatingJavaScriptFromString("document.title");
  ns::RunLoop::main().runOnce();
  view->stopLoading();
  ns::RunLoop::resetMainForTesting();
  ui::WebView::resetLocalStorageForTesting();
  return 0;
}
