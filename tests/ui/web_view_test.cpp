/*
 * Exercises ui::WebView through its delegate and its script evaluator: script results as text,
 * page commits and load events, cancellation and delegate re-entry, file, data and fetched loads,
 * iframe navigation questions, engine limits, per-host localStorage and the text the view draws.
 * Recorder logs each delegate call as a string and can run callbacks set by a test during a call,
 * which lets tests re-enter the view in the middle of a load. The fixture derives from
 * qmtest::MainLoopTest and turns ns::RunLoop::main() to deliver the finish and onload steps the
 * view defers; a loopback server serves the loads over HTTP.
 */
#include "platform/ui/web_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/recording_context.h"
#include "platform/ui/snapshot.h"
#include "tests/support/loopback_server.h"
#include "tests/support/main_loop.h"

namespace {

// Records what the web view asks and tells; answers by a rule the test sets.
class Recorder : public ui::WebViewDelegate {
 public:
  bool webViewShouldStartLoadWithRequest(ui::WebView& webView, const ns::URLRequest& request,
                                         ui::WebViewNavigationType type) override {
    // Logs the URL and the navigation type cast to an integer; every load in this file logs the
    // same type.
    events.push_back("should " + request.url().absoluteString() + " type=" + std::to_string(static_cast<int>(type)));
    // onRequest runs while the view is still waiting for an answer, so a callback that evaluates
    // script or loads a page re-enters the view.
    if (onRequest) onRequest(webView, request.url().absoluteString());
    return allow;
  }
  void webViewDidStartLoad(ui::WebView&) override { events.push_back("start"); }
  void webViewDidFinishLoad(ui::WebView&) override { events.push_back("finish"); }
  void webViewDidFailLoadWithError(ui::WebView& webView, const ns::ErrorPtr& error) override {
    // The code is logged as a bare number; the tests read -999 as a cancelled load.
    events.push_back("fail " + std::to_string(error->code()));
    if (onFail) onFail(webView);
  }

  // The answer to every navigation question; tests set it to false to refuse loads.
  bool allow = true;
  std::function<void(ui::WebView&, const std::string&)> onRequest;
  std::function<void(ui::WebView&)> onFail;
  std::vector<std::string> events;
};

class WebViewTest : public qmtest::MainLoopTest {
 protected:
  // The delegate is set before any test body runs, so every load is recorded from the first one.
  WebViewTest() { webView_->setDelegate(recorder_); }
  std::string eval(const std::string& script) { return webView_->stringByEvaluatingJavaScriptFromString(script); }

