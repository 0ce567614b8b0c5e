// The share exchange: pasteboards, incoming URLs, Base64, online status and the log.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/foundation/calendar.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/application_registry.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/pemo/share/pemo_api_datastore.h"
#include "src/sdk/pemo/share/pemo_api_log.h"
#include "src/sdk/pemo/share/pemo_api_message_converter.h"
#include "src/sdk/pemo/share/pemo_api_url.h"
#include "src/sdk/pemo/share/pemo_open_api_utility.h"
#include "src/sdk/pemo/share/pemo_pasteboard.h"
#include "src/sdk/pemo/share/vaviru_base64.h"
#include "peers/pemo_app.h"

namespace {

namespace fs = std::filesystem;
using qmpeers::PemoApp;

class PemoExchange : public ::testing::Test {
 protected:
  // Pasteboards are stored in a fresh temporary folder. The peer process is handed the same
  // folder, so both processes see one set of pasteboards.
  PemoExchange() : folder_(ns::paths::makeTemporaryDirectory("qm-pemo-share")) {
    ui::Pasteboard::resetForTesting(folder_);
    ui::ApplicationRegistry::resetForTesting();
    ui::Application::resetForTesting();
    PemoPasteboardMgr::resetForTesting();
    PemoApiDatastore::resetForTesting();
    PemoApiLogResetForTesting();
    // A fixed local offset of +8 hours makes the log time stamps independent of the host's zone.
    ns::setLocalTimeZoneOffsetForTesting(8 * 3600);
  }
  // Teardown resets the same singletons and removes the folder; the error_code overload keeps a
  // failed removal from throwing.
  ~PemoExchange() override {
    PemoApiLogResetForTesting();
    ns::setLocalTimeZoneOffsetForTesting(std::nullopt);
    PemoPasteboardMgr::resetForTesting();
    PemoApiDatastore::resetForTesting();
    ui::ApplicationRegistry::resetForTesting();
    ui::Pasteboard::resetForTesting();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // Builds the metadata the registry tests register, with only the bundle identifier and display
  // name set.
  static std::shared_ptr<PemoPluginMetadata> app(const char* bundle, const char* name) {
    auto metadata = std::make_shared<PemoPluginMetadata>();
    metadata->setBundleIdentifier(bundle);
    metadata->setDisplayName(name);
    return metadata;
  }

  std::string peer() {
    // Both paths are wrapped in single quotes so the shell keeps any spaces in them intact.
    const std::string command = std::string("'") + QM_PEMO_REGISTRY_PEER + "' '" + folder_ + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    std::string output;
    std::array<char, 256> buffer;
    while (fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
    // pclose returns the peer's exit status, which is nonzero when the peer is started without a
    // folder.
    EXPECT_EQ(pclose(pipe), 0);
    return output;
  }

  std::string folder_;
  ns::paths::ScopedTemporaryHome home_;
};

TEST_F(PemoExchange, TheRegistryKeepsOneEntryPerApplicationForTheOtherProcess) {
  auto store = PemoApiDatastore::instance();
  // Null metadata is refused with -1.
  EXPECT_EQ(store->registerWithMetadata(nullptr), -1);
  EXPECT_EQ(store->registerWithMetadata(app("com.example.a", "first")), 0);
  EXPECT_EQ(store->registerWithMetadata(app("com.example.b", "other")), 0);
  // Registering a bundle identifier again replaces its entry in place. The count stays two, the
  // first entry now reads "later", and the order is unchanged.
  EXPECT_EQ(store->registerWithMetadata(app("com.example.a", "later")), 0);
  const auto apps = qmpeers::PemoApp::registeredApps();
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].get("displayName"), ns::Value("later"));
  // The peer, a separate process, reads the registry from the shared folder and prints it in the
  // stored order.
  EXPECT_EQ(peer(), "com.example.a later\ncom.example.b other\n");
}

TEST_F(PemoExchange, ArrayAndObjectPasteboardsKeepToTheirKind) {
  auto& manager = PemoPasteboardMgr::instance();
  // An empty name gives no pasteboard.
  EXPECT_FALSE(manager.getObjectPasteboardByName(""));
  auto objects = manager.getObjectPasteboardByName("com.example.objects");
  ASSERT_TRUE(objects);
  // A name already taken by an object pasteboard can't be reopened as an array pasteboard.
  EXPECT_FALSE(manager.getArrayPasteboardByName("com.example.objects"));
  // Repeated lookups by the same name return the same object.
  EXPECT_EQ(manager.getObjectPasteboardByName("com.example.objects"), objects);

  auto array = manager.getArrayPasteboardByName("com.example.array");
  ASSERT_TRUE(array);
  array->replaceObjectAtIndex(0, ns::Value(app("x", "y")));
  EXPECT_FALSE(array->objectArray()) << "replacing in an empty array pasteboard changes nothing";
  // Removing from an empty array pasteboard reports false.
  EXPECT_FALSE(array->removeObjectAtIndex(0));
  array->addObject(ns::Value());
  // Adding a nil value stores nothing, so the array is still absent.
  EXPECT_FALSE(array->objectArray());
  array->addObject(ns::Value(app("a", "1")));
  array->addObject(ns::Value(app("b", "2")));
  // Index 5 is past the two elements, so the replace is ignored; index -1 is likewise refused for
  // removal.
  array->replaceObjectAtIndex(5, ns::Value(app("c", "3")));
  EXPECT_FALSE(array->removeObjectAtIndex(-1));
  // Removing index 0 shifts "b" into its place.
  EXPECT_TRUE(array->removeObjectAtIndex(0));
  ASSERT_EQ(array->objectArray()->size(), 1u);
  EXPECT_EQ(array->objectArray()->at(0).objectAs<PemoPluginMetadata>()->bundleIdentifier(), "b");

  // An element another application spoiled reads as the empty marker; the rest stay.
  auto spoiled = std::make_shared<PemoDataArray>();
  spoiled->addObject(ns::Value(app("ok", "1")));
  // A good array is archived so its element's encoded form can be taken from the root fields and
  // paired with a one-byte junk element in the hand-built archive.
  auto data = pemo_coding::archive(ns::Value(spoiled));
  ns::Value fields = qmpeers::PemoApp::rootFields(*data);
  ASSERT_TRUE(fields.asDictionary());
  const ns::Value goodElements = fields["array"];
  ASSERT_TRUE(goodElements.asArray());
  ui::Pasteboard::pasteboardWithName("com.example.array", true)
      ->setData(qmpeers::PemoApp::archiveOf("PemoDataArray", {{"array", ns::Array{ns::Data{'x'}, goodElements.asArray()->at(0)}}}),
                "com.example.array");
  const auto read = array->objectArray();
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);
  EXPECT_TRUE(read->at(0).isNull());
  EXPECT_EQ(read->at(1).objectAs<PemoPluginMetadata>()->bundleIdentifier(), "ok");

