// The call protocol end to end: script functions made by the SendCmd bootstrap, frame loads of
// "vuvezavarozaviv" URLs, the run environment's decoding and the reply written back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/device.h"
#include "platform/ui/web_view.h"
#include "src/sdk/pemo/bridge/rezidar_js_run_env.h"
#include "src/sdk/pemo/bridge/send_cmd_script.h"
#include "tests/support/main_loop.h"

namespace {

// A native object with one method per argument code, methods of two arguments, and a method that
// answers whatever the test put in nextResult (registered once per result code).
class ProbeNative : public ns::Object {
  NS_DECLARE_CLASS(ProbeNative)
 public:
  // The methods are added to the shared class only once, by a function-local static that runs on
  // the first construction; every later ProbeNative reuses them.
  ProbeNative() {
    static const bool registered = [] {
      for (const char* selector : {"string:", "dictionary:", "array:", "boolean:", "integer:", "float:", "double:",
                                   "object:", "pair:with:", "reply"}) {
        // Every listed selector shares one handler, which records the argument array and returns
        // nextResult, so a test sets the answer before a call and reads calls after it.
        staticClass().addMethod(selector, [](ns::Object& self, const ns::Array& arguments) {
          auto& probe = static_cast<ProbeNative&>(self);
          probe.calls.push_back(arguments);
          return probe.nextResult;
        });
      }
      // During its own call, nested evaluates script that calls probe.reply1, so the inner reply
      // is written to innerResult before this call returns outer. It needs webView set beforehand,
      // which the fixture does.
      staticClass().addMethod("nested", [](ns::Object& self, const ns::Array&) -> ns::Value {
        auto& probe = static_cast<ProbeNative&>(self);
        probe.webView->stringByEvaluatingJavaScriptFromString("innerResult = probe.reply1()");
        return "outer";
      });
      return true;
    }();
    (void)registered;
  }

  // Holds one entry per native invocation, in call order; lastCall clears it.
  std::vector<ns::Array> calls;
  // Every recording method returns this value as it stands, including the one bound to the reply
  // selector.
  ns::Value nextResult;
  // The probe does not own this view; the fixture points it at its own view.
  ui::WebView* webView = nullptr;
};

NS_DEFINE_CLASS(ProbeNative, ns::Object)

class CallProtocolTest : public qmtest::MainLoopTest {
 protected:
  CallProtocolTest() {
    env_ = RezidarJSRunEnv::initWithWebView(webView_, std::nullopt, {});
    webView_->stringByEvaluatingJavaScriptFromString(kRezidarSendCmdScript);
    probe_->webView = webView_.get();
    auto object = std::make_shared<RezidarJSObject>();
    // Binds the probe as the receiver that the script reaches under the name probe.
    EXPECT_TRUE(object->transformNativeObj(probe_, "probe"));
    // Each row maps a native selector to a script function name, a result code and one argument
    // code per selector argument. pair:with: is bound three times with different second codes. All
    // reply variants share the reply selector, so one native answer can be read back under each
    // result code. reply1 lists a single code 0, while the other reply rows list none.
    const struct {
      const char* selector;
      const char* name;
      int returnType;
      std::initializer_list<int> codes;
    } methods[] = {
        {"string:", "string", 9, {1}},        {"dictionary:", "dictionary", 9, {2}},
        {"array:", "array", 9, {3}},          {"boolean:", "boolean", 9, {4}},
        {"integer:", "integer", 9, {5}},      {"float:", "float", 9, {6}},
        {"double:", "double", 9, {7}},        {"object:", "object", 9, {8}},
        {"pair:with:", "pairString", 9, {1, 1}}, {"pair:with:", "pairInt", 9, {1, 5}},
        {"pair:with:", "pairBool", 9, {1, 4}},   {"reply", "reply1", 1, {0}},
        {"reply", "reply2", 2, {}},           {"reply", "reply3", 3, {}},
        {"reply", "reply4", 4, {}},           {"reply", "reply5", 5, {}},
        {"reply", "reply6", 6, {}},           {"reply", "reply7", 7, {}},
        {"reply", "reply9", 9, {}},           {"nested", "nested", 1, {}},
        {"notImplemented:", "lacking", 1, {1}},
    };
    // Every row is expected to register, lacking included, even though its selector was never
    // added to the probe; the gap shows only when the function is called.
    for (const auto& m : methods) EXPECT_TRUE(object->transformNativeMethod(m.selector, m.name, m.returnType, m.codes));
    EXPECT_TRUE(env_->registNativeObj(object));
  }