  std::shared_ptr<ui::WebView> webView_ = std::make_shared<ui::WebView>();
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
};

// Each script's result must come back as text; values with no text form (undefined, null, objects)
// and any thrown error give an empty string.
TEST_F(WebViewTest, EvaluationAnswersTextAndNothingForWhatIsNoText) {
  const struct {
    const char* script;
    const char* text;
  } cases[] = {
      {"1+1", "2"},
      {"'a'", "a"},
      {"0.5", "0.5"},
      {"true", "true"},
      {"undefined", ""},
      {"null", ""},
      {"({a: 1})", ""},
      {"1 +", ""},                            // syntax error
      {"throw new Error('x')", ""},           // script error
      {"nosuchname.member", ""},              // reference error
      {"'\\ud83d\\ude00'", "\xF0\x9F\x98\x80"},  // a pair written as escapes comes out as one character
      {"'\xF0\x9F\x98\x80'.length", "2"},                // UTF-16 units, as the platform counts
      {"'\xF0\x9F\x98\x80'", "\xF0\x9F\x98\x80"},
      {"'caf\xC3\xA9'", "caf\xC3\xA9"},
      {"'\\ud83d'", "\xEF\xBF\xBD"},          // a lone surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.script), c.text) << c.script;
}

TEST_F(WebViewTest, GlobalsPersistWithinAPageAndTheDocumentIsThere) {
  // Globals declared by one evaluation stay visible to later ones while the page stays the same.
  eval("var counter = 1; function bump() { return ++counter; }");
  EXPECT_EQ(eval("bump()"), "2");
  // evaluatedScripts() keeps every string passed in, in order.
  EXPECT_EQ(webView_->evaluatedScripts(),
            (std::vector<std::string>{"var counter = 1; function bump() { return ++counter; }", "bump()"}));
  EXPECT_EQ(eval("window.counter"), "2");
  EXPECT_EQ(eval("typeof document.createElement"), "function");
  EXPECT_EQ(eval("document.title"), "");
  eval("document.title = 'T'");
  EXPECT_EQ(eval("document.title"), "T");
  // alert text and console.log lines are captured, and console.log joins its arguments with a
  // space.
  eval("alert('hi'); console.log('a', 1)");
  EXPECT_EQ(webView_->alerts(), std::vector<std::string>{"hi"});
  EXPECT_EQ(webView_->consoleMessages(), std::vector<std::string>{"a 1"});
  // 2000 messages exceed kMaximumRecordedMessages; the list stops at that size, and its last entry
  // is the newest, 1999.
  eval("for (var i = 0; i < 2000; i++) console.log(i)");
  EXPECT_EQ(webView_->consoleMessages().size(), ui::WebView::kMaximumRecordedMessages);
  EXPECT_EQ(webView_->consoleMessages().back(), "1999");
}

TEST_F(WebViewTest, HTMLCommitsAtOnceAndFinishesOnTheNextTurn) {
  eval("var old = 1;");
  // With no base URL the page is asked for as about:blank; the approval, the start event and the
  // new script context all happen before loadHTMLString returns.
  webView_->loadHTMLString("<html><head><title>Hello</title></head><body></body></html>", std::nullopt);
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"should about:blank type=5", "start"}));
  EXPECT_TRUE(webView_->isLoading());
  EXPECT_EQ(eval("typeof old"), "undefined") << "the new page is a fresh world";
  EXPECT_EQ(eval("document.title"), "Hello");
  eval("var fresh = 2;");

  // Only finish waits for the run-loop turn, so globals set before the turn belong to the
  // committed page and survive it.
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(recorder_->events.back(), "finish");
  EXPECT_FALSE(webView_->isLoading());
  EXPECT_EQ(eval("fresh"), "2");
}

TEST_F(WebViewTest, ARefusedLoadKeepsThePageAndAReplacedLoadFailsAsCancelled) {
  eval("var kept = 1;");
  // A refused load changes nothing: the old globals remain and no load is in progress.
  recorder_->allow = false;
  webView_->loadHTMLString("<p>", std::nullopt);
  EXPECT_EQ(eval("kept"), "1");
  EXPECT_FALSE(webView_->isLoading());

  recorder_->allow = true;
  recorder_->events.clear();
  // Two loads in a row: the second cancels the first, which fails with -999 before the second
  // starts, and a single finish follows the turn.
  webView_->loadHTMLString("<p>", ns::URL::URLWithString("http://a.example/"));
  webView_->loadHTMLString("<p>", ns::URL::URLWithString("http://b.example/"));
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(recorder_->events,
            (std::vector<std::string>{"should http://a.example/ type=5", "start", "should http://b.example/ type=5",
                                      "fail -999", "start", "finish"}));
  EXPECT_EQ(webView_->pageURL().absoluteString(), "http://b.example/");
  // Two entries after three calls, one of which was refused.
  EXPECT_EQ(webView_->loadedRequests().size(), 2u);
  EXPECT_EQ(webView_->pageSource(), "<p>");
}

