// The Kalo exchange record: what is refused when writing, the dictionaries sent, and what a
// record from Kalo (outside data) reads back as.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "src/sdk/kalo/app_communicate_data.h"
#include "tests/sdk/kalo/kalo_test_support.h"

namespace {

using kalotest::KaloTest;

// Tests the record that carries a Kalo exchange as a dictionary of string values: ReqToData and
// RespToData fill a fresh AppCommunicateData from a request or response and refuse values past
// their limits, while initWithPropertList turns a received dictionary back into requests,
// responses and messages. The helpers build the share-sheet web-page request, text requests and
// received records, and repeat makes the long strings that sit on each side of a limit. Media
// bytes travel either inside the dictionary under "fileData" or beside it as fileData(), chosen by
// the system version the fixture sets.
std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The default address is short and present, so a web-page object built here passes the write
// checks unless a case replaces it.
std::shared_ptr<KLWebpageObject> webpage(const char* url = "https://share.example.invalid/s/1") {
  auto object = KLWebpageObject::object();
  object->setWebpageUrl(url);
  return object;
}

// A web-page message as the share sheet sends it, changed by edit.
std::shared_ptr<SendMessageToKLReq> mediaRequest(const std::function<void(KLMediaMessage&)>& edit = nullptr) {
  // Every field set here is valid, so each limit case below changes only the one field it tests.
  auto message = KLMediaMessage::message();
  message->setTitle("一个秘密");
  message->setDescription("来自朋友的秘密");
  message->setThumbImage(kalotest::smallPicture());
  message->setMediaObject(webpage());
  // edit runs after the defaults, so a case can override any of them, including clearing the media
  // object.
  if (edit) edit(*message);
  auto request = std::make_shared<SendMessageToKLReq>();
  request->setMessage(message);
  // Scene 1 shows up as the text "1" under "scene" in the written dictionary.
  request->setScene(1);
  return request;
}

// setBText(true) makes the request a text one; the optional lets the "no text" case leave the text
// unset rather than empty.
std::shared_ptr<SendMessageToKLReq> textRequest(std::optional<std::string> text) {
  auto request = std::make_shared<SendMessageToKLReq>();
  request->setBText(true);
  request->setText(std::move(text));
  return request;
}

// Wrapping the dictionary in an ns::Value stands for a dictionary received from Kalo, read through
// initWithPropertList.
std::shared_ptr<AppCommunicateData> incoming(ns::Dictionary dictionary) {
  return AppCommunicateData::initWithPropertList(ns::Value(std::move(dictionary)));
}

// Adds nothing to KaloTest; the tests rely on its useSystemVersion to choose how bytes travel.
class KaloRecordTest : public KaloTest {};

TEST_F(KaloRecordTest, WriteLimitsAtTheEdge) {
  // The bytes all hold one value, so only the length decides whether the emoticon passes.
  auto emoticon = [](size_t bytes) {
    auto object = KLEmoticonObject::object();
    object->setEmoticonData(ns::Data(bytes, 0x47));
    return object;
  };
  // Each case builds its request lazily, so a failing case cannot disturb the others.
  struct Case {
    const char* what;
    std::function<std::shared_ptr<BaseReq>()> request;
    bool accepted;
  };
  const Case cases[] = {
      {"text 10240", [] { return textRequest(repeat("字", 10240)); }, true},
      {"text 10241", [] { return textRequest(repeat("字", 10241)); }, false},
      {"text counted in UTF-16 units", [] { return textRequest(repeat("😀", 5120) + "a"); }, false},
      {"empty text", [] { return textRequest(""); }, false},
      {"no text", [] { return textRequest(std::nullopt); }, false},
      {"title 512", [] { return mediaRequest([](KLMediaMessage& m) { m.setTitle(repeat("题", 512)); }); }, true},
      {"title 513", [] { return mediaRequest([](KLMediaMessage& m) { m.setTitle(repeat("题", 513)); }); }, false},
      {"description 1024",
       [] { return mediaRequest([](KLMediaMessage& m) { m.setDescription(repeat("d", 1024)); }); }, true},
      {"description 1025",
       [] { return mediaRequest([](KLMediaMessage& m) { m.setDescription(repeat("d", 1025)); }); }, false},
      {"thumbnail 32768",
       [] { return mediaRequest([](KLMediaMessage& m) { m.setThumbData(kalotest::jpegOfSize(32768)); }); }, true},
      {"thumbnail 32769",
       [] { return mediaRequest([](KLMediaMessage& m) { m.setThumbData(kalotest::jpegOfSize(32769)); }); }, false},
      {"thumbnail that is no image",
       [] { return mediaRequest([](KLMediaMessage& m) { m.setThumbData(ns::dataFromString("not a picture")); }); },
       false},
      {"tag name 64", [] { return mediaRequest([](KLMediaMessage& m) { m.setMediaTagName(repeat("t", 64)); }); }, true},
      {"tag name 65", [] { return mediaRequest([](KLMediaMessage& m) { m.setMediaTagName(repeat("t", 65)); }); },
       false},
      {"address 10241",
       [] {
         // The temporary string lives until the end of the full expression, so the pointer
         // webpage() receives stays valid while it copies the address.
         return mediaRequest([](KLMediaMessage& m) { m.setMediaObject(webpage(repeat("u", 10241).c_str())); });
       },
       false},
      {"media bytes 10485760",
       [&] { return mediaRequest([&](KLMediaMessage& m) { m.setMediaObject(emoticon(10485760)); }); }, true},
      {"media bytes 10485761",
       [&] { return mediaRequest([&](KLMediaMessage& m) { m.setMediaObject(emoticon(10485761)); }); }, false},
      {"extension information 2049",
       [] {
         // Extension information of 2049 characters is refused.
         return mediaRequest([](KLMediaMessage& m) {
           auto extend = KLAppExtendObject::object();
           extend->setExtInfo(repeat("e", 2049));
           m.setMediaObject(extend);
         });
       },
       false},
      {"web page without an address",
       [] { return mediaRequest([](KLMediaMessage& m) { m.setMediaObject(KLWebpageObject::object()); }); }, false},
      {"emoticon with bytes", [&] { return mediaRequest([&](KLMediaMessage& m) { m.setMediaObject(emoticon(3)); }); },
       true},
      {"no media object", [] { return mediaRequest([](KLMediaMessage& m) { m.setMediaObject(nullptr); }); }, false},
      {"media object of another class",
       [] { return mediaRequest([](KLMediaMessage& m) { m.setMediaObject(KLMediaMessage::message()); }); }, false},
      {"no message",
       [] {
         // The message is cleared after a valid request is built, so only its absence causes the
         // refusal.
         auto request = mediaRequest();
         request->setMessage(nullptr);
         return request;
       },
       false},
      {"a request the record cannot carry", [] { return std::make_shared<BaseReq>(); }, false},
      {"no request", [] { return std::shared_ptr<BaseReq>(); }, false},
  };
  // A fresh record per case keeps a field written by one case from leaking into the next.
  for (const Case& c : cases) {
    AppCommunicateData record;
    EXPECT_EQ(record.ReqToData(c.request()), c.accepted) << c.what;
  }
}

// The whole dictionary is compared, so any extra key, such as an unset tag name, fails the test.
TEST_F(KaloRecordTest, WebPageRequestIsTheWholeDictionary) {
  auto request = mediaRequest();
  AppCommunicateData record;
  ASSERT_TRUE(record.ReqToData(request));
  // Every value is text, numbers included; a fresh record writes "returnFromApp" as "0" and
  // "result" as "1", and the web page writes objectType "5".
  const ns::Dictionary expected{
      {"command", "1010"},
      {"returnFromApp", "0"},
      {"result", "1"},
      {"sdkver", "1.4.2.1"},
      {"scene", "1"},
      {"objectType", "5"},
      {"mediaUrl", "https://share.example.invalid/s/1"},
      {"title", "一个秘密"},
      {"description", "来自朋友的秘密"},
      {"thumbData", *request->message()->thumbData()},
  };
  // A null propertList would mean the record was never started, so it is checked before
  // dereferencing.
  ASSERT_NE(record.propertList(), nullptr);
  EXPECT_EQ(*record.propertList(), expected) << ns::Value(*record.propertList()).description();
  EXPECT_EQ(record.command(), kKaloCommandMediaMessage);
}

// The text travels under "title", and the account set on the record before writing is copied into
// the dictionary.
TEST_F(KaloRecordTest, TextRequestCarriesTheTextAsTitleAndTheAccount) {
  AppCommunicateData record;
  record.setConversationAccount("kalo-user-7");
  auto request = textRequest("你好");
  request->setScene(2);
  ASSERT_TRUE(record.ReqToData(request));
  // No objectType or media keys appear for a text request.
  const ns::Dictionary expected{{"command", "1020"}, {"returnFromApp", "0"}, {"result", "1"},
                                {"account", "kalo-user-7"}, {"sdkver", "1.4.2.1"}, {"title", "你好"},
                                {"scene", "2"}};
  EXPECT_EQ(*record.propertList(), expected) << ns::Value(*record.propertList()).description();
}

// RespToData does not take the result from the response; the caller copies errCode into the record
// first, as here with -2.
TEST_F(KaloRecordTest, ResponsesAsTheSenderPreparesThem) {
  auto response = std::make_shared<SendMessageToKLResp>();
  response->setErrCode(-2);
  AppCommunicateData record;
  record.setReturnFromApp(true);
  record.setResult(response->errCode());
  ASSERT_TRUE(record.RespToData(response));
  const ns::Dictionary expected{
      {"command", "2020"}, {"returnFromApp", "1"}, {"result", "-2"}, {"sdkver", "1.4.2.1"}};
  EXPECT_EQ(*record.propertList(), expected) << ns::Value(*record.propertList()).description();

  struct Case {
    std::shared_ptr<BaseResp> response;
    bool written;
    uint32_t command;
  };
  auto getText = std::make_shared<GetMessageFromKLResp>();
  getText->setBText(true);
  getText->setText("回答");
  // The second case shows that command() is set even when writing then fails for lack of a
  // message; a plain BaseResp sets no command.
  const Case cases[] = {
      {getText, true, kKaloCommandTextMessage},
      {std::make_shared<GetMessageFromKLResp>(), false, kKaloCommandMediaMessage},  // no message
      {std::make_shared<ShowMessageFromKLResp>(), true, kKaloCommandShowMessageAnswer},
      {std::make_shared<BaseResp>(), false, 0},
  };
  for (const Case& c : cases) {
    AppCommunicateData other;
    EXPECT_EQ(other.RespToData(c.response), c.written) << c.command;
    EXPECT_EQ(other.command(), c.command);
  }
  // A text answer carries its text under "title" and writes no scene.
  AppCommunicateData answer;
  ASSERT_TRUE(answer.RespToData(getText));
  EXPECT_FALSE(answer.propertList()->contains("scene"));
  EXPECT_EQ(answer.propertList()->get("title"), ns::Value("回答"));
}

// The image bytes go beside the record on "6.1.3" and inside the dictionary on "7.0", while
// objectType "2" marks an image either way.
TEST_F(KaloRecordTest, ImageBytesTravelByTheSystemVersion) {
  const ns::Data bytes = kalotest::jpegOfSize(2000);
  auto image = KLImageObject::object();
  image->setImageData(bytes);
  image->setImageUrl("https://pictures.example.invalid/1.jpg");

  // Under this version the bytes are held in fileData(), and the dictionary has no "fileData" key.
  useSystemVersion("6.1.3");
  AppCommunicateData old;
  ASSERT_TRUE(old.MakeCommand(kKaloCommandMediaMessage));
  ASSERT_TRUE(old.MakeLinkObject(image));
  EXPECT_EQ(old.fileData(), bytes);
  EXPECT_FALSE(old.propertList()->contains("fileData"));
  EXPECT_EQ(old.propertList()->get("objectType"), ns::Value("2"));

  // Absent bytes clear what an earlier object left beside the record.
  ASSERT_TRUE(old.MakeLinkObject(webpage()));
  // Writing the web page after the image leaves fileData() empty, so stale bytes never travel with
  // a later object.
  EXPECT_FALSE(old.fileData());

  useSystemVersion("7.0");
  AppCommunicateData current;
  ASSERT_TRUE(current.MakeCommand(kKaloCommandMediaMessage));
  ASSERT_TRUE(current.MakeLinkObject(image));
  EXPECT_FALSE(current.fileData());
  EXPECT_EQ(current.propertList()->get("fileData"), ns::Value(bytes));
}

// Every kind of media object comes back from the record as it went in, whichever way the bytes
// travel. The transport hands "fileData" over as the record's file data; so does this.
TEST_F(KaloRecordTest, EveryMediaKindComesBackFromItsRecord) {
  auto bytes = ns::dataFromString("\x01\x02\x03 bytes");
  auto image = KLImageObject::object();
  image->setImageUrl("i");
  image->setImageData(bytes);
  auto music = KLMusicObject::object();
  music->setMusicUrl("m1");
  music->setMusicLowBandUrl("m2");
  music->setMusicDataUrl("m3");
  music->setMusicLowBandDataUrl("m4");
  auto video = KLVideoObject::object();
  video->setVideoUrl("v1");
  video->setVideoLowBandUrl("v2");
  auto file = KLFileObject::object();
  file->setFileExtension("pdf");
  file->setFileData(bytes);
  auto extend = KLAppExtendObject::object();
  extend->setUrl("a");
  extend->setExtInfo("{\"k\":1}");
  extend->setFileData(bytes);
  auto emoticon = KLEmoticonObject::object();
  emoticon->setEmoticonData(bytes);
  // Seven kinds are covered, each with the fields its class carries.
  const std::shared_ptr<ns::Object> objects[] = {image, music, video, webpage(), file, extend, emoticon};

  // Both versions are run, so each object goes through both routes for its bytes.
  for (const char* version : {"6.1", "7.0"}) {
    useSystemVersion(version);
    for (const auto& object : objects) {
      // The tag name is set so the round trip can check it comes back.
      auto request = mediaRequest([&](KLMediaMessage& m) {
        m.setMediaTagName("tag");
        m.setMediaObject(object);
      });
      AppCommunicateData sent;
      // The class name labels any failure with the kind that failed.
      ASSERT_TRUE(sent.ReqToData(request)) << object->className();

      // A copy of the dictionary is sent on, as a transport would hand it over.
      ns::Dictionary carried = *sent.propertList();
      std::optional<ns::Data> fileData = sent.fileData();
      if (const ns::Value* inside = carried.find("fileData")) fileData = *inside->asData();
      auto received = AppCommunicateData::initWithPropertList(ns::Value(carried));
      // The bytes must be set before reading the message, since on the older route they are not in
      // the dictionary.
      received->setFileData(fileData);
      std::shared_ptr<KLMediaMessage> message = received->mediaMessage();
      ASSERT_NE(message, nullptr) << object->className();
      ASSERT_NE(message->mediaObject(), nullptr);
      EXPECT_EQ(message->mediaObject()->className(), object->className());
      EXPECT_EQ(message->title(), request->message()->title());
      EXPECT_EQ(message->mediaTagName(), "tag");

      // Sent again, the message read back makes the same record.
      AppCommunicateData again;
      // Resending the message read back and comparing both the dictionary and fileData() shows
      // that reading loses nothing that writing puts in.
      auto resend = std::make_shared<SendMessageToKLReq>();
      resend->setMessage(message);
      resend->setScene(1);
      ASSERT_TRUE(again.ReqToData(resend));
      EXPECT_EQ(*again.propertList(), *sent.propertList()) << object->className() << " on " << version;
      EXPECT_EQ(again.fileData(), sent.fileData());
    }
  }
}

// Without "command" the record reads as unstarted: propertList is null and every reader gives
// nothing, though "result" and the media keys are present.
TEST_F(KaloRecordTest, RecordWithoutCommandMakesNothing) {
  auto record = incoming({{"title", "x"}, {"objectType", "5"}, {"mediaUrl", "u"}, {"result", "0"}});
  EXPECT_EQ(record->command(), 0u);
  EXPECT_EQ(record->propertList(), nullptr);
  EXPECT_EQ(record->result(), 0);
  EXPECT_EQ(record->DataToReq(), nullptr);
  EXPECT_EQ(record->DataToResp(), nullptr);
  EXPECT_EQ(record->mediaMessage(), nullptr);

  // A value that is not a dictionary is read the same way as a record with no command.
  auto notADictionary = AppCommunicateData::initWithPropertList(ns::Value("1010"));
  EXPECT_EQ(notADictionary->command(), 0u);
  EXPECT_EQ(notADictionary->propertList(), nullptr);
}

// Each common key is read back from its text.
TEST_F(KaloRecordTest, CommonFieldsAreReadBack) {
  auto record = incoming({{"command", "2020"},
                          {"returnFromApp", "1"},
                          {"result", " -7 apples"},
                          {"account", "acc"},
                          {"openID", "oid"},
                          {"sdkver", "1.5"},
                          {"scene", "2"}});
  EXPECT_EQ(record->command(), 2020u);
  EXPECT_TRUE(record->returnFromApp());
  EXPECT_EQ(record->result(), -7);
  EXPECT_EQ(record->conversationAccount(), "acc");
  EXPECT_EQ(record->openID(), "oid");
  EXPECT_EQ(record->sdkVer(), "1.5");
  EXPECT_EQ(record->scene(), 2);

  // Only the text "1" says the record comes back from Kalo.
  EXPECT_FALSE(incoming({{"command", "2020"}, {"returnFromApp", 1}})->returnFromApp());
}

TEST_F(KaloRecordTest, AnswersToASendBecomeResponsesWithTheirResult) {
  // Both 2010 and 2020 become a SendMessageToKLResp whose errCode is the record's result and whose
  // errStr is left unset.
  for (const char* command : {"2010", "2020"}) {
    auto response = incoming({{"command", command}, {"result", "-2"}})->DataToResp();
    auto send = std::dynamic_pointer_cast<SendMessageToKLResp>(response);
    ASSERT_NE(send, nullptr) << command;
    EXPECT_EQ(send->errCode(), -2);
    EXPECT_FALSE(send->errStr());
  }
  // 2030 gives no response, and a response command gives no request.
  EXPECT_EQ(incoming({{"command", "2030"}, {"result", "0"}})->DataToResp(), nullptr);
  EXPECT_EQ(incoming({{"command", "2020"}})->DataToReq(), nullptr);
}

TEST_F(KaloRecordTest, RequestsFromKalo) {
  // 2040 and 2000 become launch and get-message requests from the command alone.
  EXPECT_NE(std::dynamic_pointer_cast<LaunchFromKLReq>(incoming({{"command", "2040"}})->DataToReq()), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<GetMessageFromKLReq>(incoming({{"command", "2000"}})->DataToReq()), nullptr);

  // Kalo asks to show only what the application made: an application extension.
  auto show = incoming({{"command", "1010"}, {"objectType", "7"}, {"extInfo", "{}"}, {"title", "t"}})->DataToReq();
  // The request keeps the title and extension information read from the record.
  auto request = std::dynamic_pointer_cast<ShowMessageFromKLReq>(show);
  ASSERT_NE(request, nullptr);
  ASSERT_NE(request->message(), nullptr);
  EXPECT_EQ(request->message()->title(), "t");
  auto extend = std::dynamic_pointer_cast<KLAppExtendObject>(request->message()->mediaObject());
  ASSERT_NE(extend, nullptr);
  EXPECT_EQ(extend->extInfo(), "{}");

  // A web-page object type, or none at all, gives no show request under 1010.
  EXPECT_EQ(incoming({{"command", "1010"}, {"objectType", "5"}, {"mediaUrl", "u"}})->DataToReq(), nullptr);
  EXPECT_EQ(incoming({{"command", "1010"}})->DataToReq(), nullptr);
}

// Unknown (9) or missing object types give no message, but a web page without an address is still
// read, unlike on writing, where it is refused.
TEST_F(KaloRecordTest, UnknownObjectTypeGivesNoMediaMessage) {
  auto record = incoming({{"command", "1010"}, {"objectType", "9"}, {"mediaUrl", "u"}});
  EXPECT_EQ(record->mediaMessage(), nullptr);
  EXPECT_EQ(incoming({{"command", "1010"}, {"mediaUrl", "u"}})->mediaMessage(), nullptr);
  EXPECT_NE(incoming({{"command", "1010"}, {"objectType", "5"}})->mediaMessage(), nullptr);
}

// Reading a text record keeps the write limit: 10240 UTF-16 units pass and 10241 give nothing; a
// media command has no text.
TEST_F(KaloRecordTest, TextMessageIsReadWithinItsLimit) {
  EXPECT_EQ(incoming({{"command", "1020"}, {"title", repeat("字", 10240)}})->textMessage(), repeat("字", 10240));
  EXPECT_FALSE(incoming({{"command", "1020"}, {"title", repeat("字", 10241)}})->textMessage());
  EXPECT_FALSE(incoming({{"command", "1010"}, {"title", "t"}})->textMessage());
}

// Scope is required and both scope and state are limited to 1024 characters; state may be left
// out, as in the "scope 1024" case.
TEST_F(KaloRecordTest, AuthorisationRequestScopeAndState) {
  struct Case {
    const char* what;
    ns::Dictionary record;
    bool made;
  };
  const Case cases[] = {
      {"scope 1024", {{"command", "1030"}, {"scope", repeat("s", 1024)}}, true},
      {"scope 1025", {{"command", "1030"}, {"scope", repeat("s", 1025)}}, false},
      {"no scope", {{"command", "1030"}, {"state", "st"}}, false},
      {"state 1024", {{"command", "1030"}, {"scope", "s"}, {"state", repeat("x", 1024)}}, true},
      {"state 1025", {{"command", "1030"}, {"scope", "s"}, {"state", repeat("x", 1025)}}, false},
      {"another command", {{"command", "1010"}, {"scope", "s"}}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(incoming(c.record)->authRequest() != nullptr, c.made) << c.what;
  }
  // Scope and state come back exactly as written.
  auto auth = incoming({{"command", "1030"}, {"scope", "snsapi_userinfo"}, {"state", "42"}})->authRequest();
  ASSERT_NE(auth, nullptr);
  EXPECT_EQ(auth->scope(), "snsapi_userinfo");
  EXPECT_EQ(auth->state(), "42");
}

TEST_F(KaloRecordTest, InternalMessageIsReadWithinItsLimits) {
  // This record passes every limit and carries an address, extension information and a file
  // extension.
  const ns::Dictionary sound{{"command", "1010"}, {"objectType", "7"}, {"title", "t"},
                             {"mediaUrl", "u"},   {"extInfo", "e"},    {"fileExt", "png"}};
  auto message = incoming(sound)->mediaInternalMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->objectType(), 7u);
  EXPECT_EQ(message->mediaUrl(), "u");
  EXPECT_EQ(message->fileExt(), "png");

  struct Case {
    const char* what;
    const char* key;
    ns::Value value;
  };
  // The read limits match the write limits, and the file extension is held to 64 characters.
  const Case cases[] = {
      {"title 513", "title", repeat("t", 513)},
      {"description 1025", "description", repeat("d", 1025)},
      {"thumbnail 32769", "thumbData", ns::Data(32769, 1)},
      {"tag 65", "mediaTagName", repeat("g", 65)},
      {"address 10241", "mediaDataUrl", repeat("u", 10241)},
      {"file extension 65", "fileExt", repeat("f", 65)},
  };
  for (const Case& c : cases) {
    // Each case breaks only one key of the valid record, so that key alone causes the null.
    ns::Dictionary broken = sound;
    broken.set(c.key, c.value);
    EXPECT_EQ(incoming(broken)->mediaInternalMessage(), nullptr) << c.what;
  }
  // With no address, extension information or bytes the internal message is not made; setting file
  // data beside the record is enough to make it.
  auto bare = incoming({{"command", "1010"}, {"objectType", "7"}, {"title", "t"}});
  EXPECT_EQ(bare->mediaInternalMessage(), nullptr);
  bare->setFileData(ns::Data{1, 2});
  EXPECT_NE(bare->mediaInternalMessage(), nullptr);
}

// ReqToData with an internal message writes that message, so a 600-character title, past the 512
// limit on sent messages, is written unchanged.
TEST_F(KaloRecordTest, ShowRequestWritesTheInternalMessageUnchecked) {
  auto internal = KLMediaInternalMessage::message();
  internal->setTitle(repeat("t", 600));
  internal->setObjectType(kKaloObjectAppExtend);
  internal->setExtInfo("e");
  auto show = std::make_shared<ShowMessageFromKLReq>();
  show->setMessage(mediaRequest()->message());  // not written: the internal message is

  AppCommunicateData record;
  ASSERT_TRUE(record.ReqToData(show, internal));
  const ns::Dictionary expected{{"command", "1010"}, {"returnFromApp", "0"}, {"result", "1"},
                                {"sdkver", "1.4.2.1"}, {"title", repeat("t", 600)}, {"objectType", "7"},
                                {"extInfo", "e"}};
  EXPECT_EQ(*record.propertList(), expected) << ns::Value(*record.propertList()).description();

  // MakeMediaInternalMessage on an unstarted record sets the media command itself; a null message
  // is refused.
  AppCommunicateData unstarted;
  ASSERT_TRUE(unstarted.MakeMediaInternalMessage(internal));
  EXPECT_EQ(unstarted.command(), kKaloCommandMediaMessage);
  EXPECT_FALSE(unstarted.MakeMediaInternalMessage(nullptr));
}

// A record from another application is outside data: values of the wrong kind read as absent.
TEST_F(KaloRecordTest, ValuesOfTheWrongKindReadAsAbsent) {
  // A dictionary command and a data result read as absent, so the record makes no request.
  auto command = incoming({{"command", ns::Dictionary{{"a", "b"}}}, {"result", ns::Data{1}}});
  EXPECT_EQ(command->command(), 0u);
  EXPECT_EQ(command->result(), 0);
  EXPECT_EQ(command->DataToReq(), nullptr);

  // Data where text is expected and an array where an account is expected both read as absent.
  auto text = incoming({{"command", "1020"}, {"title", ns::Data{'h', 'i'}}, {"account", ns::Array{1}}});
  EXPECT_FALSE(text->textMessage());
  EXPECT_FALSE(text->conversationAccount());

  // Integer command and object type are accepted where numbers are expected, but the integer
  // address and mistyped title, description and thumbnail are dropped while the message is still
  // made.
  auto media = incoming({{"command", 1010},
                         {"objectType", 5},
                         {"title", ns::Data{1}},
                         {"thumbData", "not data"},
                         {"mediaUrl", 12},
                         {"description", ns::Array{}}});
  EXPECT_EQ(media->command(), 1010u);
  auto message = media->mediaMessage();
  ASSERT_NE(message, nullptr);
  EXPECT_FALSE(message->title());
  EXPECT_FALSE(message->descriptionText());
  EXPECT_FALSE(message->thumbData());
  auto object = std::dynamic_pointer_cast<KLWebpageObject>(message->mediaObject());
  ASSERT_NE(object, nullptr);
  EXPECT_FALSE(object->webpageUrl());
  // Without an address, bytes or extension information the internal message is not made.
  EXPECT_EQ(media->mediaInternalMessage(), nullptr);  // no address, bytes or extension information

  // A dictionary object type gives no message, and a data scope gives no authorisation request.
  EXPECT_EQ(incoming({{"command", "1010"}, {"objectType", ns::Dictionary{}}})->mediaMessage(), nullptr);
  EXPECT_EQ(incoming({{"command", "1030"}, {"scope", ns::Data{1}}})->authRequest(), nullptr);
}

}  // namespace