  // Returns the script's result as text, which is the form every reply assertion compares against.
  std::string eval(const std::string& script) { return webView_->stringByEvaluatingJavaScriptFromString(script); }
  // The arguments of the one call the script just made.
  ns::Array lastCall(const std::string& script) {
    // The list is cleared first so that the count check sees only the calls this script made.
    probe_->calls.clear();
    eval(script);
    EXPECT_EQ(probe_->calls.size(), 1u) << script;
    // On a wrong count the last recorded call is still returned, or an empty array when there is
    // none, so the caller's size assertion fails instead of indexing past the end.
    return probe_->calls.empty() ? ns::Array{} : probe_->calls.back();
  }

  std::shared_ptr<ui::WebView> webView_ = std::make_shared<ui::WebView>();
  std::shared_ptr<RezidarJSRunEnv> env_;
  // Every member initializer has run before the constructor body links this probe to the web view.
  std::shared_ptr<ProbeNative> probe_ = std::make_shared<ProbeNative>();
};

TEST_F(CallProtocolTest, ArgumentsAreMadeByTheirCodes) {
  // Argument text is converted by the parameter's code. Integer reads a leading number, so '42abc'
  // gives 42 and ' -7' gives -7, and a value past the 32-bit range clamps to INT32_MAX. Float and
  // double take a numeric prefix, so '1.5e1z' gives 15, but '0x10' gives 0. 'YES' reads as false.
  // Characters such as &, = and % survive the URL trip unchanged.
  const struct {
    const char* call;
    ns::Value received;
  } cases[] = {
      {"probe.string('a b&c=d%')", "a b&c=d%"},
      {"probe.string('\xE6\xA0\x87\xF0\x9F\x98\x80')", "\xE6\xA0\x87\xF0\x9F\x98\x80"},
      {"probe.dictionary('{\"a\":[1]}')", ns::Dictionary{{"a", ns::Array{int64_t{1}}}}},
      {"probe.dictionary('[1]')", ns::Array{int64_t{1}}},
      {"probe.dictionary('not json')", ns::Value()},
      {"probe.dictionary('')", ns::Value()},
      {"probe.array('[a,b]')", ns::Array{"a", "b"}},
      {"probe.array('[]')", ns::Array{""}},
      {"probe.array('x')", ns::Value()},
      {"probe.array('')", ns::Value()},
      {"probe.boolean('true')", true},
      {"probe.boolean('YES')", false},
      {"probe.integer('42abc')", int64_t{42}},
      {"probe.integer(' -7')", int64_t{-7}},
      {"probe.integer('99999999999')", int64_t{INT32_MAX}},
      {"probe.integer('x')", int64_t{0}},
      {"probe.float('1.5e1z')", 15.0},
      {"probe.double('0x10')", 0.0},
      {"probe.double('2.25')", 2.25},
      {"probe.object('probe')", ns::Value(std::static_pointer_cast<ns::Object>(probe_))},
      {"probe.object('nobody')", ns::Value()},
  };
  // For dictionary, text that is not JSON or is empty gives nil, and a top-level JSON array is
  // also accepted. For array, '[a,b]' gives two unquoted strings and '[]' gives one empty string.
  // For object, the value is looked up by registered name, and an unknown name gives nil.
  for (const auto& c : cases) {
    const ns::Array arguments = lastCall(c.call);
    ASSERT_EQ(arguments.size(), 1u) << c.call;
    EXPECT_EQ(arguments[0], c.received) << c.call << " gave " << arguments[0].description();
  }
}

TEST_F(CallProtocolTest, AMissingArgumentIsNilZeroOrNoAndIsNotSent) {
  // A two-argument function called with one argument still reaches the native with two arguments.
  // The absent second one reads as nil for a string code, 0 for an integer code and false for a
  // boolean code.
  const struct {
    const char* call;
    ns::Value second;
  } cases[] = {
      {"probe.pairString('x')", ns::Value()},
      {"probe.pairInt('x')", int64_t{0}},
      {"probe.pairBool('x')", false},
  };
  for (const auto& c : cases) {
    const ns::Array arguments = lastCall(c.call);
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0], ns::Value("x"));
    EXPECT_EQ(arguments[1], c.second) << c.call;
  }
  // The logged URL of the last call shows that the missing argument was not put in the query: only
  // p0 appears, and each pair is followed by &.
  EXPECT_EQ(webView_->consoleMessages().back(), "[API]vuvezavarozaviv://probe/pairBool?p0=x&");
  // Three script arguments against two registered codes produce p0=a and p1=b, and c is dropped.
  lastCall("probe.pairString('a', 'b', 'c')");
  EXPECT_EQ(webView_->consoleMessages().back(), "[API]vuvezavarozaviv://probe/pairString?p0=a&p1=b&")
      << "no more than argNum arguments travel";
}