TEST_F(WebViewTest, StoppingALoadFailsItAsCancelledOnceAndAStoppedViewStaysQuiet) {
  qmtest::LoopbackServer server;
  server.reply("GET", "/slow.html", qmtest::LoopbackReply::text("<title>Slow</title>"));
  // The page comes from the loopback server and stays pending, so stopLoading has a load to
  // cancel.
  webView_->loadRequest(ns::URLRequest(*ns::URL::URLWithString(server.url("/slow.html"))));
  webView_->stopLoading();
  // The second stop finds nothing running and reports nothing; the turn brings no late finish, so
  // the log still holds three events.
  webView_->stopLoading();
  EXPECT_EQ(recorder_->events,
            (std::vector<std::string>{"should " + server.url("/slow.html") + " type=5", "start", "fail -999"}));
  EXPECT_FALSE(webView_->isLoading());
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(recorder_->events.size(), 3u);

  // A delegate that starts a load while it hears of the cancel keeps that load; the one that
  // cancelled goes no further.
  recorder_->events.clear();
  webView_->loadHTMLString("<p>1</p>", ns::URL::URLWithString("http://one.example/"));
  // Installed after load one starts, so it fires when load two cancels load one, and it starts
  // load three from inside that failure.
  recorder_->onFail = [](ui::WebView& webView) {
    webView.loadHTMLString("<p>3</p>", ns::URL::URLWithString("http://three.example/"));
  };
  webView_->loadHTMLString("<p>2</p>", ns::URL::URLWithString("http://two.example/"));
  recorder_->onFail = nullptr;
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(webView_->pageURL().absoluteString(), "http://three.example/");
  // Load two is asked about and approved but never starts: the load begun during the cancel notice
  // replaces it.
  EXPECT_EQ(recorder_->events,
            (std::vector<std::string>{"should http://one.example/ type=5", "start", "should http://two.example/ type=5",
                                      "fail -999", "should http://three.example/ type=5", "start", "finish"}));
}

TEST_F(WebViewTest, FilesAndDataLoadAsPagesWhoseInlineScriptsRun) {
  // The page is written to a real file so that loadRequest goes through a file URL.
  const std::string path = ::testing::TempDir() + "web_view_page.html";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Mixes an upper-case SCRIPT tag, a script with both a src and an inline body, a throwing
    // script and a later script, so the checks below can tell which ones ran.
    const std::string page =
        "<html><head><title>Local</title><SCRIPT>var ran = (ran || 0) + 1; document.title += '!';</SCRIPT>"
        "<script src=\"x.js\">var external = 1;</script></head>"
        "<body><script type=\"text/javascript\">throw new Error('x')</script><script>var after = 2;</script></body></html>";
    std::fwrite(page.data(), 1, page.size(), file);
    std::fclose(file);
  }
  const ns::URL fileURL = ns::URL::fileURLWithPath(path);
  webView_->loadRequest(ns::URLRequest(fileURL));
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"should " + fileURL.absoluteString() + " type=5", "start"}));
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(recorder_->events.back(), "finish");
  // 'Local!' and ran == 1 show that the first script ran exactly once, after the title was set.
  EXPECT_EQ(eval("document.title"), "Local!");
  EXPECT_EQ(eval("ran"), "1");
  EXPECT_EQ(eval("typeof external"), "undefined") << "scripts with a src are not fetched";
  EXPECT_EQ(eval("after"), "2") << "a failing script stops only itself";

  recorder_->events.clear();
  // A file that does not exist fails with -1100 after the turn, and the page already shown is
  // kept.
  webView_->loadRequest(ns::URLRequest(ns::URL::fileURLWithPath(path + ".missing")));
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(recorder_->events.back(), "fail -1100");
  EXPECT_EQ(eval("document.title"), "Local!") << "the page stays";

  recorder_->events.clear();
  const std::string html = "<title>Data</title><script>var fromData = true;</script>";
  // loadData commits at once, like loadHTMLString: its script has run and the base URL has become
  // the page URL before the turn; only finish waits.
  webView_->loadData(ns::Data(html.begin(), html.end()), "text/html", "utf-8",
                     ns::URL::URLWithString("http://static.example/?x=1"));
  EXPECT_EQ(eval("fromData"), "true");
  EXPECT_EQ(webView_->pageURL().absoluteString(), "http://static.example/?x=1");
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(recorder_->events,
            (std::vector<std::string>{"should http://static.example/?x=1 type=5", "start", "finish"}));
  std::remove(path.c_str());
}

