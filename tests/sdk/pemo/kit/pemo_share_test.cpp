// The share interface as the application reaches it: shares through the kit's script, answers,
// incoming URLs, the registration of the application and the natives the script calls.
#include "src/sdk/pemo/kit/pemo_api_interface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/foundation/data.h"
#include "platform/foundation/log.h"
#include "platform/foundation/url.h"
#include "src/sdk/pemo/json/vavirul_json.h"
#include "src/sdk/pemo/kit/js_pemo_api.h"
#include "src/sdk/pemo/share/pemo_api.h"
#include "src/sdk/pemo/share/pemo_api_log.h"
#include "src/sdk/pemo/share/pemo_open_api_utility.h"
#include "src/sdk/pemo/share/pemo_pasteboard.h"
#include "tests/sdk/pemo/kit/kit_fixture.h"
#include "tests/sdk/pemo/kit/test_package.h"

namespace {

namespace fs = std::filesystem;

// Writes a resource file through the shared test helper; the registration tests use it to put icon
// files into the bundle directory before the info dictionary names them.
void writeFile(const fs::path& path, const std::string& text) { qmtest::writeTestFile(path, text); }

// The size of the bytes value holds, -1 when it holds none.
long long dataSize(const ns::Value& value) {
  // asData gives null for a value that holds no bytes, so a missing entry reads as -1 and stays
  // distinct from an empty buffer of size 0.
  const ns::Data* data = value.asData();
  return data ? static_cast<long long>(data->size()) : -1;
}

std::string dataText(const ns::Value& value) {
  const ns::Data* data = value.asData();
  return data ? ns::stringFromData(*data) : "<none>";
}

// A share function that records what it was handed, runs the natives a test names and answers
// the text a test chose.
constexpr const char* kTestShareScript = R"JS(
var shareTest = {calls: '', answer: '', shares: 0, last: null, result: ''};
rezidar.share.shareMessageToPemo = function (d) {
  shareTest.shares += 1;
  shareTest.last = d;
  shareTest.result = shareTest.calls ? String(eval(shareTest.calls)) : '';
  return shareTest.answer;
};
)JS";

