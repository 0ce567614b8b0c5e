// The Kalo exchange with a fake Kalo application, below and from system version 7.
#include <gtest/gtest.h>

#include "platform/foundation/property_list.h"
#include "src/sdk/kalo/app_communicate.h"
#include "src/sdk/kalo/kalo_api_util.h"
#include "tests/sdk/kalo/kalo_exchange_support.h"
#include "tests/sdk/kalo/kalo_test_support.h"
#include "peers/kalo_app.h"

namespace {

using kalotest::kAppID;
using qmpeers::KaloApp;

// Each test runs once per system version. Below 7 the records travel on the named "kalo_data"
// pasteboard; from 7 on they travel on the general pasteboard.
class KaloExchangeTest : public kalotest::KaloDeviceTest, public ::testing::WithParamInterface<const char*> {
 protected:
  KaloExchangeTest() : KaloDeviceTest(GetParam()) {}

  // This is a string comparison: "7.0" >= "7" holds and "6.1" >= "7" does not. That is enough for
  // the two versions this suite uses.
  bool modern() const { return std::string(GetParam()) >= "7"; }

  // Builds a web page share with a title, a description and a thumbnail; only the scene differs
  // between callers.
  static std::shared_ptr<SendMessageToKLReq> shareWebpage(int32_t scene) {
    auto page = KLWebpageObject::object();
    page->setWebpageUrl("http://share.quillmere.invalid/secret/42.html");
    auto message = KLMediaMessage::message();
    message->setTitle("秘密");
    message->setDescription("今天的秘密");
    message->setThumbImage(kalotest::smallPicture());
    message->setMediaObject(page);
    auto request = std::make_shared<SendMessageToKLReq>();
    request->setMessage(message);
    request->setScene(scene);
    return request;
  }

  // Where a request to Kalo is sent, and where Kalo's answer comes back in through the routing
  // delegate.
  static std::string sendURL() { return std::string("kaloapp://app/") + kAppID + "/sendreq/?"; }
  static std::string answerURL() { return std::string(kAppID) + "://platformId=kalo"; }

  // The content item of the pasteboard that carries records on this system.
  std::optional<ns::Data> carried() const {
    // Below 7 the named pasteboard may not exist yet, and a missing board reads as no data.
    if (modern()) return ui::Pasteboard::generalPasteboard()->dataForPasteboardType("content");
    auto board = ui::Pasteboard::pasteboardWithName("kalo_data", false);
    return board ? board->dataForPasteboardType("content") : std::nullopt;
  }
  static ns::Value listIn(const std::optional<ns::Data>& data) {
    // Returns a nil Value when there is no data, so callers can test isDictionary() directly.
    return data ? ns::PropertyListSerialization::propertyListWithData(*data) : ns::Value();
  }
};

INSTANTIATE_TEST_SUITE_P(SystemVersions, KaloExchangeTest, ::testing::Values("6.1", "7.0"));

// This is the whole round trip. sendReq opens the send URL, and the fake reads the record and
// answers with result -2 by opening answerURL(). The routing delegate then passes that answer to
// handleOpenURL, which turns it into one SendMessageToKLResp.
TEST_P(KaloExchangeTest, AShareReachesKaloAndItsAnswerReachesOnRespOnce) {
  qmpeers::KaloApp kaloApp;
  kaloApp.setAnswerResult(-2);
  ASSERT_TRUE(KLApi::registerApp(std::string(kAppID)));
  ASSERT_TRUE(KLApi::isKLAppInstalled());
  ASSERT_TRUE(KLApi::sendReq(shareWebpage(1)));
  // pumpUntil runs the main loop until the fake's answer has reached onResp.
  ASSERT_TRUE(pumpUntil([&] { return !kalo_->responses.empty(); }));

  auto received = kaloApp.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].url, sendURL());
  ASSERT_TRUE(received[0].record);
  const ns::Dictionary& record = *received[0].record;
  // Every record value is text. A web page share is command "1010" with objectType "5", and sdkver
  // equals getApiVersion(). No account is sent, because no conversation from Kalo preceded this
  // send.
  EXPECT_EQ(record.get("command"), ns::Value("1010"));
  EXPECT_EQ(record.get("returnFromApp"), ns::Value("0"));
  EXPECT_EQ(record.get("result"), ns::Value("1"));
  EXPECT_EQ(record.get("sdkver"), ns::Value("1.4.2.1"));
  EXPECT_EQ(record.get("scene"), ns::Value("1"));
  EXPECT_EQ(record.get("objectType"), ns::Value("5"));
  EXPECT_EQ(record.get("mediaUrl"), ns::Value("http://share.quillmere.invalid/secret/42.html"));
  EXPECT_EQ(record.get("title"), ns::Value("秘密"));
  EXPECT_TRUE(record.get("thumbData").isData());
  EXPECT_FALSE(record.contains("account"));

  ASSERT_EQ(app_->urls, std::vector<std::string>{answerURL()});
  ASSERT_EQ(kalo_->responses.size(), 1u);
  EXPECT_TRUE(kalo_->responses[0]->isKindOf(SendMessageToKLResp::staticClass()));
  EXPECT_EQ(kalo_->responses[0]->errCode(), -2);
  EXPECT_TRUE(kalo_->requests.empty());

  // The record was taken with the first reading.
  EXPECT_FALSE(KLApi::handleOpenURL(answerURL(), kalo_));
  EXPECT_EQ(kalo_->responses.size(), 1u);
}