TEST_F(WebViewTest, AFetchedPageIsCommittedWhenItArrives) {
  qmtest::LoopbackServer server;
  server.reply("GET", "/help.html", qmtest::LoopbackReply::text("<html><title>Help</title><p>x</p></html>"));
  eval("var before = 1;");
  webView_->loadRequest(ns::URLRequest(*ns::URL::URLWithString(server.url("/help.html"))));
  EXPECT_EQ(eval("before"), "1") << "the old page stays until the new one arrives";
  // pumpUntil turns the run loop until loading ends; if it reports false, the remaining checks are
  // skipped.
  ASSERT_TRUE(pumpUntil([&] { return !webView_->isLoading(); }));
  EXPECT_EQ(recorder_->events.back(), "finish");
  EXPECT_EQ(eval("document.title"), "Help");
  // The page's arrival replaced the script context, so globals from the old page are gone.
  EXPECT_EQ(eval("typeof before"), "undefined");
  EXPECT_EQ(webView_->pageURL().absoluteString(), server.url("/help.html"));
}

TEST_F(WebViewTest, AFrameAsksTheDelegateBeforeAppendChildReturns) {
  // The delegate runs while appendChild is still in progress, so the reply it writes is visible to
  // the final expression of the same evaluation.
  recorder_->onRequest = [](ui::WebView& webView, const std::string& url) {
    // The delegate evaluates in the page while the script that appended the frame waits.
    webView.stringByEvaluatingJavaScriptFromString("reply = 'answer to " + url + "'");
  };
  eval("var reply = null;");
  EXPECT_EQ(eval("var f = document.createElement('iframe');"
                 "f.style.display = 'none';"
                 "f.onload = function () { this.parentNode.removeChild(this); loaded = true; };"
                 "f.src = 'x-call://obj/fn?p0=1&';"
                 "document.body.appendChild(f);"
                 "reply"),
            "answer to x-call://obj/fn?p0=1&");
  EXPECT_EQ(recorder_->events, std::vector<std::string>{"should x-call://obj/fn?p0=1& type=5"});
  EXPECT_EQ(eval("document.body.childNodes.length"), "1") << "onload comes on the next turn";

  // The turn fires onload, whose handler sets loaded and removes the frame.
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(eval("loaded"), "true");
  EXPECT_EQ(eval("document.body.childNodes.length"), "0");
}

TEST_F(WebViewTest, OnlyFramesInTheDocumentLoadAndRefusedOnesNeverFireOnload) {
  eval("var detached = document.createElement('iframe'); detached.src = 'a://1';");
  EXPECT_TRUE(recorder_->events.empty()) << "a frame outside the document loads nothing";

  // Appending the holder brings the detached frame into the document, and only then is its src
  // asked about.
  eval("var holder = document.createElement('div'); holder.appendChild(detached);"
       "document.body.appendChild(holder);");
  EXPECT_EQ(recorder_->events, std::vector<std::string>{"should a://1 type=5"}) << "attaching its parent loads it";

  recorder_->allow = false;
  // A frame given a src after it is attached is asked about; since the answer is no, onload must
  // not fire even after the turn. fired is declared last, so only a deferred onload could leave it
  // true.
  eval("var refused = document.createElement('iframe'); refused.onload = function () { fired = true; };"
       "document.body.appendChild(refused); refused.setAttribute('src', 'b://2'); var fired = false;");
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(eval("fired"), "false");
  EXPECT_EQ(recorder_->events.back(), "should b://2 type=5");
  // removeChild of a node that is not a child throws rather than doing nothing.
  EXPECT_EQ(eval("try { document.body.removeChild(document.createElement('p')); 'no' } catch (e) { 'thrown' }"),
            "thrown");
}

TEST_F(WebViewTest, AnExhaustedEngineAnswersNothingAndTheViewGoesOn) {
  // 4 << 20 is 4 MiB, small enough that repeated string doubling soon reaches it.
  webView_->setMemoryLimit(4 << 20);
  webView_->loadHTMLString("", std::nullopt);
  EXPECT_EQ(eval("var s = 'x'; while (true) s = s + s; s"), "") << "memory";
  EXPECT_EQ(eval("function deep() { return [1].map(deep); } deep()"), "") << "native recursion";
  // new Array(5000).join('[') is 4999 open brackets, nesting deeper than the parser accepts.
  EXPECT_EQ(eval("JSON.parse(new Array(5000).join('[') )"), "") << "parser nesting";
  // After each failure the engine still evaluates normally.
  EXPECT_EQ(eval("1+1"), "2");

  // Script that makes the delegate evaluate script that makes it again, without end.
  recorder_->onRequest = [](ui::WebView& webView, const std::string&) {
    webView.stringByEvaluatingJavaScriptFromString("again()");
  };
  recorder_->events.clear();
  // Each again() appends a frame, and the frame's question makes the delegate call again(); the
  // chain stops at kMaximumEvaluationDepth with one logged question per level, and the outer
  // script still ends with 'done'.
  eval("function again() { var f = document.createElement('iframe'); f.src = 'r://x'; document.body.appendChild(f); }");
  EXPECT_EQ(eval("again(); 'done'"), "done");
  EXPECT_EQ(recorder_->events.size(), static_cast<size_t>(ui::WebView::kMaximumEvaluationDepth));
}