// The share API's lines among what was logged (other parts of the process may log meanwhile).
std::vector<std::string> pemoLines(const ns::LogCapture& capture) {
  // Keeps only lines carrying the "-PemoAPI- " tag, so "no line" checks compare this list with
  // empty and ignore whatever else the process logs.
  std::vector<std::string> lines;
  for (const std::string& line : capture.lines()) {
    if (line.find("-PemoAPI- ") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// Keeps every request and answer that handleOpenURL passes to it, in arrival order, so tests can
// count them and downcast them to the expected class.
class Recorder : public PemoApiInterfaceDelegate {
 public:
  void onReq(const std::shared_ptr<PemoBaseReq>& req) override { requests.push_back(req); }
  void onResp(const std::shared_ptr<PemoBaseResp>& resp) override { answers.push_back(resp); }
  std::vector<std::shared_ptr<PemoBaseReq>> requests;
  std::vector<std::shared_ptr<PemoBaseResp>> answers;
};

// A registered subclass of the send request; sendReq returns -1 for it, which shows the request
// check compares the exact class rather than accepting anything derived.
class SubclassedReq : public SendMessageToPemoReq {
  NS_DECLARE_CLASS(SubclassedReq)
};
// Registers the subclass with the class system under its parent so it carries a class of its own
// for that comparison.
NS_DEFINE_CLASS(SubclassedReq, SendMessageToPemoReq)

class SubclassedShowResp : public ShowMessageFromPemoResp {
  // A registered subclass of the shown answer; sendResp returns -1 for it, so answers are also
  // matched by exact class.
  NS_DECLARE_CLASS(SubclassedShowResp)
};
NS_DEFINE_CLASS(SubclassedShowResp, ShowMessageFromPemoResp)

class SessionDelegate : public RezidarSessionDelegate {};

// Every test here starts with the share API's log state reset and resets it again on teardown, so
// one test's log captures see nothing left over from another.
class PemoShareTest : public qmtest::KitFixture {
 protected:
  PemoShareTest() { PemoApiLogResetForTesting(); }
  ~PemoShareTest() override { PemoApiLogResetForTesting(); }

  // Builds the facade for an app id with the fixture's session delegate; the id sets the
  // datastore's appId and scheme (100735921 gives "Pemo06011BB1"), and tests hold the returned
  // pointer for their whole body.
  std::shared_ptr<RezidarOAuth> start(const std::string& appId = "100735921") {
    return RezidarOAuth::initWithAppId(appId, session_);
  }

  // Replaces the bundle's package by the shipped scripts plus the test's share function, signed
  // with the project's package key.
  void installTestPackage() { qmtest::installTestPackage(home_.path(), kTestShareScript); }

  // The main bundle with the fixture's entries and these.
  void setInfo(const ns::Dictionary& extra, const std::vector<std::string>& removed = {}) {
    // Removes the named keys first and then overlays the extra entries, so a key that is both
    // removed and given ends up with the given value; the new bundle keeps the old bundle's path,
    // where the icon files are.
    const auto bundle = ns::Bundle::mainBundle();
    ns::Dictionary info = bundle->infoDictionary();
    for (const auto& key : removed) info.remove(key);
    for (const ns::Value& key : extra.keys()) info.set(key, extra.get(key));
    ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary(info, bundle->bundlePath()));
  }

  // A news link with a title, a description, a URL and no preview bytes; it passes every link
  // check, so a share of it reaches the script.
  static std::shared_ptr<SendMessageToPemoReq> linkRequest() {
    return SendMessageToPemoReq::reqWithContent(PemoApiNewsObject::objectWithURL(
        ns::URL::URLWithString("https://example.com/s"), "title", "text", std::optional<ns::Data>()));
  }

  // The script natives read the bridge's pool under the share key, so this decides what
  // isLargeDataLengthLegal and the pasteboard natives see.
  static void setPoolMessage(const std::shared_ptr<PemoApiObject>& object) {
    VAVIRUJSBridge::shareInstance()->setPoolObject(
        kShareToPemoMessageKey, PemoApiMessage::messageWithObject(object, kPemoApiMessageTypeShareToPemo));
  }

  // The registration records on the plugin pasteboard; nullopt when that pasteboard holds no
  // array.
  static std::optional<ns::Array> registry() {
    return PemoPasteboardMgr::instance().getArrayPasteboardByName(kPemoPasteboardRegisterAppPlugin)->objectArray();
  }

  std::shared_ptr<SessionDelegate> session_ = std::make_shared<SessionDelegate>();
};

// Only a SendMessageToPemoReq of that exact class with a message goes to the script; each case
// here returns early, and the share counter left at "0" confirms the script was never called.
TEST_F(PemoShareTest, RequestsThatAreNoShareOfContentNeverReachTheScript) {
  installTestPackage();
  auto facade = start();
  auto subclassed = std::make_shared<SubclassedReq>();
  subclassed->setMessage(linkRequest()->message());
  struct Case {
    const char* name;
    std::shared_ptr<PemoBaseReq> req;
    int32_t result;
  };
  // Null, the shown request and the subclass give -1; a send request with no message gives 4, a
  // separate code for missing content.
  const Case cases[] = {
      {"none", nullptr, -1},
      {"type 2", ShowMessageFromPemoReq::reqWithContent(linkRequest()->message()), -1},
      {"type 1 of the wrong class", subclassed, -1},
      {"no content", std::make_shared<SendMessageToPemoReq>(), 4},
  };
  // Both entry points get the same request and must return the same code.
  for (const Case& c : cases) {
    EXPECT_EQ(PemoApiInterface::sendReq(c.req), c.result) << c.name;
    EXPECT_EQ(PemoApiInterface::SendReqToREdov(c.req), c.result) << c.name;
  }
  EXPECT_EQ(run("String(shareTest.shares)"), "0");
}

// The script's text is read as a leading integer: leading spaces are skipped, trailing characters
// are ignored, text without digits gives 0, and values beyond int32 clamp to its bounds.
TEST_F(PemoShareTest, TheScriptsTextBecomesASaturatedInteger) {
  installTestPackage();
  auto facade = start();
  const struct {
    const char* text;
    int32_t result;
  } cases[] = {{" 12abc", 12}, {"-3", -3}, {"", 0}, {"x", 0}, {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}};
  for (const auto& c : cases) {
    // The answer is spliced into a single-quoted script literal, so the case texts must not
    // contain quotes.
    run(std::string("shareTest.answer = '") + c.text + "'");
    EXPECT_EQ(PemoApiInterface::sendReq(linkRequest()), c.result) << c.text;
  }
  // last is the object handed to the share function: sendReq sends message_type 5, while
  // SendReqToREdov sends 7 and adds shareType 1.
  EXPECT_EQ(run("shareTest.last.message_type"), "5");
  EXPECT_EQ(run("shareTest.last.object_title"), "title");
  run("shareTest.answer = '1'");
  EXPECT_EQ(PemoApiInterface::SendReqToREdov(linkRequest()), 1);
  EXPECT_EQ(run("shareTest.last.message_type"), "7");
  EXPECT_EQ(run("String(shareTest.last.shareType)"), "1");
}

TEST_F(PemoShareTest, WithoutAPackageAShareGivesZero) {
  // installBundle(false) leaves no package, so there is no share function, and both entry points
  // give 0 rather than an error code.
  installBundle(false);
  auto facade = start();
  EXPECT_EQ(PemoApiInterface::sendReq(linkRequest()), 0);
  EXPECT_EQ(PemoApiInterface::SendReqToREdov(linkRequest()), 0);
}

// Each failing case must log exactly one share-API line that carries the source-file marker and
// ends in its fault text; passing cases must log nothing.
TEST_F(PemoShareTest, LinkMessageLimitsAndTheirLogLines) {
  ns::LogCapture capture;
  // A null message fails without logging anything.
  EXPECT_FALSE(PemoApi::checkPemoApiURLMessage(nullptr));
  EXPECT_TRUE(pemoLines(capture).empty()) << "no message, no line";

  const std::string url512 = "https://e.com/" + std::string(512 - 14, 'a');
  // Titles count UTF-16 units: "秘" is one, a character outside the basic plane two.
  const std::string title128 = std::string(125, 't') + "秘😀";
  struct Case {
    const char* name;
    std::optional<std::string> title;
    std::optional<std::string> description;
    size_t preview;
    std::optional<std::string> url;
    const char* fault;  // nullptr: passes
  };
  // The limits are a 128-unit title, a 512-character description, 1048576 preview bytes and a
  // 512-character URL; the last case shows the title is checked before the URL.
  const Case cases[] = {
      {"at every limit", title128, std::string(512, 'd'), 1048576, url512, nullptr},
      {"no description", "t", std::nullopt, 0, url512, nullptr},
      {"title 129", title128 + "t", "d", 0, url512, "param error: title is too long"},
      {"description 513", "t", std::string(513, 'd'), 0, url512, "param error: description is too long"},
      {"preview 1048577", "t", "d", 1048577, url512, "param error: preview image data is too big"},
      {"no title", std::nullopt, "d", 0, url512, "param error: title is nil"},
      {"empty title", "", "d", 0, url512, "param error: title is nil"},
      {"no url", "t", "d", 0, std::nullopt, "param error: url is nil"},
      {"url 513", "t", "d", 0, url512 + "a", "param error: url is too long"},
      {"a long title wins over a missing url", std::string(129, 't'), "d", 0, std::nullopt,
       "param error: title is too long"},
  };
  for (const Case& c : cases) {
    // Cleared for each case so the line count covers only that case.
    capture.clear();
    // A preview size of 0 means no preview data at all, not an empty buffer; otherwise the preview
    // is a buffer of that many bytes.
    auto object = PemoApiURLObject::objectWithURL(c.url ? ns::URL::URLWithString(*c.url) : std::nullopt, c.title,
                                                  c.description,
                                                  c.preview ? std::optional(ns::Data(c.preview, 1)) : std::nullopt,
                                                  PemoApiURLTargetTypeNews);
    EXPECT_EQ(PemoApi::checkPemoApiURLMessage(PemoApiMessage::messageWithObject(object)), c.fault == nullptr) << c.name;
    if (c.fault) {
      const auto lines = pemoLines(capture);
      ASSERT_EQ(lines.size(), 1u) << c.name;
      EXPECT_NE(lines[0].find("-PemoAPI- pemo_api.cpp:"), std::string::npos) << lines[0];
      // Compares only the tail of the line with the fault text, so any location prefix is
      // accepted.
      EXPECT_EQ(lines[0].substr(lines[0].size() - std::strlen(c.fault)), c.fault) << c.name;
    } else {
      EXPECT_TRUE(pemoLines(capture).empty()) << c.name;
    }
  }

  // Another kind of object is checked as a link without preview or URL.
  capture.clear();
  // A titled text object passes the title check and fails at the URL check.
  auto text = PemoApiTextObject::objectWithText("x");
  text->setTitle("t");
  EXPECT_FALSE(PemoApi::checkPemoApiURLMessage(PemoApiMessage::messageWithObject(text)));
  EXPECT_TRUE(capture.contains("param error: url is nil"));
  capture.clear();
  // A message without an object fails earlier, on the object check, with its own text.
  EXPECT_FALSE(PemoApi::checkPemoApiURLMessage(PemoApiMessage::messageWithObject(nullptr)));
  EXPECT_TRUE(capture.contains("param error: object is nil"));
}

// isLargeDataLengthLegal checks the pool message against the kind the script names: "img" needs
// image data of at most 5242880 bytes and a preview of at most 1048576, "file" needs data and
// fails at 5242881, "url" checks only the preview, and another kind passes.
TEST_F(PemoShareTest, LargeDataSizesByKind) {
  auto facade = start();
  ns::LogCapture capture;
  // With no pool message the native answers "NO" and logs no line.
  EXPECT_EQ(JSPemoApi::js_checkPemoApiURLMessage(), "NO") << "no pool message";
  EXPECT_TRUE(pemoLines(capture).empty());

  // Zero sizes give absent data rather than empty buffers, which selects the "is nil" faults.
  const auto image = [](size_t data, size_t preview) {
    return PemoApiExtendObject::objectWithData<PemoApiImageObject>(
        data ? std::optional(ns::Data(data, 1)) : std::nullopt,
        preview ? std::optional(ns::Data(preview, 2)) : std::nullopt, "t", "d");
  };
  const auto link = [](size_t preview) {
    return PemoApiURLObject::objectWithURL(ns::URL::URLWithString("https://e.com"), "t", "d",
                                           preview ? std::optional(ns::Data(preview, 2)) : std::nullopt,
                                           PemoApiURLTargetTypeLink);
  };
  struct Case {
    std::shared_ptr<PemoApiObject> object;
    const char* kind;
    const char* answer;
    const char* line;
  };
  // A link checked as "img" fails on missing image data, because a URL object carries none.
  const Case cases[] = {
      {image(5242880, 1048576), "img", "YES", nullptr},
      {image(5242881, 0), "img", "NO", "param error: image data is too big"},
      {image(0, 0), "img", "NO", "param error: image data is nil"},
      {image(10, 1048577), "img", "NO", "param error: preview image data is too big"},
      {image(0, 0), "file", "NO", "param error: data is nil"},
      {image(5242881, 0), "file", "NO", "param error: data is too big"},
      {link(0), "url", "YES", nullptr},
      {link(1048577), "url", "NO", "param error: preview image data is too big"},
      {link(0), "img", "NO", "param error: image data is nil"},  // a link has no data
      {image(0, 0), "other", "YES", nullptr},
  };
  for (const Case& c : cases) {
    capture.clear();
    setPoolMessage(c.object);
    EXPECT_EQ(run(std::string("nativeApi.isLargeDataLengthLegal('") + c.kind + "')"), c.answer) << c.kind;
    if (c.line) {
      EXPECT_TRUE(capture.contains(c.line)) << c.line;
    } else {
      EXPECT_TRUE(pemoLines(capture).empty()) << c.kind;
    }
  }
}

// Registration reads the bundle's version, name and icon list, writes one record to the registry
// pasteboard, and openPemo opens the peer's scheme with the app's own scheme as the source.
TEST_F(PemoShareTest, RegistrationThroughTheFacade) {
  const std::string resources = home_.path() + "/Host.app";
  writeFile(resources + "/Icon.png", "first");
  writeFile(resources + "/Icon@2x.png", "second");
  writeFile(resources + "/Icon-72.png", "third");
  // The empty first name is skipped; the other three files exist, yet only the first two reach the
  // record.
  setInfo({{"CFBundleVersion", "3.1"}, {"CFBundleIconFiles", ns::Array{"", "Icon.png", "Icon@2x.png", "Icon-72.png"}}});
  auto facade = start("100735921");
  // The scheme is derived from the app id given to start.
  EXPECT_EQ(PemoApiDatastore::instance()->scheme(), "Pemo06011BB1");
  EXPECT_EQ(PemoApiDatastore::instance()->appId(), "100735921");
  EXPECT_EQ(PemoApiDatastore::instance()->appName(), "Host");
  // Both natives read the datastore's scheme: a set scheme gives "YES" and its text.
  EXPECT_EQ(run("nativeApi.isRegistScheme()"), "YES");
  EXPECT_EQ(run("nativeApi.getPemoScheme()"), "Pemo06011BB1");
  auto records = registry();
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 1u);
  auto record = records->at(0).objectAs<PemoPluginMetadata>();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->scheme(), "Pemo06011BB1");
  EXPECT_EQ(record->bundleIdentifier(), "com.example.host");
  EXPECT_EQ(record->version(), "3.1");
  EXPECT_EQ(record->displayName(), "Host");
  EXPECT_EQ(record->ApiVersion(), 1);
  // Three usable files are listed, but the record keeps only two.
  ASSERT_EQ(record->iconFiles().size(), 2u) << "at most two icons";
  EXPECT_EQ(dataText(record->iconFiles().get("Icon.png")), "first");
  EXPECT_EQ(dataText(record->iconFiles().get("Icon@2x.png")), "second");

  // A second registration of the same application replaces its record.
  auto again = start("100735921");
  // A second registration of the same application still leaves one record.
  EXPECT_EQ(registry()->size(), 1u);

  // A peer that declares "mpemo" lets openPemo succeed; the single opened URL names the app's
  // scheme as sourceScheme.
  installPeer("com.pemo.app", {"mpemo"});
  EXPECT_TRUE(PemoApiInterface::openPemo());
  const auto opened = ui::ApplicationRegistry::shared().openedURLs();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].url, "mpemo://sourceScheme=Pemo06011BB1");
}