// An image share is objectType "2". The fake reports the bytes it found, wherever the kit placed
// them.
TEST_P(KaloExchangeTest, PictureBytesTravelWhereTheSystemCarriesThem) {
  qmpeers::KaloApp kaloApp;
  kaloApp.setAnswerResult(std::nullopt);
  ASSERT_TRUE(KLApi::registerApp(std::string(kAppID)));
  const ns::Data picture = *gfx::JPEGRepresentation(*kalotest::smallPicture(), 0.9);
  auto image = KLImageObject::object();
  image->setImageData(picture);
  auto message = KLMediaMessage::message();
  message->setMediaObject(image);
  auto request = std::make_shared<SendMessageToKLReq>();
  request->setMessage(message);
  ASSERT_TRUE(KLApi::sendReq(request));
  ASSERT_TRUE(pumpUntil([&] { return !kaloApp.received().empty(); }));

  const auto got = kaloApp.received()[0];
  ASSERT_TRUE(got.record);
  EXPECT_EQ(got.record->get("objectType"), ns::Value("2"));
  EXPECT_EQ(got.fileData, picture);
  // From 7 on the bytes are inside the record; below, beside it on "kalo_file".
  EXPECT_EQ(got.record->contains("fileData"), modern());
}

// Below 7, our entry is added beside the other application's entry on "kalo_data", which comes
// first. From 7 on, the general pasteboard is replaced outright, leaving one item and dropping the
// copied text.
TEST_P(KaloExchangeTest, SendingKeepsOtherApplicationsRecordsOnlyBelowSeven) {
  qmpeers::KaloApp kaloApp;
  ASSERT_TRUE(KLApi::registerApp(std::string(kAppID)));
  const ns::Dictionary other{{"command", "2020"}, {"result", "0"}};
  auto data = ui::Pasteboard::pasteboardWithName("kalo_data", true);
  data->setData(*KaloApiUtil::dataFromPropertyList(ns::Dictionary{{"klother", other}}), "content");
  ui::Pasteboard::generalPasteboard()->setString("copied text");

  ASSERT_TRUE(KLApi::sendReq(shareWebpage(0)));
  // Looked at before Kalo runs.
  const ns::Value list = listIn(carried());
  ASSERT_TRUE(list.isDictionary());
  std::vector<ns::Value> expected{ns::Value(kAppID)};
  if (!modern()) expected.insert(expected.begin(), ns::Value("klother"));
  EXPECT_EQ(list.asDictionary()->keys(), expected);
  if (modern()) {
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->numberOfItems(), 1u);
    EXPECT_FALSE(ui::Pasteboard::generalPasteboard()->string());
  } else {
    EXPECT_EQ(ui::Pasteboard::generalPasteboard()->string(), "copied text");
  }
}