TEST_F(WebViewTest, ADelegateMayReleaseTheViewDuringAFrameQuestion) {
  // The weak pointer shows whether the view is really freed once both owners let go.
  std::weak_ptr<ui::WebView> weak = webView_;
  // The delegate drops the fixture's pointer while the view is asking about a frame; view keeps it
  // alive until the evaluation returns 7.
  recorder_->onRequest = [this](ui::WebView&, const std::string&) { webView_.reset(); };
  auto view = weak.lock();
  EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString(
                "var f = document.createElement('iframe'); f.src = 'z://1'; document.body.appendChild(f); 7"),
            "7");
  view.reset();
  EXPECT_TRUE(weak.expired());
  ns::RunLoop::main().runOnce();  // the frame's pending load finds no view
}

TEST_F(WebViewTest, LocalStorageIsKeptPerHostAndTheDomainOnlyWidensToAParent) {
  // localStorage is shared by every web view and outlives the page, so the test clears it at the
  // start and again at the end.
  ui::WebView::resetLocalStorageForTesting();
  webView_->loadHTMLString("", ns::URL::URLWithString("http://a.static.example/page"));
  EXPECT_EQ(eval("document.domain"), "a.static.example");
  EXPECT_EQ(eval("localStorage.getItem('k') === null"), "true");
  // setItem stores text and removeItem drops a key; localStorageItem reads the shared store by
  // host directly.
  eval("localStorage.setItem('k', '\\u4f60 v'); localStorage.setItem('gone', 1); localStorage.removeItem('gone')");
  EXPECT_EQ(eval("window.localStorage.getItem('k')"), "\u4f60 v");
  EXPECT_EQ(ui::WebView::localStorageItem("a.static.example", "k"), "\u4f60 v");
  EXPECT_EQ(ui::WebView::localStorageItem("a.static.example", "gone"), std::nullopt);

  // A parent domain may be taken; another site, a bare top-level name or a longer name may not.
  for (const char* refused : {"other.example", "example", "b.a.static.example", "tatic.example"}) {
    EXPECT_EQ(eval(std::string("try { document.domain = '") + refused + "'; 'set' } catch (e) { 'refused' }"), "refused")
        << refused;
  }
  // Widening document.domain to the parent does not move the storage, which stays keyed by the
  // original host.
  eval("document.domain = 'static.example'");
  EXPECT_EQ(eval("document.domain"), "static.example");
  EXPECT_EQ(ui::WebView::localStorageItem("static.example", "k"), std::nullopt) << "storage stays with the host";

  // Another view's page of the same host sees the item; another host does not; a page without a
  // host has no storage.
  auto other = std::make_shared<ui::WebView>();
  // The scheme differs but the host matches, so the stored item is visible.
  other->loadHTMLString("", ns::URL::URLWithString("https://a.static.example/"));
  EXPECT_EQ(other->stringByEvaluatingJavaScriptFromString("localStorage.getItem('k')"), "\u4f60 v");
  other->loadHTMLString("", ns::URL::URLWithString("http://b.static.example/"));
  EXPECT_EQ(other->stringByEvaluatingJavaScriptFromString("String(localStorage.getItem('k'))"), "null");
  // clear() removes the item that was just set, leaving nothing under b's host.
  other->stringByEvaluatingJavaScriptFromString("localStorage.setItem('x', 'y'); localStorage.clear()");
  EXPECT_EQ(ui::WebView::localStorageItem("b.static.example", "x"), std::nullopt);
  // With no base URL there is no host, so the page gets no localStorage at all.
  other->loadHTMLString("", std::nullopt);
  EXPECT_EQ(other->stringByEvaluatingJavaScriptFromString("typeof window.localStorage"), "undefined");
  ui::WebView::resetLocalStorageForTesting();
}