// When the listed names have no extension, the record falls back to "icon.png" if that file exists
// and holds bytes, otherwise it gets no icons; a single named file is used directly.
TEST_F(PemoShareTest, IconsWithoutAnExtensionFallBackToIconPng) {
  const std::string resources = home_.path() + "/Host.app";
  writeFile(resources + "/Icon", "no extension");
  struct Case {
    const char* name;
    ns::Dictionary info;
    bool iconPng;
    std::vector<std::string> icons;
  };
  const Case cases[] = {
      {"list without extensions, icon.png present", {{"CFBundleIconFiles", ns::Array{"Icon", "AppIcon"}}}, true, {"icon.png"}},
      {"list without extensions, no icon.png", {{"CFBundleIconFiles", ns::Array{"Icon"}}}, false, {}},
      {"one named file", {{"CFBundleIconFile", "one.png"}}, false, {"one.png"}},
      {"an empty file counts for nothing", {{"Icon file", "empty.png"}}, true, {"icon.png"}},
      {"no display name", {}, false, {}},
  };
  writeFile(resources + "/one.png", "one");
  writeFile(resources + "/empty.png", "");
  for (const Case& c : cases) {
    // Each case gets its own shared pasteboard directory plus a fresh pasteboard manager and
    // datastore, so records from earlier cases cannot leak in.
    ui::Pasteboard::resetForTesting(home_.path() + "/shared-" + c.name);
    PemoPasteboardMgr::resetForTesting();
    PemoApiDatastore::resetForTesting();
    if (c.iconPng) {
      writeFile(resources + "/icon.png", "png");
    } else {
      fs::remove(resources + "/icon.png");
    }
    installBundle(true);
    // Only the case with an empty info dictionary also removes the display name key.
    setInfo(c.info, c.info.size() == 0 ? std::vector<std::string>{ns::kCFBundleDisplayNameKey} : std::vector<std::string>{});
    // Registers with the scheme directly, without going through the facade.
    PemoApi::registerPluginWithId("Pemo06011BB1");
    auto records = registry();
    ASSERT_TRUE(records) << c.name;
    // After the resets this registration is the only one, so the first record belongs to this
    // case.
    auto record = records->at(0).objectAs<PemoPluginMetadata>();
    std::vector<std::string> names;
    for (const ns::Value& name : record->iconFiles().keys()) names.push_back(name.stringValue());
    EXPECT_EQ(names, c.icons) << c.name;
    if (c.info.size() == 0) {
      EXPECT_EQ(record->displayName(), std::nullopt);
      // Without a display name the record has none, and the name native returns its fixed fallback
      // text.
      EXPECT_EQ(JSPemoApi::js_getAPPName(), "返回");
    }
  }
}