  objects->setObject(ns::Value(ns::Dictionary{{"k", "v"}}));
  EXPECT_EQ(objects->object(), ns::Value(ns::Dictionary{{"k", "v"}}));
  objects->clear();
  // Clearing leaves no object at all, not an empty dictionary.
  EXPECT_TRUE(objects->object().isNil());
}

TEST_F(PemoExchange, LargeDataGoesWhereThePemoApplicationLooks) {
  {
    // With the plain kind of Pemo app, preview and file data go to the named pasteboard, and the
    // general pasteboard stays empty.
    qmpeers::PemoApp pemo(qmpeers::PemoApp::Kind::Plain);
    PemoApiMessageAndUrlConverter::setPasteBoardPrevImageData(ns::Data{1}, ns::Data{2}, std::nullopt);
    EXPECT_EQ(qmpeers::PemoApp::largeData(false),
              ns::Value(ns::Dictionary{{"previewimagedata", ns::Data{1}}, {"file_data", ns::Data{2}}}));
    EXPECT_TRUE(qmpeers::PemoApp::largeData(true).isNil());
  }
  // Clearing between the two parts keeps the first part's data out of the second.
  PemoApiDatastore::instance()->clearApiLargeData();
  qmpeers::PemoApp pemo(qmpeers::PemoApp::Kind::GeneralPasteboard);
  // With the general-pasteboard kind installed, the image list goes only to the general
  // pasteboard; where data goes follows the kind of Pemo app that is installed.
  PemoApiMessageAndUrlConverter::setPasteBoardPrevImageData(std::nullopt, std::nullopt,
                                                            std::vector<ns::Data>{{3}, {4}});
  EXPECT_EQ(qmpeers::PemoApp::largeData(true),
            ns::Value(ns::Dictionary{{"image_data_list", ns::Array{ns::Data{3}, ns::Data{4}}}}));
  EXPECT_TRUE(qmpeers::PemoApp::largeData(false).isNil());
  EXPECT_EQ(PemoApiDatastore::instance()->getApiLargeDataByGeneralPastboard(), qmpeers::PemoApp::largeData(true));

  // The message, as the Pemo application finds it.
  auto store = PemoApiDatastore::instance();
  // 0 means the message was stored.
  EXPECT_EQ(store->setApiMessage(PemoApiMessage::messageWithObject(PemoApiTextObject::objectWithText("hi"))), 0);
  EXPECT_EQ(qmpeers::PemoApp::message().get("object")["text"], ns::Value("hi"));
  // A type-3 message archived on the Pemo side is read back by the store, so both sides share the
  // archive format.
  qmpeers::PemoApp::putMessage(qmpeers::PemoApp::messageArchive(1, 3, {{"objectType", "PemoApiObject"}, {"ApiVersion", 1}}));
  EXPECT_EQ(store->getApiMessage()->type(), 3u);
  store->clearApiMessage();
  EXPECT_FALSE(store->getApiMessage());
}