// Below 7 "kalo_data" is shared by every application that exchanges with Kalo.
class KaloNamedPasteboardTest : public kalotest::KaloDeviceTest {
 protected:
  KaloNamedPasteboardTest() : KaloDeviceTest("6.1") {}
};

// The fake writes our entry next to "klother". After the answer is read, only our entry is gone
// and the other application's entry is byte-for-byte what was seeded.
TEST_F(KaloNamedPasteboardTest, ReadingAnAnswerLeavesOtherApplicationsRecordsInPlace) {
  qmpeers::KaloApp kaloApp;
  ASSERT_TRUE(KLApi::registerApp(std::string(kAppID)));
  const ns::Dictionary other{{"command", "2020"}, {"result", "0"}};
  auto data = ui::Pasteboard::pasteboardWithName("kalo_data", true);
  data->setData(*KaloApiUtil::dataFromPropertyList(ns::Dictionary{{"klother", other}}), "content");

  kaloApp.send(kAppID, 2020);
  ASSERT_TRUE(pumpUntil([&] { return !kalo_->responses.empty(); }));
  EXPECT_EQ(ns::PropertyListSerialization::propertyListWithData(*data->dataForPasteboardType("content")),
            ns::Value(ns::Dictionary{{"klother", other}}));
}

// A nil delegate, a foreign scheme and a scheme that merely contains the id are all refused
// without reading or clearing the record. A proper answer afterwards still yields exactly one
// response.
TEST_P(KaloExchangeTest, ANilDelegateOrAnotherSchemeLeavesThePasteboardUntouched) {
  qmpeers::KaloApp kaloApp;
  ASSERT_TRUE(KLApi::registerApp(std::string(kAppID)));
  kaloApp.send(kAppID, 2020);
  const auto before = carried();
  ASSERT_TRUE(before && !before->empty());

  EXPECT_FALSE(KLApi::handleOpenURL(answerURL(), nullptr));
  EXPECT_FALSE(KLApi::handleOpenURL("sy418305927://response?id=1", kalo_));
  EXPECT_FALSE(KLApi::handleOpenURL(std::string("xx") + kAppID + "://", kalo_));
  EXPECT_EQ(carried(), before);
  EXPECT_TRUE(kalo_->responses.empty());

  EXPECT_TRUE(KLApi::handleOpenURL(answerURL(), kalo_));
  EXPECT_EQ(kalo_->responses.size(), 1u);
}