TEST_F(CallProtocolTest, RepliesAreWrittenByResultCode) {
  // The native's value is written back by result code. Code 1 passes text through unchanged,
  // including quotes, a backslash, a newline and the trailing multi-byte sequence, turns 5 into
  // "5" and turns nil into (null). Code 2 writes JSON, code 3 joins array elements with commas,
  // code 4 gives false for nil, and codes 6 and 7 print six decimals, so 1.1 becomes 1.100000.
  const struct {
    const char* call;
    ns::Value result;
    const char* script;  // what the script receives, as text
  } cases[] = {
      {"probe.reply1()", "it's\nfine \\ \"q\" \xE2\x80\xA8", "it's\nfine \\ \"q\" \xE2\x80\xA8"},
      {"probe.reply1()", int64_t{5}, "5"},
      {"probe.reply1()", ns::Value(), "(null)"},
      {"probe.reply2()", ns::Dictionary{{"a", ns::Array{int64_t{1}}}}, "{\"a\":[1]}"},
      {"probe.reply2()", ns::Value(), "(null)"},
      {"probe.reply3()", ns::Array{"a", int64_t{1}}, "a,1"},
      {"probe.reply3()", "not an array", "(null)"},
      {"probe.reply4()", true, "true"},
      {"probe.reply4()", ns::Value(), "false"},
      {"probe.reply5()", int64_t{-12}, "-12"},
      {"probe.reply6()", 1.1, "1.100000"},
      {"probe.reply7()", 2.25, "2.250000"},
      {"probe.reply9()", "ignored", "(null)"},
  };
  for (const auto& c : cases) {
    probe_->nextResult = c.result;
    EXPECT_EQ(eval(c.call), c.script) << c.call;
  }
  probe_->nextResult = "";
  EXPECT_EQ(eval("probe.reply1() === null"), "true") << "an empty reply reads as null";
  // Code 9 yields the text (null) whatever the native returned, and it is a string in the script,
  // unlike the empty code-1 reply just above.
  EXPECT_EQ(eval("typeof probe.reply9()"), "string");
}

TEST_F(CallProtocolTest, UnknownObjectsFunctionsAndMethodsGiveNullAndCallNothing) {
  // Calling SendCmd directly with an object or function name that was never registered returns
  // null.
  EXPECT_EQ(eval("SendCmd._sendMessageToObjectC('ghost', 'reply1', '') === null"), "true");
  EXPECT_EQ(eval("SendCmd._sendMessageToObjectC('probe', 'missing', '') === null"), "true");
  EXPECT_EQ(eval("probe.lacking('a') === null"), "true");
  // None of the three null results, lacking included, reached the probe's handler.
  EXPECT_TRUE(probe_->calls.empty());

  // After removal, the script function probe.reply1 still exists but finds no native, so it yields
  // null instead of the new nextResult.
  env_->removeRegistObjForKey("probe");
  probe_->nextResult = "gone";
  EXPECT_EQ(eval("probe.reply1() === null"), "true") << "the script function stays, the native does not";
}

TEST_F(CallProtocolTest, ANativeMayEvaluateScriptDuringItsCall) {
  // The inner reply1 call, made while nested is still running, must complete and assign
  // innerResult before the outer reply "outer" is written.
  probe_->nextResult = "inner";
  EXPECT_EQ(eval("probe.nested()"), "outer");
  EXPECT_EQ(eval("innerResult"), "inner");
}