// handleOpenURL routes by host and path: response_from_pemo becomes a SendMessageToPemoResp,
// request_from_pemo/view a ShowMessageFromPemoReq and request_from_pemo/pick a
// GetMessageFromPemoReq; other hosts and a null URL are not handled.
TEST_F(PemoShareTest, IncomingURLsReachTheDelegateByMessageType) {
  auto delegate = std::make_shared<Recorder>();
  const auto open = [&](const std::string& url) {
    return PemoApiInterface::handleOpenURL(ns::URL::URLWithString(url), delegate);
  };
  EXPECT_TRUE(open("rezidar100735921://response_from_pemo?error=0"));
  ASSERT_EQ(delegate->answers.size(), 1u);
  auto answer = std::dynamic_pointer_cast<SendMessageToPemoResp>(delegate->answers[0]);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->type(), 2);
  // The error parameter is kept as text; description and extend info stay nullopt when the URL
  // carries none.
  EXPECT_EQ(answer->result(), "0");
  EXPECT_EQ(answer->errorDescription(), std::nullopt);
  EXPECT_EQ(answer->extendInfo(), std::nullopt);

  // error_description travels as base64 of UTF-8 and arrives decoded in errorDescription.
  const std::string described = "rezidar100735921://response_from_pemo?error=-4&error_description=" +
                                *PemoOpenApiUtility::base64EncodedStringWithUTF8String("取消");
  EXPECT_TRUE(open(described));
  EXPECT_EQ(delegate->answers.back()->result(), "-4");
  EXPECT_EQ(delegate->answers.back()->errorDescription(), "取消");

  // The title of a view request is base64 as well and is decoded into the message's title.
  const std::string view = "rezidar100735921://request_from_pemo/view?file_type=text&title=" +
                           *PemoOpenApiUtility::base64EncodedStringWithUTF8String("hi");
  EXPECT_TRUE(open(view));
  ASSERT_EQ(delegate->requests.size(), 1u);
  auto show = std::dynamic_pointer_cast<ShowMessageFromPemoReq>(delegate->requests[0]);
  ASSERT_TRUE(show);
  EXPECT_EQ(show->type(), 2);
  ASSERT_TRUE(show->message());
  EXPECT_EQ(show->message()->title(), "hi");

  EXPECT_TRUE(open("rezidar100735921://request_from_pemo/pick?x=1"));
  ASSERT_EQ(delegate->requests.size(), 2u);
  EXPECT_TRUE(std::dynamic_pointer_cast<GetMessageFromPemoReq>(delegate->requests[1]));
  // A pick request has type 0, where the view request has type 2.
  EXPECT_EQ(delegate->requests[1]->type(), 0);

  // Neither unhandled URL reaches the delegate, so both counts stay where they were.
  EXPECT_FALSE(open("rezidar100735921://elsewhere?error=0"));
  EXPECT_FALSE(PemoApiInterface::handleOpenURL(std::nullopt, delegate));
  EXPECT_EQ(delegate->requests.size(), 2u);
  EXPECT_EQ(delegate->answers.size(), 2u);
  EXPECT_TRUE(open("rezidar100735921://response_from_pemo?error=0")) << "without a delegate still handled";
}