TEST_P(KaloExchangeTest, EachIncomingCommandMakesItsObjectOrNone) {
  struct Case {
    uint32_t command;
    ns::Dictionary extra;
    bool handled;
    const ns::Class* request;  // the request the delegate gets, if any
  };
  // Commands 1020 and 2030 are accepted but give the delegate nothing. Command 2000 yields
  // GetMessageFromKLReq and 2040 yields LaunchFromKLReq. Command 1010 is accepted only with
  // objectType "7", which yields ShowMessageFromKLReq. Any other object type makes handleOpenURL
  // return false.
  const std::vector<Case> cases{
      {1020, {{"title", "你好"}}, true, nullptr},
      {2030, {}, true, nullptr},
      {2000, {}, true, &GetMessageFromKLReq::staticClass()},
      {2040, {}, true, &LaunchFromKLReq::staticClass()},
      {1010, {{"objectType", "7"}, {"extInfo", "secret=42"}}, true, &ShowMessageFromKLReq::staticClass()},
      {1010, {{"objectType", "5"}, {"mediaUrl", "http://a.invalid/"}}, false, nullptr},
      {1010, {{"objectType", "9"}}, false, nullptr},
  };
  qmpeers::KaloApp kaloApp;
  ASSERT_TRUE(KLApi::registerApp(std::string(kAppID)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    auto delegate = std::make_shared<kalotest::RecordingKaloDelegate>();
    // Each send overwrites the record, so every case is read on its own. A fresh delegate per case
    // keeps the counts separate.
    kaloApp.send(kAppID, c.command, c.extra, ns::Data{1, 2, 3});
    EXPECT_EQ(KLApi::handleOpenURL(answerURL(), delegate), c.handled);
    EXPECT_TRUE(delegate->responses.empty());
    ASSERT_EQ(delegate->requests.size(), c.request ? 1u : 0u);
    if (c.request) EXPECT_TRUE(delegate->requests[0]->isKindOf(*c.request));
  }
}

TEST_P(KaloExchangeTest, AShowRequestCarriesTheExtensionAndItsBytes) {
  qmpeers::KaloApp kaloApp;
  ASSERT_TRUE(KLApi::registerApp(std::string(kAppID)));
  // The title and extInfo come from the record, while the bytes arrive as the extension's
  // fileData.
  kaloApp.send(kAppID, 1010, {{"objectType", "7"}, {"extInfo", "secret=42"}, {"title", "看看"}}, ns::Data{7, 8, 9});
  ASSERT_TRUE(KLApi::handleOpenURL(answerURL(), kalo_));
  ASSERT_EQ(kalo_->requests.size(), 1u);
  auto show = std::static_pointer_cast<ShowMessageFromKLReq>(kalo_->requests[0]);
  ASSERT_TRUE(show->message());
  EXPECT_EQ(show->message()->title(), "看看");
  auto extension = std::dynamic_pointer_cast<KLAppExtendObject>(show->message()->mediaObject());
  ASSERT_TRUE(extension);
  EXPECT_EQ(extension->extInfo(), "secret=42");
  EXPECT_EQ(extension->fileData(), (ns::Data{7, 8, 9}));
}

// When responds() reports a callback as missing, the URL is still accepted (true) but the callback
// is not made.
TEST_P(KaloExchangeTest, ADelegateWithoutOnReqStillAcceptsARequestWithoutACall) {
  qmpeers::KaloApp kaloApp;
  ASSERT_TRUE(KLApi::registerApp(std::string(kAppID)));
  auto onlyResp = std::make_shared<kalotest::RecordingKaloDelegate>(false, true);
  kaloApp.send(kAppID, 2000);
  EXPECT_TRUE(KLApi::handleOpenURL(answerURL(), onlyResp));
  EXPECT_TRUE(onlyResp->requests.empty());

  auto onlyReq = std::make_shared<kalotest::RecordingKaloDelegate>(true, false);
  kaloApp.send(kAppID, 2020);
  EXPECT_TRUE(KLApi::handleOpenURL(answerURL(), onlyReq));
  EXPECT_TRUE(onlyReq->responses.empty());
}

// The response to a 2000 request goes to the sendresp URL as command "1020" with returnFromApp
// "1". Its errCode 3 becomes result "3", and the text becomes the title. Kalo's account "conv-7"
// is echoed back once: the next sendReq carries no account.
TEST_P(KaloExchangeTest, TheAnswerGoesBackIntoKalosConversationOnce) {
  qmpeers::KaloApp kaloApp;
  kaloApp.setAnswerResult(std::nullopt);
  kaloApp.setAccount("conv-7");
  ASSERT_TRUE(KLApi::registerApp(std::string(kAppID)));
  kaloApp.send(kAppID, 2000);
  ASSERT_TRUE(pumpUntil([&] { return !kalo_->requests.empty(); }));

  auto answer = std::make_shared<GetMessageFromKLResp>();
  answer->setBText(true);
  answer->setText("一个秘密");
  answer->setErrCode(3);
  ASSERT_TRUE(KLApi::sendResp(answer));
  // Waiting for the first delivery before sending again keeps the order of received() fixed.
  ASSERT_TRUE(pumpUntil([&] { return kaloApp.received().size() == 1; }));
  ASSERT_TRUE(KLApi::sendReq(shareWebpage(0)));
  ASSERT_TRUE(pumpUntil([&] { return kaloApp.received().size() == 2; }));

  const auto got = kaloApp.received();
  EXPECT_EQ(got[0].url, std::string("kaloapp://app/") + kAppID + "/sendresp/?");
  ASSERT_TRUE(got[0].record);
  EXPECT_EQ(got[0].record->get("command"), ns::Value("1020"));
  EXPECT_EQ(got[0].record->get("title"), ns::Value("一个秘密"));
  EXPECT_EQ(got[0].record->get("returnFromApp"), ns::Value("1"));
  EXPECT_EQ(got[0].record->get("result"), ns::Value("3"));
  EXPECT_EQ(got[0].record->get("account"), ns::Value("conv-7"));
  ASSERT_TRUE(got[1].record);
  EXPECT_FALSE(got[1].record->contains("account"));
}

// Before registerApp succeeds, every probe and send returns false and nothing is written. drain()
// then shows that no URL was queued either. registerApp refuses a missing id.
TEST_P(KaloExchangeTest, NothingIsSentOrProbedBeforeRegistration) {
  qmpeers::KaloApp kaloApp;
  EXPECT_FALSE(KLApi::isKLAppInstalled());
  EXPECT_FALSE(KLApi::openKLApp());
  EXPECT_FALSE(KLApi::sendReq(shareWebpage(0)));
  EXPECT_FALSE(KLApi::sendReq(nullptr));
  EXPECT_FALSE(KLApi::registerApp(std::nullopt));
  EXPECT_FALSE(carried());
  drain();
  EXPECT_TRUE(kaloApp.received().empty());

  ASSERT_TRUE(KLApi::registerApp(std::string(kAppID)));
  // A message the record cannot carry is refused and nothing is written.
  auto bare = KLMediaMessage::message();
  auto request = std::make_shared<SendMessageToKLReq>();
  request->setMessage(bare);
  EXPECT_FALSE(KLApi::sendReq(request));
  EXPECT_FALSE(carried());
  EXPECT_TRUE(KLApi::openKLApp());
  ASSERT_TRUE(pumpUntil([&] { return !kaloApp.received().empty(); }));
  // openKLApp opens the bare app URL, with nothing after the id's slash.
  EXPECT_EQ(kaloApp.received()[0].url, std::string("kaloapp://app/") + kAppID + "/");
}

TEST_P(KaloExchangeTest, ContentThatIsNoDictionaryReadsAsNoRecord) {
  ASSERT_TRUE(KLApi::registerApp(std::string(kAppID)));
  auto board = modern() ? ui::Pasteboard::generalPasteboard() : ui::Pasteboard::pasteboardWithName("kalo_data", true);
  struct Case {
    const char* name;
    ns::Data content;
    bool blanked;
  };
  // Content that does not parse is left as it was. Content that parses but has the wrong shape is
  // replaced with empty data. Only the entry without a command is also accepted (handled is true).
  const std::vector<Case> cases{
      {"not a list", ns::dataFromString("<plist>broken"), false},
      {"a list of no dictionary", *KaloApiUtil::dataFromPropertyList(ns::Array{"a", 1}), true},
      {"an entry of no dictionary", *KaloApiUtil::dataFromPropertyList(ns::Dictionary{{kAppID, "2020"}}), true},
      {"an entry without command", *KaloApiUtil::dataFromPropertyList(ns::Dictionary{{kAppID, ns::Dictionary{}}}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    board->setData(c.content, "content");
    // The scheme alone is enough to reach the kit; nothing after "://" is needed.
    const bool handled = KLApi::handleOpenURL(std::string(kAppID) + "://", kalo_);
    // A record without a command makes nothing and is accepted, as an unknown command is.
    EXPECT_EQ(handled, std::string(c.name) == "an entry without command");
    EXPECT_EQ(board->dataForPasteboardType("content"), c.blanked ? ns::Data() : c.content);
  }
  EXPECT_TRUE(kalo_->requests.empty());
  EXPECT_TRUE(kalo_->responses.empty());
}

}  // namespace