// The lines of text a picture of the view shows, top to bottom (a line's run holds the line
// break that ends it).
std::vector<std::string> drawnLines(ui::WebView& view) {
  gfx::RecordingContext recording;
  ui::renderView(view, recording);
  std::vector<std::string> lines;
  for (const auto& command : recording.commandsOfKind(gfx::DrawCommand::Kind::Glyphs)) {
    std::string line = command.text;
    // Drops the trailing line break so that entries compare equal to plain text.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST_F(WebViewTest, APageDrawsItsHeadingsAndParagraphsAsText) {
  using Lines = std::vector<std::string>;
  // Title, style, script and comments draw nothing; white space collapses; entities decode and
  // unknown ones stay literal; br and list items start new lines.
  const struct {
    const char* markup;
    Lines lines;
  } cases[] = {
      {"<html><head><title>常见问题</title><style>p{color:red}</style></head><body>"
       "<h1>常见问题</h1><p>秘密是匿名的吗？</p><script>var x = '<p>no</p>';</script><p>是的。</p></body></html>",
       {"常见问题", "秘密是匿名的吗？", "是的。"}},
      // Inline markup, entities and runs of white space read as the words they hold.
      {"<p>  Tom &amp;\n  <b>Jerry</b> &lt;3 &#20320;&#x597D; &unknown; </p><!-- <p>hidden</p> -->",
       {"Tom & Jerry <3 你好 &unknown;"}},
      {"<h2>A</h2>loose text<br>next line<ul><li>one</li><li>two</li></ul>", {"A", "loose text", "next line", "one", "two"}},
      // Broken markup ends the text where it breaks, and bad numbers stand as replacements.
      {"<p>kept &#xD800; &#99999999;</p><p>cut <b", {"kept \xEF\xBF\xBD \xEF\xBF\xBD", "cut"}},
      {"", {}},
      {"<script>only()</script><p>   </p>", {}},
  };
  // A fixed frame gives the layout a width to wrap to and a screen height to fill.
  webView_->setFrame(gfx::Rect(0, 0, 320, 400));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markup);
    // Each case replaces the previous page before it is drawn.
    webView_->loadHTMLString(c.markup, std::nullopt);
    EXPECT_EQ(drawnLines(*webView_), c.lines);
  }

  // A heading stands larger than a paragraph, and the text keeps inside the margins.
  webView_->loadHTMLString("<h1>标题</h1><p>正文</p>", std::nullopt);
  gfx::RecordingContext recording;
  ui::renderView(*webView_, recording);
  const auto runs = recording.commandsOfKind(gfx::DrawCommand::Kind::Glyphs);
  // Exactly two runs: the heading and the paragraph.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_GT(runs[0].deviceRect().height(), runs[1].deviceRect().height());
  // The heading's bottom lies above the paragraph's top, so the two runs do not overlap.
  EXPECT_LT(runs[0].deviceRect().maxY(), runs[1].deviceRect().minY());
  // The bounds are inset by one point less than kPageMargin on each side, and every run must fit
  // inside them.
  const gfx::Rect inside = webView_->bounds().insetBy(ui::WebView::kPageMargin - 1, ui::WebView::kPageMargin - 1);
  for (const auto& run : runs) EXPECT_TRUE(inside.contains(run.deviceRect())) << gfx::toString(run.deviceRect());

  // A page far longer than a screen is read only as far as a screen could show.
  std::string huge;
  // 20000 paragraphs, far more than a view 400 points high can show.
  for (int i = 0; i < 20000; ++i) huge += "<p>段落段落段落</p>";
  webView_->loadHTMLString(huge, std::nullopt);
  const Lines lines = drawnLines(*webView_);
  EXPECT_FALSE(lines.empty());
  // Fewer than 100 drawn lines shows that reading stopped near the bottom of the view.
  EXPECT_LT(lines.size(), 100u);
}

}  // namespace