// sendResp accepts a GetMessageFromPemoResp with content and a ShowMessageFromPemoResp of exactly
// that class, giving 0; everything else here gives -1.
TEST_F(PemoShareTest, AnswersToThePemoApplication) {
  auto content = PemoApiTextObject::objectWithText("x");
  struct Case {
    const char* name;
    std::shared_ptr<PemoBaseResp> resp;
    int32_t result;
  };
  auto wrongType = std::make_shared<SendMessageToPemoResp>();
  auto mistyped = GetMessageFromPemoResp::respWithContent(content);
  // Same class as the accepted content answer but with its type changed to 0, so the type is
  // checked as well as the class.
  mistyped->setType(0);
  const Case cases[] = {
      {"none", nullptr, -1},
      {"content", GetMessageFromPemoResp::respWithContent(content), 0},
      {"shown", ShowMessageFromPemoResp::respWithResult("0", "ok"), 0},
      {"a subclass of the shown answer", std::make_shared<SubclassedShowResp>(), -1},
      {"type 2", wrongType, -1},
      {"type 0 of another class", mistyped, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(PemoApiInterface::sendResp(c.resp), c.result) << c.name;
}

TEST_F(PemoShareTest, NativesThroughTheScript) {
  installBundle(true);
  // Removing the display name makes getAppName return its fixed fallback text.
  setInfo({}, {ns::kCFBundleDisplayNameKey});
  auto facade = start("100");
  ns::LogCapture capture;
  EXPECT_EQ(run("nativeApi.getAppName()"), "返回");
  // Clearing the scheme turns isRegistScheme to "NO" and getPemoScheme to empty text.
  PemoApiDatastore::instance()->setScheme(std::nullopt);
  EXPECT_EQ(run("nativeApi.isRegistScheme()"), "NO");
  EXPECT_EQ(run("nativeApi.getPemoScheme()"), "");

  // "a b" is not a URL and gives 5 with a param-error line; an undeclared scheme gives -1 and logs
  // the URL; a scheme a peer declares gives 0.
  EXPECT_EQ(run("String(nativeApi.openURL('a b'))"), "5");
  EXPECT_TRUE(capture.contains("param error: illegal object param"));
  EXPECT_EQ(run("String(nativeApi.openURL('undeclared://x'))"), "-1");
  EXPECT_TRUE(capture.contains("unable to open url:undeclared://x"));
  installPeer("com.pemo.app", {"mpemo"});
  EXPECT_EQ(run("String(nativeApi.openURL('mpemo://share'))"), "0");
  EXPECT_EQ(run("nativeApi.appCanOpenURL(JSON.stringify({url: 'mpemo://x'}))"), "YES");
  EXPECT_EQ(run("nativeApi.appCanOpenURL(JSON.stringify({url: 'other://x'}))"), "NO");
  // openH5Pemo gives 0 for a URL that can be opened and 1 otherwise, and also gives 1 once the
  // device reports no multitasking.
  EXPECT_EQ(run("String(nativeApi.openH5Pemo('mpemo://h5'))"), "0");
  EXPECT_EQ(run("String(nativeApi.openH5Pemo('other://h5'))"), "1");
  ui::Device::currentDevice()->setMultitaskingSupported(false);
  EXPECT_EQ(run("String(nativeApi.openH5Pemo('mpemo://h5'))"), "1");

  // getSDKInfo returns JSON text whose "sdkv" entry is a string.
  const auto info = std::make_shared<VAVIRULJSONParser>()->objectWithString(run("nativeApi.getSDKInfo()"));
  ASSERT_TRUE(info.asDictionary());
  EXPECT_TRUE(info.asDictionary()->get("sdkv").isString());

  // Without a pool message the checks say NO and the pasteboard natives do nothing.
  EXPECT_EQ(run("nativeApi.checkPemoApiURLMessage()"), "NO");
  // With no pool message, resend answers 123, the same answer the task tests see when no download
  // is needed.
  EXPECT_EQ(run("String(nativeApi.resendUrlObjectSyncShare())"), "123");
  run("nativeApi.setImageObjectPasteBoardDatas()");
  // The image native finds no pool message and leaves the large-data slot nil.
  EXPECT_TRUE(PemoApiDatastore::instance()->getApiLargeData().isNil());
}

// The image native stores file_data, previewimagedata and image_data_list; the URL native then
// leaves only the preview; the common native stores an archive of the object and no preview.
TEST_F(PemoShareTest, PasteboardNativesPutThePoolObjectsData) {
  auto facade = start();
  // Gives an empty dictionary when the datastore holds nothing there, so the get calls read nil.
  const auto large = [] {
    const ns::Value value = PemoApiDatastore::instance()->getApiLargeData();
    return value.asDictionary() ? *value.asDictionary() : ns::Dictionary();
  };
  auto image = PemoApiExtendObject::objectWithData<PemoApiImageObject>(ns::Data(4, 1), ns::Data(2, 2), "t", "d",
                                                                       std::vector<ns::Data>{ns::Data(1, 3)});
  setPoolMessage(image);
  run("nativeApi.setImageObjectPasteBoardDatas()");
  EXPECT_EQ(dataSize(large().get("file_data")), 4);
  EXPECT_EQ(dataSize(large().get("previewimagedata")), 2);
  EXPECT_TRUE(large().get("image_data_list").isArray());

  run("nativeApi.setURLObjectPasteBoardDatas()");
  // The earlier file_data is gone, so each native replaces the whole dictionary rather than
  // merging into it.
  EXPECT_TRUE(large().get("file_data").isNil()) << "no file data for a link";
  EXPECT_EQ(dataSize(large().get("previewimagedata")), 2);

  auto common = PemoApiCommonContentObject::objectWithLayoutType(1, std::vector<std::string>{"a"}, std::nullopt,
                                                                 std::nullopt);
  setPoolMessage(common);
  run("nativeApi.setCommonObjectPasteBoardDatas()");
  const ns::Value archive = large().get("file_data");
  ASSERT_TRUE(archive.asData());
  // The archive round-trips: unarchiving it and rebuilding the object succeeds.
  EXPECT_TRUE(PemoApiCommonContentObject::objectWithDictionary(pemo_coding::unarchive(*archive.asData())));
  EXPECT_TRUE(large().get("previewimagedata").isNil());
}

// Each probe is true only for the scheme it names, so a peer declaring one scheme turns on exactly
// one probe, while isPemoAppSatisfy answers "YES" for every case.
TEST_F(PemoShareTest, ProbesFollowTheSchemesTheInstalledPemoDeclares) {
  struct Case {
    const char* scheme;
    bool installed, api, wallet, wpa, general;
  };
  const Case cases[] = {
      {"mpemo", true, false, false, false, false},
      {"mpemoapi", false, true, false, false, false},
      {"mpemoapiwallet", false, false, true, false, false},
      {"mpemowpa", false, false, false, true, false},
      {"mpemoopensdkapiV2", false, false, false, false, true},
  };
  const auto yes = [](bool b) { return std::string(b ? "YES" : "NO"); };
  for (const Case& c : cases) {
    // Reset so each case has a single peer declaring a single scheme.
    ui::ApplicationRegistry::resetForTesting();
    installPeer("com.pemo.app", {c.scheme});
    EXPECT_EQ(PemoApiInterface::isPemoInstalled(), c.installed) << c.scheme;
    EXPECT_EQ(PemoApiInterface::isPemoSupportApi(), c.api) << c.scheme;
    EXPECT_EQ(PemoApi::isPemoSupportApiForWallet(), c.wallet) << c.scheme;
    EXPECT_EQ(PemoApi::isPemoSupportApiForWPA(), c.wpa) << c.scheme;
    EXPECT_EQ(JSPemoApi::js_isPemoInstalled(), yes(c.installed)) << c.scheme;
    EXPECT_EQ(JSPemoApi::js_isPemoSupportApi(), yes(c.api)) << c.scheme;
    EXPECT_EQ(JSPemoApi::js_isPemoSupportApiForWallet(), yes(c.wallet)) << c.scheme;
    EXPECT_EQ(JSPemoApi::js_isPemoSupportApiGeneralPastboard(), yes(c.general)) << c.scheme;
    EXPECT_EQ(JSPemoApi::js_isPemoAppSatisfy(std::string(c.scheme) + "://x"), "YES");
  }
  EXPECT_EQ(PemoApiInterface::getPemoInstallUrl(), "https://apps.pemo.invalid/cn/app/id900000066");
  EXPECT_EQ(JSPemoApi::js_getPemoInstallURL(), PemoApiInterface::getPemoInstallUrl());

  // A WPA share that cannot open its URL opens the install link instead.
  ui::ApplicationRegistry::resetForTesting();
  // Only an https peer exists, so the WPA URL cannot be opened; the share still returns 0 and
  // opens the install link instead.
  installPeer("com.store", {"https"});
  EXPECT_EQ(JSPemoApi::js_handleWPAMessageShare("mpemowpa://chat"), 0);
  const auto opened = ui::ApplicationRegistry::shared().openedURLs();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].url, PemoApiInterface::getPemoInstallUrl());

  const struct {
    const char* text;
    bool pure;
  } ints[] = {{"12", true}, {" -3", true}, {"+7", true}, {"12a", false}, {"", false}, {"-", false}, {"1 ", false}};
  // isPureInt accepts optional leading space and one sign followed only by digits; letters,
  // trailing space, empty text or a lone sign fail.
  for (const auto& c : ints) EXPECT_EQ(JSPemoApi::isPureInt(c.text), c.pure) << c.text;
}

}  // namespace