TEST_F(PemoExchange, IncomingURLsBecomeMessages) {
  qmpeers::PemoApp pemo;
  // View requests take their preview image and file data from this stored large data, not from the
  // URL.
  PemoApiDatastore::instance()->setApiLargeData(
      ns::Dictionary{{"previewimagedata", ns::Data{7}}, {"file_data", ns::Data{8}}, {"textArray", ns::Array{"c"}}});
  auto message = [](const std::string& text) {
    return PemoApiMessageAndUrlConverter::messageWithUrl(ns::URL::URLWithString(text));
  };
  // "5qCH6aKY" is "标题"; "aHR0cDovL3UuZXhhbXBsZS8=" is "http://u.example/".
  const std::string view = "rezidar100://request_from_pemo/view?title=5qCH6aKY&url=aHR0cDovL3UuZXhhbXBsZS8=&file_type=";
  // response_from_pemo with an error gives type 6 with a result object. request_from_pemo/pick
  // gives type 3 with no object, but only when a query is present. A view needs a known file_type,
  // which picks the object class. Other paths, unknown types, other hosts or no host give nothing.
  const struct {
    std::string url;
    std::optional<uint32_t> type;
    const char* objectClass;
  } cases[] = {
      {"rezidar100://response_from_pemo?error=-4", 6, "PemoApiResultObject"},
      {"rezidar100://request_from_pemo/pick", std::nullopt, nullptr},
      {"rezidar100://request_from_pemo/pick?a=1", 3, nullptr},
      {"rezidar100://request_from_pemo/other?a=1", std::nullopt, nullptr},
      {view + "text&file_data=5qCH6aKY", 1, "PemoApiTextObject"},
      {view + "img", 1, "PemoApiImageObject"},
      {view + "image", 1, "PemoApiImageObject"},
      {view + "file", 1, "PemoApiExtendObject"},
      {view + "news", 1, "PemoApiNewsObject"},
      {view + "audio", 1, "PemoApiAudioObject"},
      {view + "video", 1, "PemoApiVideoObject"},
      {view + "url", 1, "PemoApiURLObject"},
      {view + "common", 1, "PemoApiCommonContentObject"},
      {view + "zip", std::nullopt, nullptr},
      {"rezidar100://request_from_pemo/view?title=x", std::nullopt, nullptr},
      {"rezidar100://elsewhere?error=1", std::nullopt, nullptr},
      {"rezidar100:?error=1", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    auto got = message(c.url);
    // A null message must occur exactly for the cases without a type.
    ASSERT_EQ(got != nullptr, c.type.has_value()) << c.url;
    if (!got) continue;
    EXPECT_EQ(got->type(), *c.type) << c.url;
    if (c.objectClass) {
      ASSERT_TRUE(got->object()) << c.url;
      EXPECT_EQ(got->object()->className(), c.objectClass) << c.url;
    } else {
      EXPECT_FALSE(got->object()) << c.url;
    }
  }

  auto result = std::static_pointer_cast<PemoApiResultObject>(message("rezidar100://response_from_pemo?error=-4")->object());
  // The error code is kept as text, and a missing error_description leaves the description absent.
  EXPECT_EQ(result->error(), "-4");
  EXPECT_FALSE(result->errorDescription());
  result = std::static_pointer_cast<PemoApiResultObject>(
      message("rezidar100://response_from_pemo?error=0&error_description=5qCH6aKY&error_extend_info=@@")->object());
  EXPECT_EQ(result->errorDescription(), "标题");
  EXPECT_FALSE(result->extendInfo()) << "what does not decode is absent";

  auto news = std::static_pointer_cast<PemoApiNewsObject>(message(view + "news")->object());
  EXPECT_EQ(news->title(), "标题");
  // Title and url are Base64-decoded from the query.
  EXPECT_EQ(news->url()->absoluteString(), "http://u.example/");
  // The preview image comes from the stored large data, not from the query.
  EXPECT_EQ(news->previewImageData(), (ns::Data{7}));
  // News objects built from a view request carry target content type 3.
  EXPECT_EQ(news->targetContentType(), 3);
  auto text = std::static_pointer_cast<PemoApiTextObject>(message(view + "text&file_data=5qCH6aKY")->object());
  // A text object's text is the Base64-decoded file_data from the query.
  EXPECT_EQ(text->text(), "标题");
  auto file = std::static_pointer_cast<PemoApiExtendObject>(message(view + "file")->object());
  // A file object's data is the stored file_data.
  EXPECT_EQ(file->data(), (ns::Data{8}));

  // The message on the pasteboard, when the URL asks for it.
  PemoApiDatastore::instance()->setApiMessage(PemoApiMessage::messageWithObject(PemoApiTextObject::objectWithText("p")));
  // NeedToGetData=true makes the converter take the message stored on the pasteboard; false gives
  // nothing.
  EXPECT_TRUE(PemoApiMessageAndUrlConverter::messageWithUrlUsedClipboard(
      ns::URL::URLWithString("rezidar100://x?NeedToGetData=true")));
  EXPECT_FALSE(PemoApiMessageAndUrlConverter::messageWithUrlUsedClipboard(
      ns::URL::URLWithString("rezidar100://x?NeedToGetData=false")));
  // A message with no object produces no URL.
  EXPECT_FALSE(PemoApiMessageUtil::URLWithMessage(PemoApiMessage::messageWithObject(nullptr)));

  // The query writers encode what is given.
  ns::Dictionary query;
  // Each value is written as Base64 of its UTF-8 text; the absent second argument writes no key.
  PemoApiMessageAndUrlConverter::setTitle("标题", std::nullopt, "秘密", query);
  PemoApiMessageAndUrlConverter::setPreviewImageData(ns::Data{'f'}, query);
  PemoApiMessageAndUrlConverter::setURL(ns::URL::URLWithString("http://u.example/"), "url", query);
  // A string with no key adds nothing, so the query keeps exactly four entries.
  PemoApiMessageAndUrlConverter::setString("x", std::nullopt, query);
  EXPECT_EQ(query, (ns::Dictionary{{"title", "5qCH6aKY"},
                                   {"thirdAppDisplayName", "56eY5a+G"},
                                   {"previewimageData", "Zg=="},
                                   {"url", "aHR0cDovL3UuZXhhbXBsZS8="}}));

  // Query items as written: "k=a=b" keeps "a=b"; a piece without "=" is skipped.
  auto decoder = PemoApiURLDecoder::decoderWithUrl(ns::URL::URLWithString("x://h/p?k=a=b&lone&k2=%41"));
  // The text is split at its first "=", and the rest of the piece stays in the value.
  EXPECT_EQ(decoder->queryItem().get("k"), ns::Value("a=b"));
  // Values aren't percent-decoded.
  EXPECT_EQ(decoder->queryItem().get("k2"), ns::Value("%41"));
  EXPECT_EQ(decoder->queryItem().size(), 2u);
  EXPECT_EQ(decoder->path(), "/p");
  EXPECT_FALSE(PemoApiURLDecoder::decoderWithUrl(std::nullopt));
  EXPECT_EQ(PemoApiURLEncoder::urlWithScheme("s", "h", "/p", ns::Dictionary{{"a", "1"}, {"b", "2"}})->absoluteString(),
            "s://h/p?a=1&b=2");
  // Without a scheme no URL is built.
  EXPECT_FALSE(PemoApiURLEncoder::urlWithScheme(std::nullopt, "h", "/p", {}));
}

TEST_F(PemoExchange, Base64FollowsTheStandardAndTakesPaddingOnlyAtTheEnd) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(vaviru_base64_encode(reinterpret_cast<const uint8_t*>(plain), std::strlen(plain)), encoded);
    // Decoding is checked only for non-empty vectors, because decoding an empty text gives
    // nothing.
    if (*encoded) {
      auto decoded = vaviru_base64_decode(encoded, std::strlen(encoded));
      ASSERT_TRUE(decoded) << encoded;
      EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
    }
  }
  // Rejected in order: empty input, a length that isn't a multiple of four, padding before the
  // end, three padding characters, leading padding, and a character after padding.
  const char* none[] = {"", "Zm9vY", "Zg==Zg==", "Z===", "=Zg=", "Zg=a"};
  for (const char* text : none) EXPECT_FALSE(vaviru_base64_decode(text, std::strlen(text))) << text;
  const char* broken = "Zm9v\r\nYmFy";
  // CR and LF are skipped, so a text broken across lines decodes like the joined text.
  EXPECT_EQ(vaviru_base64_decode(broken, std::strlen(broken)), (ns::Data{'f', 'o', 'o', 'b', 'a', 'r'}));
  EXPECT_FALSE(PemoOpenApiUtility::UTF8StringWithBase64String("/w==")) << "bytes that are not UTF-8";
  EXPECT_EQ(PemoOpenApiUtility::base64EncodedStringWithUTF8String("标题"), "5qCH6aKY");
  // No text in gives no text out.
  EXPECT_FALSE(PemoOpenApiUtility::base64EncodedStringWithUTF8String(std::nullopt));
}