TEST_F(CallProtocolTest, RegistrationChecksCodesAndNamesNestedObjects) {
  RezidarJSObject object;
  // A code list needs one entry per argument of the selector, two for openNativeWebView:title:, so
  // the single-code list that follows is refused.
  EXPECT_TRUE(object.transformNativeMethod("openNativeWebView:title:", "openNativeWebView", 4, {1, 1}));
  EXPECT_FALSE(object.transformNativeMethod("openNativeWebView:title:", "openNativeWebView", 4, {1}));
  EXPECT_FALSE(object.transformNativeMethod("", "x", 1, {}));
  EXPECT_FALSE(object.transformNativeMethod("reply", "", 1, {}));
  // Only the first, accepted description is kept, and it counts two arguments.
  EXPECT_EQ(object.methodList().size(), 1u);
  EXPECT_EQ(object.methodList()[0]->funcArgumentNumber(), 2u);
  EXPECT_FALSE(object.transformNativeObj(nullptr, "x"));
  EXPECT_FALSE(env_->registNativeObj(std::make_shared<RezidarJSObject>())) << "no receiver, no name";

  // A dotted name makes the function reachable as a nested script path, here sdk.tools.reply.
  auto nested = std::make_shared<RezidarJSObject>();
  nested->transformNativeObj(probe_, "sdk.tools");
  nested->transformNativeMethod("reply", "reply", 1, {0});
  ASSERT_TRUE(env_->registNativeObj(nested));
  probe_->nextResult = "deep";
  EXPECT_EQ(eval("sdk.tools.reply()"), "deep");

  // A receiver that has gone answers as a missing method.
  auto transient = std::make_shared<ProbeNative>();
  auto gone = std::make_shared<RezidarJSObject>();
  gone->transformNativeObj(transient, "transient");
  gone->transformNativeMethod("reply", "reply", 1, {0});
  ASSERT_TRUE(env_->registNativeObj(gone));
  // Once the test drops its pointer the call returns null, so the registration does not keep the
  // native alive.
  transient.reset();
  EXPECT_EQ(eval("transient.reply() === null"), "true");
}

TEST_F(CallProtocolTest, OtherLoadsAreTheOuterDelegatesAndQueriesSplitAsTheProtocolSays) {
  // Only values are kept, in order. p1=b=c keeps b, a pair with no = is skipped, the empty pair
  // between && is skipped, and p2= gives an empty string.
  EXPECT_EQ(RezidarJSRunEnv::parseQueryParams(std::string("p0=a&p1=b=c&novalue&&p2=&")),
            (std::vector<std::string>{"a", "b", ""}));
  EXPECT_TRUE(RezidarJSRunEnv::parseQueryParams(std::nullopt).empty());

  class Outer : public ui::WebViewDelegate {
   public:
    bool webViewShouldStartLoadWithRequest(ui::WebView&, const ns::URLRequest& request,
                                           ui::WebViewNavigationType) override {
      // Records every load it is asked about and refuses each one.
      asked.push_back(request.url().absoluteString());
      return false;
    }
    void webViewDidFinishLoad(ui::WebView&) override { finished = true; }
    std::vector<std::string> asked;
    bool finished = false;
  };
  auto outer = std::make_shared<Outer>();
  auto webView = std::make_shared<ui::WebView>();
  auto env = RezidarJSRunEnv::initWithWebView(webView, std::nullopt, outer);
  // An ordinary http iframe load is not a protocol call, so the decision is passed to the outer
  // delegate.
  webView->stringByEvaluatingJavaScriptFromString(
      "var f = document.createElement('iframe'); f.src = 'http://example.invalid/'; document.body.appendChild(f);");
  EXPECT_EQ(outer->asked, std::vector<std::string>{"http://example.invalid/"});
  // A null web view yields no environment.
  EXPECT_EQ(RezidarJSRunEnv::initWithWebView(nullptr, std::nullopt, outer), nullptr);
}

TEST_F(CallProtocolTest, OnSystemVersionFourTheEmptyDocumentLoadsFirst) {
  // With a system version of 4.3, the environment starts a load as soon as it is made, and the
  // finish reaches Outer after one main-loop turn.
  ui::Device::currentDevice()->setSystemVersion("4.3");
  class Outer : public ui::WebViewDelegate {
   public:
    void webViewDidFinishLoad(ui::WebView&) override { ++finished; }
    int finished = 0;
  };
  auto outer = std::make_shared<Outer>();
  auto webView = std::make_shared<ui::WebView>();
  auto env = RezidarJSRunEnv::initWithWebView(webView, std::nullopt, outer);
  EXPECT_TRUE(webView->isLoading());
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(outer->finished, 1) << "the finish reaches the outer delegate through the run environment";
  // The device is restored, and with the default version the second environment starts no load.
  ui::Device::resetForTesting();

  auto webView7 = std::make_shared<ui::WebView>();
  auto env7 = RezidarJSRunEnv::initWithWebView(webView7, std::nullopt, outer);
  EXPECT_FALSE(webView7->isLoading());
}

}  // namespace
