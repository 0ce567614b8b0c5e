// The Sayo message model: word count, limits and their messages, dictionary forms, userInfo.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/paths.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/sayo/sy_requests.h"

namespace {

// Checks read an object's userInfo from its pasteboard when it has none of its own: keep those
// reads in a folder of the test's own.
class SayoModelTest : public ::testing::Test {
 protected:
  // The temporary folder is removed in the destructor before the default pasteboard setup is
  // restored.
  SayoModelTest() { ui::Pasteboard::resetForTesting(ns::paths::makeTemporaryDirectory("sayo-model")); }
  ~SayoModelTest() override {
    std::error_code ec;
    std::filesystem::remove_all(ui::Pasteboard::sharedFolder(), ec);
    ui::Pasteboard::resetForTesting();
  }
};

// Returns piece concatenated times times; times 0 gives "".
std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(SayoWordCount, CountsWideUnitsWholeAndTheRestByHalves) {
  struct Case {
    std::string text;
    int expected;
  };
  // Worked: ASCII counts half a unit, rounded up, so "a b" is three halves → 2 and 281 'a' → 141.
  // Wide characters and the emoji count whole. Space, tab, U+3000 and U+2003 count nothing, while
  // U+00A0, U+202F and U+2007 count 1 each.
  const Case cases[] = {
      {"", 0},
      {"  \t ", 0},
      {"\u3000\u2003", 0},
      {"a", 1},
      {"ab", 1},
      {"a b", 2},
      {"秘", 1},
      {"秘a", 2},
      {"\u00a0", 1},  // a no-break space is not blank
      {"\u202f\u2007", 2},
      {"a\u3000", 1},
      {repeat("a", 280), 140},
      {repeat("a", 281), 141},
      {repeat("秘", 140), 140},
      {repeat("秘", 141), 141},
      {"😀", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SYSDK_CountWord::sy_wordCount(c.text), c.expected);
  }
}

// Data of bytes copies of 0x5a; the size is what the 10 MB rule measures.
std::shared_ptr<SYImageObject> image(size_t bytes) {
  auto object = SYImageObject::object();
  object->setImageData(ns::Data(bytes, 0x5a));
  return object;
}

// A webpage that passes every media check, for cases that break one field at a time.
std::shared_ptr<SYWebpageObject> webpage() {
  auto page = SYWebpageObject::object();
  page->setObjectID("p1");
  page->setTitle("标题");
  page->setWebpageUrl("https://example.invalid/secret/1.html");
  return page;
}

// Passing nullopt, null or null leaves that part unset, as the validation cases need.
std::shared_ptr<SYMessageObject> message(std::optional<std::string> text, std::shared_ptr<SYImageObject> picture = nullptr,
                                         std::shared_ptr<SYBaseMediaObject> media = nullptr) {
  auto m = SYMessageObject::message();
  m->setText(std::move(text));
  m->setImageObject(std::move(picture));
  m->setMediaObject(std::move(media));
  return m;
}

TEST_F(SayoModelTest, TheFirstFailingRuleGivesItsMessage) {
  const std::string none = "";
  struct Case {
    const char* what;
    std::shared_ptr<SYMessageObject> message;
    std::string expected;  // "" when valid
  };
  // Copies a valid webpage, applies one change, and sends it as the only content.
  auto media = [](auto change) {
    auto page = webpage();
    change(*page);
    return message(std::nullopt, nullptr, page);
  };
  auto music = SYMusicObject::object();
  music->setObjectID("m");
  music->setTitle("t");
  auto longMusic = SYMusicObject::object();
  longMusic->setObjectID("m");
  longMusic->setTitle("t");
  longMusic->setMusicUrl("u");
  // 256 characters, one past the 255 allowed for a stream URL.
  longMusic->setMusicStreamUrl(repeat("u", 256));
  auto video = SYVideoObject::object();
  video->setObjectID("v");
  video->setTitle("t");
  video->setVideoUrl("u");
  video->setVideoLowBandStreamUrl(repeat("u", 256));
  // A bare media object is refused by type before its fields are checked.
  auto bare = SYBaseMediaObject::object();
  bare->setObjectID("b");
  bare->setTitle("t");

  // Order matters: "image and media" has text but fails on coexistence, and "141 wide" has a valid
  // image but fails on text length. Limits are inclusive: 140 wide, 10485760 bytes (10 × 1024 ×
  // 1024), scheme 255. Title length counts characters, since 1024 wide ones pass while 1025 ASCII
  // fail. Text of blanks counts as present.
  const Case cases[] = {
      {"nothing", message(std::nullopt), "消息中文本内容、图片内容和多媒体内容必须至少有一项不能为空"},
      {"blanks only", message("   "), none},
      {"image and media", message("x", image(1), webpage()), "消息中图片内容和多媒体内容不能共存"},
      {"141 wide", message(repeat("秘", 141), image(1)), "消息文本内容长度必须小于140个汉字"},
      {"140 wide", message(repeat("秘", 140)), none},
      {"image without data", message("x", SYImageObject::object()), "消息的图片内容中，图片数据不能为空并且大小不能超过10M"},
      {"10 MB image", message("x", image(10485760)), none},
      {"image over 10 MB", message("x", image(10485761)), "消息的图片内容中，图片数据不能为空并且大小不能超过10M"},
      {"bare media", message(std::nullopt, nullptr, bare), "不能直接发送 SYBaseMediaObject 类型的多媒体对象"},
      {"no media id", media([](SYWebpageObject& p) { p.setObjectID(std::nullopt); }), "多媒体对象ID不能为空且长度不能超过255"},
      {"title 1024", media([](SYWebpageObject& p) { p.setTitle(repeat("题", 1024)); }), none},
      {"title 1025", media([](SYWebpageObject& p) { p.setTitle(repeat("t", 1025)); }), "多媒体内容中标题不能为空且长度不能大于1K"},
      {"description 1025", media([](SYWebpageObject& p) { p.setDescriptionText(repeat("d", 1025)); }), "多媒体内容中描述长度不能大于1K"},
      {"thumbnail 32769", media([](SYWebpageObject& p) { p.setThumbnailData(ns::Data(32769)); }), "多媒体内容中缩略图大小不能大于32K"},
      {"scheme 255", media([](SYWebpageObject& p) { p.setScheme(repeat("s", 255)); }), none},
      {"scheme 256", media([](SYWebpageObject& p) { p.setScheme(repeat("s", 256)); }), "多媒体点击打开第三方应用的scheme长度不能大于255"},
      {"no page URL", media([](SYWebpageObject& p) { p.setWebpageUrl(std::nullopt); }), "Webpage多媒体内容的webpageUrl不能为空并且长度不能超过255"},
      {"no music URL", message(std::nullopt, nullptr, music), "Music多媒体内容的musicUrl不能为空并且长度不能超过255"},
      {"long stream URL", message(std::nullopt, nullptr, longMusic), "Music多媒体内容的musicStreamUrl长度不能超过255"},
      {"long video URL", message(std::nullopt, nullptr, video), "Video多媒体内容的videoLowBandStreamUrl长度不能超过255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // validate gives nullopt when valid, read here as "".
    EXPECT_EQ(c.message->validate().value_or(""), c.expected);
  }
}

TEST_F(SayoModelTest, RequestsAndResponsesCheckWhatTheyMaySendOrReceive) {
  auto share = SYSendMessageToSayoRequest::requestWithMessage(nullptr);
  auto authorize = std::make_shared<SYAuthorizeRequest>();
  auto longScope = std::make_shared<SYAuthorizeRequest>();
  longScope->setRedirectURI("https://r.invalid/");
  longScope->setScope(repeat("s", 1025));
  auto provided = SYProvideMessageForSayoResponse::responseWithMessage(nullptr);
  auto token = std::make_shared<SYAuthorizeResponse>();
  token->setUserID("u");
  auto failed = std::make_shared<SYSendMessageToSayoResponse>();
  failed->setStatusCode(-99);

  struct Case {
    const char* what;
    std::optional<std::string> got;
    std::string expected;
  };
  // Share requests may only be sent and share answers only received, except that an error answer
  // (-99) may be sent. A bare base request may never be sent.
  const Case cases[] = {
      {"share without message", share->validateBeforeSend(), "请求中的消息体不能为空"},
      {"share received", share->validateAfterReceive(), "不允许接收此种类型的数据 SYSendMessageToSayoRequest"},
      {"authorize without redirect", authorize->validateBeforeSend(), "认证请求中的redirectURI不能为空且长度小于1K"},
      {"authorize long scope", longScope->validateBeforeSend(), "认证请求中的scope长度小于1K"},
      {"provide without message", provided->validateBeforeSend(), "响应中的消息体不能为空"},
      {"token without access token", token->validateAfterReceive(), "认证响应中的accessToken不能为空"},
      {"share answer sent", std::make_shared<SYSendMessageToSayoResponse>()->validateBeforeSend(),
       "不允许发送此种类型的数据 SYSendMessageToSayoResponse"},
      {"bare request", SYBaseRequest::request()->validateBeforeSend(), "不允许发送此种类型的数据 SYBaseRequest"},
      {"error answer sent", failed->validateBeforeSend(), ""},
      {"share answer received", std::make_shared<SYSendMessageToSayoResponse>()->validateAfterReceive(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got.value_or(""), c.expected);
  }
}

// A userInfo whose keyed archive is exactly bytes long.
ns::Dictionary userInfoArchivedTo(size_t bytes) {
  // The archive size depends on the payload, so the guess starts 300 bytes short and is corrected
  // by the difference, for example 10485460 → 10485440 if the first archive came out 20 bytes
  // over. bytes must exceed 300.
  size_t payload = bytes - 300;
  // Eight attempts at most; the size can shift as the length encoding changes, so one correction
  // may not land exactly.
  for (int attempt = 0; attempt < 8; ++attempt) {
    ns::Dictionary info{{"blob", ns::Data(payload, 7)}};
    const size_t size = ns::KeyedArchiver::archivedDataWithRootObject(info)->size();
    if (size == bytes) return info;
    payload = payload + bytes - size;
  }
  // Reports the failure but still returns an empty dictionary, so the caller goes on.
  ADD_FAILURE() << "no payload archives to " << bytes << " bytes";
  return {};
}

TEST_F(SayoModelTest, ArchivesUpToTenMegabytesPassAndUnarchivableValuesAreRefused) {
  auto request = SYSendMessageToSayoRequest::requestWithMessage(message("x"));
  // Exactly 10 × 1024 × 1024 bytes passes and one more byte fails, so the limit is inclusive.
  request->setUserInfo(userInfoArchivedTo(10485760));
  EXPECT_EQ(request->validateBeforeSend(), std::nullopt);
  request->setUserInfo(userInfoArchivedTo(10485761));
  EXPECT_EQ(request->validateBeforeSend(), "userInfo中的数据序列化后必须小于10M");
  // A media object inside userInfo cannot be archived and gets its own message.
  request->setUserInfo(ns::Dictionary{{"view", SYImageObject::object()}});
  EXPECT_EQ(request->validateBeforeSend(), "userInfo中的数据必须是可序列化的");
}

TEST(SayoTransferObject, PasteboardNameIsTheTypeAndTheUpperCaseMD5OfTheId) {
  EXPECT_EQ(SYBaseRequest::pasteboardNameWithID("abc"), "sayosdk_request_900150983CD24FB0D6963F7D28E17F72");
  // Request and response names differ only in the type part; the 32-character digest is the same
  // for the same ID.
  EXPECT_EQ(SYBaseResponse::pasteboardNameWithID("abc"), "sayosdk_response_900150983CD24FB0D6963F7D28E17F72");
  auto request = SYBaseRequest::request();
  request->setRequestID("abc");
  EXPECT_EQ(request->pasteboardName(), SYBaseRequest::pasteboardNameWithID("abc"));
  EXPECT_EQ(request->openSayoAppScheme(), "sayosdk://request?id=abc&sdkversion=2.4");
  // Opening a third-party app uses "sy" plus the key given, with the same query as the Sayo app
  // scheme.
  EXPECT_EQ(request->open3rdAppSchemeWithAppKey("418305927"), "sy418305927://request?id=abc&sdkversion=2.4");

  auto fresh = SYBaseResponse::response();
  // Every new response gets a fresh 36-character ID, so two are never equal.
  EXPECT_EQ(fresh->responseID()->size(), 36u);
  EXPECT_NE(fresh->responseID(), SYBaseResponse::response()->responseID());
  EXPECT_EQ(fresh->sdkVersion(), "2.4");
  EXPECT_TRUE(fresh->shouldOpenSayoAppInstallPageIfNotInstalled());
}

TEST(SayoTransferObject, DictionariesKeepClassAndValuesThroughTheFixedTables) {
  auto page = webpage();
  page->setDescriptionText("描述");
  page->setThumbnailData(ns::Data{1, 2});
  page->setScheme("sy418305927");
  auto request = SYSendMessageToSayoRequest::requestWithMessage(message("文本", nullptr, page));
  ns::Dictionary stored;
  request->storeToDictionary(stored);
  // Only these three keys are stored; unset fields such as userInfo are left out.
  EXPECT_EQ(stored.keys(), (std::vector<ns::Value>{"__class", "requestID", "message"}));

  auto rebuilt = std::dynamic_pointer_cast<SYSendMessageToSayoRequest>(SYBaseRequest::mappedObjectWithDictionary(stored));
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->requestID(), request->requestID());
  EXPECT_EQ(rebuilt->message()->text(), "文本");
  auto back = std::dynamic_pointer_cast<SYWebpageObject>(rebuilt->message()->mediaObject());
  ASSERT_NE(back, nullptr);
  // The media object survives the round trip field for field, seven dictionary entries in all.
  EXPECT_EQ(SYBaseMediaObject::dictionaryWithMediaObject(*back), SYBaseMediaObject::dictionaryWithMediaObject(*page));
  EXPECT_EQ(SYBaseMediaObject::dictionaryWithMediaObject(*back).size(), 7u);

  auto response = std::make_shared<SYAuthorizeResponse>();
  response->setStatusCode(-3);
  response->setExpirationDate(ns::Date{1800000000});
  ns::Dictionary answer;
  response->storeToDictionary(answer);
  // Unset token fields are absent, while the generated responseID is always stored.
  EXPECT_EQ(answer.keys(), (std::vector<ns::Value>{"__class", "responseID", "statusCode", "expirationDate"}));
  auto again = std::dynamic_pointer_cast<SYAuthorizeResponse>(SYBaseResponse::mappedObjectWithDictionary(answer));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->statusCode(), -3);
  // The expiration date comes back as the same seconds since 1970.
  EXPECT_EQ(again->expirationDate()->secondsSince1970, 1800000000);

  // Names outside the tables make nothing.
  for (const char* name : {"SYMessageObject", "NSObject", "SYSendMessageToSayoResponse", ""}) {
    SCOPED_TRACE(name);
    // A message, an unrelated class, a response name or an empty name each give nullptr from the
    // request table.
    EXPECT_EQ(SYBaseRequest::mappedObjectWithDictionary(ns::Dictionary{{"__class", name}}), nullptr);
  }
  EXPECT_EQ(SYBaseMediaObject::mappedMediaObjectWithDictionary(ns::Dictionary{{"__class", "SYBaseMediaObject"}}), nullptr);
  EXPECT_EQ(SYMessageObject::messageWithDictionary(ns::Dictionary{{"__class", "SYWebpageObject"}, {"text", "x"}}), nullptr);
  // A message dictionary holding only its class gives nullptr, and so does one naming another
  // class.
  EXPECT_EQ(SYMessageObject::messageWithDictionary(ns::Dictionary{{"__class", "SYMessageObject"}}), nullptr);
  // A part that does not rebuild is left out; the request then fails its own check.
  auto broken = SYMessageObject::messageWithDictionary(
      ns::Dictionary{{"imageObject", ns::Dictionary{{"imageData", "text"}}}, {"__class", "SYMessageObject"}});
  ASSERT_NE(broken, nullptr);
  // Image data of the wrong type drops the image but keeps the message.
  EXPECT_EQ(broken->imageObject(), nullptr);
}

TEST(SayoTransferObject, ARequestAssociatesWithItsOwnKindOfAnswerFromTheSameApp) {
  auto request = SYSendMessageToSayoRequest::requestWithMessage(nullptr);
  auto answer = std::make_shared<SYSendMessageToSayoResponse>();
  // Association needs the same kind of answer: a share response matches, an authorize response
  // never does.
  EXPECT_TRUE(request->canAssociateWithResponse(*answer));
  EXPECT_FALSE(request->canAssociateWithResponse(*std::make_shared<SYAuthorizeResponse>()));
  auto app = std::make_shared<SayoSDK3rdApp>();
  app->setAppKey("1");
  request->setApp(app);
  // Once the request has an app, an answer without one no longer matches.
  EXPECT_FALSE(request->canAssociateWithResponse(*answer));
  // An app copied through its dictionary form counts as the same app.
  answer->setApp(SayoSDK3rdApp::appWithDictionary(SayoSDK3rdApp::dictionaryWithApp(*app)));
  EXPECT_TRUE(request->canAssociateWithResponse(*answer));

  // The made response has exactly the share response class, the given status and the request's ID.
  auto made = request->makeAssociatedResponse(-4);
  EXPECT_TRUE(made->isMemberOf(SYSendMessageToSayoResponse::staticClass()));
  EXPECT_EQ(made->statusCode(), -4);
  EXPECT_EQ(made->requestID(), request->requestID());
}

}  // namespace