TEST_F(PemoExchange, OnlineStatusQueryAndReply) {
  PemoOpenApiUtility::setOnlineStatusHost("online.test");
  // Each uin is followed by ":" after the fixed "Type=1&".
  EXPECT_EQ(PemoOpenApiUtility::urlStringWithPemoUinsArray({"1", "2"}), "http://online.test/getonline?Type=1&1:2:");
  // Clearing the host leaves the default for later tests.
  PemoOpenApiUtility::setOnlineStatusHost(std::nullopt);
  const std::vector<std::string> uins{"10001", "10002", "10003"};
  EXPECT_EQ(PemoOpenApiUtility::dictionaryWithReturnString("0123456789", uins), ns::Dictionary{});
  EXPECT_EQ(PemoOpenApiUtility::dictionaryWithReturnString("abcdefghij1;abcdefghij0;abcdefghij1", uins),
            (ns::Dictionary{{"10001", "YES"}, {"10002", "NO"}}));
  // Pieces split at ";" are matched to uins by position, and a piece's 11th character decides.
  // Here "short" has no 11th character and '2' is neither '1' nor '0', so only the third piece,
  // ending in '1', gives 10003 YES.
  EXPECT_EQ(PemoOpenApiUtility::dictionaryWithReturnString("short;abcdefghij2;abcdefghij1;x;y", uins),
            (ns::Dictionary{{"10003", "YES"}}));
}

TEST_F(PemoExchange, OpeningAURLNoOneTakesIsLoggedToConsoleAndFile) {
  // 2014-05-06 07:08:09.010 at UTC+8.
  ns::ScopedManualClock clock(static_cast<double>(ns::Date::daysFromCivil(2014, 5, 5)) * 86400 + 23 * 3600 + 8 * 60 +
                              9.010);
  // The file log is PemoApi.log in the documents folder.
  const fs::path log = fs::path(ns::paths::documents()) / "PemoApi.log";
  {
    std::ofstream big(log, std::ios::binary);
    std::string block(1000, 'a');
    // Pre-fills the log with 1999 blocks of 1000 'a's and a last block of 999 'z's plus a newline,
    // far more than the tail that is kept.
    for (int i = 0; i < 2000; ++i) big << (i == 1999 ? std::string(999, 'z') + "\n" : block);
  }
  ns::LogCapture capture;
  EXPECT_EQ(PemoOpenApiUtility::openURL(ns::URL::URLWithString("x://y")), -1);
  // A null URL also returns -1 but adds no console line, since only one line is captured.
  EXPECT_EQ(PemoOpenApiUtility::openURL(std::nullopt), -1);
  ASSERT_EQ(capture.lines().size(), 1u);
  const std::string line = capture.lines()[0];
  EXPECT_EQ(line.rfind("2014-05-06:07:08:09:010 -PemoAPI- pemo_open_api_utility.cpp:", 0), 0u) << line;
  EXPECT_NE(line.find(" unable to open url:x://y"), std::string::npos) << line;

  std::ifstream in(log, std::ios::binary);
  const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string header = "\n\n\n\n\n********** BEGIN LOG ON 2014-05-06 07:08:09 **********\n";
  const size_t tail = 524288;
  ASSERT_GT(contents.size(), tail);
  // Before appending, the file is cut to its last 524288 bytes: 523288 'a's, then 999 'z's and the
  // newline, 524288 in all.
  EXPECT_EQ(contents.substr(0, tail), std::string(tail - 1000, 'a') + std::string(999, 'z') + "\n");
  const std::string rest = contents.substr(tail);
  EXPECT_EQ(rest.rfind(header, 0), 0u);
  // The file line is the console line without the space that follows the 23-character stamp.
  EXPECT_EQ(rest.substr(header.size()), line.substr(0, 23) + line.substr(24) + "\n");

  EXPECT_FALSE(PemoOpenApiUtility::canOpenURL(std::nullopt));
  qmpeers::PemoApp pemo;
  // Once a Pemo app is installed, the mpemo scheme has a handler, so canOpenURL is true and
  // openURL returns 0.
  EXPECT_TRUE(PemoOpenApiUtility::canOpenURL(ns::URL::URLWithString("mpemo://x")));
  EXPECT_EQ(PemoOpenApiUtility::openURL(ns::URL::URLWithString("mpemo://x")), 0);
}

}  // namespace
