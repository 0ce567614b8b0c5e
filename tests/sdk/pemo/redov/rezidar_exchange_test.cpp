// The exchange with a fake REdov application: exchange URLs, requests taken off the general
// pasteboard, declined requests sent back, and the result codes of sending a response.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/bundle.h"
#include "platform/foundation/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/pemo/redov/rezidar_api_interface.h"
#include "src/sdk/pemo/redov/rezidar_api_util.h"
#include "src/sdk/pemo/redov/rezidar_message_obj.h"
#include "src/sdk/pemo/redov/rezidar_message_pack.h"
#include "src/sdk/pemo/redov/rezidar_message_parse.h"
#include "src/sdk/pemo/redov/rezidar_req_mgr.h"
#include "src/sdk/pemo/redov/rezidar_url_decoder.h"
#include "src/sdk/pemo/request/api_response.h"
#include "peers/redov_app.h"
#include "tests/support/main_loop.h"

namespace {

using qmpeers::REdovApp;

// Set as the main bundle's CFBundleIdentifier by infoWith; its MD5 is the pasteboard type the kit
// uses.
constexpr const char* kBundleID = "com.velmor.quillmere";
// The scheme listed under the URL type named rezidarApiIdentifier. Only URLs with this scheme
// count as exchange URLs.
constexpr const char* kExchangeScheme = "rezidar100.redov";

// Stores every request passed to onRezidarReq and returns a fixed answer. Returning false declines
// the request, and the tests show that a declined request is sent back as a response. When
// respondsToOnRezidarReq is false, the kit never calls onRezidarReq.
class RecordingDelegate : public RezidarApiInterfaceDelegate {
 public:
  explicit RecordingDelegate(bool answer, bool responds = true) : answer_(answer), responds_(responds) {}
  bool onRezidarReq(const std::shared_ptr<RezidarApiReq>& req) override {
    requests.push_back(req);
    return answer_;
  }
  bool respondsToOnRezidarReq() const override { return responds_; }
  std::vector<std::shared_ptr<RezidarApiReq>> requests;

 private:
  bool answer_;
  bool responds_;
};

// Always lists one unnamed type with the plain "rezidar100" scheme. exchangeType adds the named
// exchange type. Leaving out the identifier makes pasteboardType fall back to the MD5 of
// "kRezidarApiPastBoard".
ns::Dictionary infoWith(bool exchangeType, bool identifier = true) {
  ns::Array types{ns::Dictionary{{"CFBundleURLSchemes", ns::Array{"rezidar100"}}}};
  if (exchangeType) {
    types.push_back(ns::Dictionary{{"CFBundleURLName", "rezidarApiIdentifier"},
                                   {"CFBundleURLSchemes", ns::Array{kExchangeScheme}}});
  }
  ns::Dictionary info{{"CFBundleURLTypes", types}};
  if (identifier) info.set("CFBundleIdentifier", kBundleID);
  return info;
}

class RezidarExchangeTest : public qmtest::MainLoopTest {
 protected:
  // Resets every shared singleton and gives the pasteboard a fresh folder. The main bundle is
  // installed before REdovApp is created.
  RezidarExchangeTest() {
    ui::Application::resetForTesting();
    ui::ApplicationRegistry::resetForTesting();
    RezidarReqMgr::resetForTesting();
    RezidarApiInterface::resetForTesting();
    ui::Pasteboard::resetForTesting(ns::paths::makeTemporaryDirectory("redov-exchange"));
    ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary(infoWith(true)));
    redov_ = std::make_unique<qmpeers::REdovApp>();
  }
  ~RezidarExchangeTest() override {
    // The fake application goes first because it is installed in the registry the later resets
    // clear. The error_code keeps a missing pasteboard folder from throwing.
    redov_.reset();
    ns::Bundle::setMainBundle(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(ui::Pasteboard::sharedFolder(), ec);
    ui::Pasteboard::resetForTesting();
    ui::ApplicationRegistry::resetForTesting();
    ui::Application::resetForTesting();
    RezidarReqMgr::resetForTesting();
  }

  // An exchange URL for a request the fake application put on the pasteboard.
  std::string send(const qmpeers::REdovApp::Request& request) { return redov_->sendRequest(kExchangeScheme, kBundleID, request); }

  // The request the URL carries, as the kit reads it.
  std::shared_ptr<RezidarApiReq> requestOf(const qmpeers::REdovApp::Request& request) {
    // Gives nullptr when the URL carries nothing readable, or when what it carries is not a
    // request.
    return std::dynamic_pointer_cast<RezidarApiReq>(RezidarMessageParse::parseRezidarMessage(send(request)));
  }

  std::vector<qmpeers::REdovApp::Received> awaitResponses(size_t count) {
    // Responses arrive only as the main loop runs; pumpUntil runs it until count responses are in.
    // Because EXPECT does not stop the test, whatever arrived is returned.
    EXPECT_TRUE(pumpUntil([&] { return redov_->received().size() >= count; }));
    return redov_->received();
  }

  // Installed in the registry: replace it only after the one before has gone.
  std::unique_ptr<qmpeers::REdovApp> redov_;
};

TEST_F(RezidarExchangeTest, ExchangeURLsAreTheAppsOwn) {
  const std::string items = "?kPastboardName=n&kPastboardType=t";
  struct Case {
    std::string url;
    bool accepted;
  };
  // A URL is accepted only with the exchange scheme, the host kDidoreReqContent, and the path
  // kRezidarReqContent or kRezidarRespContent. A wrong host, an empty or missing path, an unknown
  // path, the plain rezidar100 scheme, or text that is no URL is refused.
  const Case cases[] = {
      {std::string(kExchangeScheme) + "://kDidoreReqContent/kRezidarReqContent" + items, true},
      {std::string(kExchangeScheme) + "://kDidoreReqContent/kRezidarRespContent" + items, true},
      {std::string(kExchangeScheme) + "://kRezidarReqContent/kRezidarReqContent" + items, false},
      {std::string(kExchangeScheme) + "://kDidoreReqContent/" + items, false},
      {std::string(kExchangeScheme) + "://kDidoreReqContent" + items, false},
      {std::string(kExchangeScheme) + "://kDidoreReqContent/kRezidarOtherContent" + items, false},
      {"rezidar100://kDidoreReqContent/kRezidarReqContent" + items, false},
      {"no url at all", false},
  };
  for (const Case& c : cases) EXPECT_EQ(RezidarApiInterface::canOpenURL(c.url, nullptr), c.accepted) << c.url;

  // Without the "rezidarApiIdentifier" type nothing is an exchange URL.
  ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary(infoWith(false)));
  // The URL accepted above is refused once the bundle lists no exchange type, and handleOpenURL
  // then reports failure.
  EXPECT_FALSE(RezidarApiInterface::canOpenURL(cases[0].url, nullptr));
  EXPECT_FALSE(RezidarApiInterface::handleOpenURL(send({}), std::make_shared<RecordingDelegate>(true)));
}

TEST_F(RezidarExchangeTest, ARequestIsReadOnce) {
  qmpeers::REdovApp::Request sent;
  sent.seq = 42;
  sent.description = "desc";
  const std::string url = send(sent);
  // Sending puts the archived request on the general pasteboard under this app's pasteboard type.
  EXPECT_TRUE(ui::Pasteboard::generalPasteboard()->dataForPasteboardType(RezidarApiUtil::pasteboardType()));
  const auto request = std::dynamic_pointer_cast<RezidarApiReq>(RezidarMessageParse::parseRezidarMessage(url));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->nSeq(), 42);
  // A Request left at its defaults arrives with platform 1.
  EXPECT_EQ(request->nPlatform(), 1);
  EXPECT_EQ(request->sDescription(), "desc");
  // The first parse consumed the pasteboard data, so the same URL yields nothing a second time,
  // and handleOpenURL fails.
  EXPECT_EQ(RezidarMessageParse::parseRezidarMessage(url), nullptr);
  EXPECT_FALSE(RezidarApiInterface::handleOpenURL(url, std::make_shared<RecordingDelegate>(true)));
}

TEST_F(RezidarExchangeTest, ADeclinedRequestGoesBackWrapped) {
  qmpeers::REdovApp::Request sent;
  sent.seq = 9;
  sent.appId = "100";
  sent.messages = {{qmpeers::REdovApp::Content::Class::Image,
                    {{"nVersion", 1}, {"sUrl", "http://p"}, {"description", "d"}, {"nType", 1}}}};
  auto declining = std::make_shared<RecordingDelegate>(false);
  // handleOpenURL reports true even though the delegate declined; the decline itself is what
  // triggers the response.
  EXPECT_TRUE(RezidarApiInterface::handleOpenURL(send(sent), declining));
  ASSERT_EQ(declining->requests.size(), 1u);

  const auto responses = awaitResponses(1);
  const qmpeers::REdovApp::Received& got = responses.at(0);
  // rfind with position 0 is a prefix test: the response goes to REdov's reqContent scheme on the
  // kRezidarRespContent path.
  EXPECT_EQ(got.url.rfind("zevadudeve.redov.reqContent://kDidoreReqContent/kRezidarRespContent?", 0), 0u) << got.url;
  EXPECT_EQ(got.pasteboardName, ui::kPasteboardNameGeneral);
  EXPECT_EQ(got.pasteboardType, RezidarApiUtil::md5(std::string(kBundleID)));
  ASSERT_TRUE(got.decoded);
  // A declined request is answered with code -1 and no message. The original request is echoed
  // inside, with its contents re-encoded as the kit's image class.
  EXPECT_EQ(got.retCode, -1);
  EXPECT_EQ(got.retMsg, std::nullopt);
  ASSERT_TRUE(got.request);
  EXPECT_EQ(got.request->get("class"), ns::Value("RezidarApiReq"));
  EXPECT_EQ(got.request->get("nSeq"), ns::Value(9));
  EXPECT_EQ(got.request->get("nPlatform"), ns::Value(1));
  EXPECT_EQ(got.request->get("sAppID"), ns::Value("100"));
  const ns::Value content = got.request->get("arrMessage").at(0);
  EXPECT_EQ(content["class"], ns::Value("RezidarImageMessageObjV1"));
  EXPECT_EQ(content["sUrl"], ns::Value("http://p"));
  EXPECT_EQ(content["description"], ns::Value("d"));
  EXPECT_EQ(content["nType"], ns::Value(1));
  // imageWidth was never sent, yet the re-encoded content always includes it as a number.
  EXPECT_TRUE(content["imageWidth"].isNumber());
}

TEST_F(RezidarExchangeTest, OnlyADecliningDelegateSendsAnything) {
  // An accepting delegate, a delegate that does not respond, and no delegate at all: each request
  // is taken, and none of them sends anything back.
  const std::shared_ptr<RecordingDelegate> delegates[] = {
      std::make_shared<RecordingDelegate>(true),
      std::make_shared<RecordingDelegate>(false, /*responds=*/false),
      nullptr,
  };
  for (const auto& delegate : delegates) {
    EXPECT_TRUE(RezidarApiInterface::handleOpenURL(send({}), delegate));
    if (delegate) EXPECT_EQ(delegate->requests.size(), delegate->respondsToOnRezidarReq() ? 1u : 0u);
  }
  // The marker: a declined request is answered, and nothing came before its answer.
  EXPECT_TRUE(RezidarApiInterface::handleOpenURL(send({}), std::make_shared<RecordingDelegate>(false)));
  EXPECT_EQ(awaitResponses(1).size(), 1u);
  // The registry logs every URL opened through it, including the four that send used to deliver
  // requests.
  EXPECT_EQ(ui::ApplicationRegistry::shared().openedURLs().size(), 5u);  // four requests, one answer
}

TEST_F(RezidarExchangeTest, ClassesTheAppLacksDecodeAsTheirExchangeAncestor) {
  qmpeers::REdovApp::Request sent;
  sent.messages = {{qmpeers::REdovApp::Content::Class::NewerImage, {{"nVersion", 5}, {"sUrl", "http://new"}}}};
  const auto request = requestOf(sent);
  ASSERT_TRUE(request);
  // The newer image class is unknown to the kit, so the content decodes as
  // RezidarImageMessageObjV1 and keeps both sUrl and nVersion 5.
  const auto image = request->arrMessage()->at(0).objectAs<RezidarImageMessageObjV1>();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->className(), "RezidarImageMessageObjV1");
  EXPECT_EQ(image->sUrl(), "http://new");
  EXPECT_EQ(image->nVersion(), 5);
}

TEST_F(RezidarExchangeTest, ArchivesOutsideTheExchangeAreAMissingMessage) {
  using Class = qmpeers::REdovApp::Content::Class;
  // The kit has this class and can archive it; it is still no part of the exchange.
  ASSERT_TRUE(APIResponse::staticClass().supportsCoding());
  // A single content of a class outside the exchange makes the whole request fail to parse, not
  // just that content.
  for (const Class cls : {Class::Sticker, Class::NotExchange}) {
    qmpeers::REdovApp::Request sent;
    sent.messages = {{cls, {{"nVersion", 1}}}};
    EXPECT_EQ(requestOf(sent), nullptr) << static_cast<int>(cls);
  }
  const std::string type = RezidarApiUtil::pasteboardType();
  const ns::Data archive = qmpeers::REdovApp::archive({});
  // One stray byte, and the first half of a valid archive, both fail to decode.
  const ns::Data notArchives[] = {ns::Data{'x'}, ns::Data(archive.begin(), archive.begin() + archive.size() / 2)};
  for (const ns::Data& data : notArchives) {
    const std::string url = qmpeers::REdovApp::placeRequest(kExchangeScheme, data, type);
    EXPECT_FALSE(RezidarApiInterface::handleOpenURL(url, std::make_shared<RecordingDelegate>(false)));
  }
  // A URL naming no pasteboard type, or one that holds nothing.
  EXPECT_FALSE(RezidarApiInterface::handleOpenURL(
      std::string(kExchangeScheme) + "://kDidoreReqContent/kRezidarReqContent", std::make_shared<RecordingDelegate>(true)));
  // A type name under which the pasteboard holds no data.
  EXPECT_FALSE(RezidarApiInterface::handleOpenURL(
      std::string(kExchangeScheme) + "://kDidoreReqContent/kRezidarReqContent?kPastboardType=empty",
      std::make_shared<RecordingDelegate>(true)));
}

TEST_F(RezidarExchangeTest, AResponseURLIsTakenButNotDelivered) {
  // respFromReq builds a response to a parsed request; it is non-null here only because the
  // request parsed.
  const auto response = RezidarApiResp::respFromReq(requestOf({}));
  ASSERT_TRUE(response);
  RezidarMessagePack::packRezidarReqMessage(*RezidarMessagePack::dataWithRezidarReqMessage(response), std::nullopt);
  auto delegate = std::make_shared<RecordingDelegate>(true);
  const std::string url = std::string(kExchangeScheme) + "://kDidoreReqContent/kRezidarRespContent?kPastboardType=" +
                          RezidarApiUtil::pasteboardType();
  // A response URL is accepted by canOpenURL, but handleOpenURL reports failure and never calls
  // the delegate.
  EXPECT_FALSE(RezidarApiInterface::handleOpenURL(url, delegate));
  EXPECT_TRUE(delegate->requests.empty());
  // A content object on its own is not a request or response message, so it cannot be archived
  // this way.
  EXPECT_EQ(RezidarMessagePack::dataWithRezidarReqMessage(std::make_shared<RezidarTextMessageObjV1>()), std::nullopt);
}

TEST_F(RezidarExchangeTest, ResultCodesOfSendingAResponse) {
  qmpeers::REdovApp::Request pemo;
  // Platform 0 marks the request as coming from Pemo rather than from REdov.
  pemo.platform = 0;
  const auto toPemo = RezidarApiResp::respFromReq(requestOf(pemo));
  const auto toREdov = RezidarApiResp::respFromReq(requestOf({}));
  qmpeers::REdovApp::Request invalid;
  invalid.messages = {{qmpeers::REdovApp::Content::Class::Image, {{"nVersion", 1}, {"nType", 1}}}};
  const auto withInvalidContent = RezidarApiResp::respFromReq(requestOf(invalid));
  ASSERT_TRUE(toPemo && toREdov && withInvalidContent);
  const size_t opened = ui::ApplicationRegistry::shared().openedURLs().size();

  // Result codes seen here: -1 for no response, 0 for a response to a Pemo request, 3 for invalid
  // content (an image without sUrl), 2 for the old REdov, and 1 when no REdov is installed. None
  // of these calls opens a URL.
  EXPECT_EQ(RezidarApiInterface::sendRespMessageToRezidarApp(nullptr), -1);
  EXPECT_EQ(RezidarApiInterface::sendRespMessageToRezidarApp(toPemo), 0);
  EXPECT_EQ(RezidarApiInterface::sendRespMessageToRezidarApp(withInvalidContent), 3);
  EXPECT_EQ(ui::ApplicationRegistry::shared().openedURLs().size(), opened);  // nothing was opened

  // The old fake application must be gone from the registry before a new one is installed.
  redov_.reset();
  redov_ = std::make_unique<qmpeers::REdovApp>(qmpeers::REdovApp::Kind::Old);
  EXPECT_EQ(RezidarApiInterface::sendRespMessageToRezidarApp(toREdov), 2);
  redov_.reset();
  EXPECT_EQ(RezidarApiInterface::sendRespMessageToRezidarApp(toREdov), 1);
  EXPECT_EQ(ui::ApplicationRegistry::shared().openedURLs().size(), opened);
}

TEST_F(RezidarExchangeTest, AnArchiveOfTenMegabytesIsTheLargestSent) {
  const auto response = RezidarApiResp::respFromReq(requestOf({}));
  ASSERT_TRUE(response);
  // A message long enough for the archive to come to exactly 10,485,760 bytes.
  size_t length = kRezidarMaxArchiveLength - 1000;
  // Each try changes the message length by the gap between the archive size and the limit. Eight
  // tries bound the search, and the ASSERT that follows confirms the limit was reached exactly.
  for (int tries = 0; tries < 8; ++tries) {
    response->setSRetMsg(std::string(length, 'm'));
    const size_t size = RezidarMessagePack::dataWithRezidarReqMessage(response)->size();
    if (size == kRezidarMaxArchiveLength) break;
    length += kRezidarMaxArchiveLength - size;
  }
  ASSERT_EQ(RezidarMessagePack::dataWithRezidarReqMessage(response)->size(), kRezidarMaxArchiveLength);
  // An archive of exactly the limit is sent (code 0), and the message arrives whole.
  EXPECT_EQ(RezidarApiInterface::sendRespMessageToRezidarApp(response), 0);
  const auto responses = awaitResponses(1);
  ASSERT_TRUE(responses.at(0).decoded);
  EXPECT_EQ(responses.at(0).retMsg->size(), length);

  response->setSRetMsg(std::string(length + 1, 'm'));
  ASSERT_EQ(RezidarMessagePack::dataWithRezidarReqMessage(response)->size(), kRezidarMaxArchiveLength + 1);
  // One byte past the limit gives code 3, the same code as for invalid content.
  EXPECT_EQ(RezidarApiInterface::sendRespMessageToRezidarApp(response), 3);
}

TEST_F(RezidarExchangeTest, ProbesOfTheTwoApplications) {
  // Platform 1 is REdov, which the fixture's fake application provides. Platform 0 is absent until
  // a peer application with the Pemo schemes is installed. Platform 2 is never reported.
  EXPECT_TRUE(RezidarApiInterface::isRezidarAppInstall(1));
  EXPECT_TRUE(RezidarApiInterface::isRezidarAppSupportRezidarApi(1));
  EXPECT_FALSE(RezidarApiInterface::isRezidarAppInstall(0));
  EXPECT_FALSE(RezidarApiInterface::isRezidarAppSupportRezidarApi(0));
  ui::ApplicationRegistry::shared().install(std::make_shared<ui::PeerApplication>(
      "com.pemo.client", std::vector<std::string>{"mpemo", "zevadudeve.pemo.reqContent"}));
  EXPECT_TRUE(RezidarApiInterface::isRezidarAppInstall(0));
  EXPECT_TRUE(RezidarApiInterface::isRezidarAppSupportRezidarApi(0));
  EXPECT_FALSE(RezidarApiInterface::isRezidarAppInstall(2));
  EXPECT_FALSE(RezidarApiInterface::isRezidarAppSupportRezidarApi(2));
  redov_.reset();
  redov_ = std::make_unique<qmpeers::REdovApp>(qmpeers::REdovApp::Kind::Old);
  // The old REdov counts as installed but does not support the API.
  EXPECT_TRUE(RezidarApiInterface::installIphoneREdov());
  EXPECT_FALSE(RezidarApiInterface::iphoneREdovSupportApi());

  // With no response, sending to a third-party app gives code 2, and platform 1 has no install
  // URL.
  EXPECT_EQ(RezidarApiInterface::sendRespMessaageToThirdApp(nullptr, std::string("1")), 2);
  EXPECT_EQ(RezidarApiInterface::getRezidarAppInstallUrl(1), std::nullopt);
  RezidarApiInterface::registApp(std::string("100"));
  EXPECT_EQ(RezidarApiInterface::registeredAppId(), "100");
}

TEST(RezidarApiUtil, DecodingAndHelpers) {
  // The path is what follows the host, without its leading slash. A repeated key keeps its last
  // value. An item without "=" is dropped, while an empty value is kept. Percent escapes are left
  // undecoded.
  const auto decoder = RezidarUrlDecoder::decoderWithUrl("s://h/p/q?a=1&b&c=&a=2&d=%41");
  ASSERT_TRUE(decoder);
  EXPECT_EQ(decoder->scheme(), "s");
  EXPECT_EQ(decoder->host(), "h");
  EXPECT_EQ(decoder->path(), "p/q");
  EXPECT_EQ(decoder->queryItem(), (ns::Dictionary{{"a", "2"}, {"c", ""}, {"d", "%41"}}));
  EXPECT_EQ(RezidarUrlDecoder::decoderWithUrl("s://h?a=1&b&c=")->queryItem(), (ns::Dictionary{{"a", "1"}, {"c", ""}}));
  // A bare trailing slash gives no path at all, rather than an empty one.
  EXPECT_EQ(RezidarUrlDecoder::decoderWithUrl("s://h/")->path(), std::nullopt);
  EXPECT_EQ(RezidarUrlDecoder::decoderWithUrl("s://h/x")->path(), "x");
  EXPECT_EQ(RezidarUrlDecoder::decoderWithUrl("not a url"), nullptr);

  EXPECT_EQ(RezidarApiUtil::md5(std::string("")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(RezidarApiUtil::md5(std::nullopt), std::nullopt);
  // Spaces and each UTF-8 byte of non-ASCII characters are percent-encoded, while "@" and "'" are
  // left as they are.
  EXPECT_EQ(RezidarApiUtil::GetURLWithParam(std::string("b://"), {{"k", "a b@'\u2019"}}), "b://?k=a%20b@'%E2%80%99");
  EXPECT_EQ(RezidarApiUtil::GetURLWithParam(std::nullopt, {}), std::nullopt);

  // This test has no fixture, so it installs the main bundle itself and removes it at the end.
  ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary(infoWith(true)));
  EXPECT_EQ(RezidarApiUtil::pasteboardType(), RezidarApiUtil::md5(std::string(kBundleID)));
  EXPECT_EQ(RezidarApiUtil::scheme("rezidarApiIdentifier"), ns::Value(ns::Array{kExchangeScheme}));
  EXPECT_TRUE(RezidarApiUtil::scheme("other").isNil());
  ns::Bundle::setMainBundle(ns::Bundle::bundleWithInfoDictionary(infoWith(true, /*identifier=*/false)));
  EXPECT_EQ(RezidarApiUtil::pasteboardType(), RezidarApiUtil::md5(std::string("kRezidarApiPastBoard")));
  ns::Bundle::setMainBundle(nullptr);
}

TEST(RezidarReqMgr, PendingRequestsBySequence) {
  RezidarReqMgr::resetForTesting();
  qmpeers::REdovApp::Request first;
  first.seq = 5;
  first.messages = {{qmpeers::REdovApp::Content::Class::Image, {{"nVersion", 1}}},
                    {qmpeers::REdovApp::Content::Class::Text, {{"nVersion", 0}}}};
  qmpeers::REdovApp::Request second;
  second.seq = 6;
  const auto parse = [](const qmpeers::REdovApp::Request& r) {
    return std::dynamic_pointer_cast<RezidarApiReq>(RezidarMessageParse::unarchiveMessage(qmpeers::REdovApp::archive(r)));
  };
  const auto a = parse(first);
  const auto b = parse(second);
  RezidarReqMgr& registry = RezidarReqMgr::instance();
  // addReq rejects nullptr with -1 and numbers requests from 1 as they are added.
  EXPECT_EQ(registry.addReq(nullptr), -1);
  EXPECT_EQ(registry.addReq(a), 1);
  EXPECT_EQ(registry.addReq(b), 2);  // a second pending request keeps the first
  // A separately parsed request with the same sequence and platform finds the stored number.
  EXPECT_EQ(registry.seqFromReq(parse(first)), 1);  // the same sequence and platform
  EXPECT_EQ(registry.reqFromSeq(1), a);
  // respFromSeq builds a response whose request is the stored object itself.
  EXPECT_EQ(registry.respFromSeq(1)->objReq(), a);
  EXPECT_EQ(registry.rezidarMessageObjFromSeq(1)->size(), 2u);
  // Of the two contents, one has message type 1. A type no content has gives nullopt rather than
  // an empty list, and the base class matches both contents.
  EXPECT_EQ(registry.rezidarMessageObjFromMessageType(1, 1)->size(), 1u);
  EXPECT_EQ(registry.rezidarMessageObjFromMessageClass(1, RezidarBaseMessageObj::staticClass())->size(), 2u);
  EXPECT_EQ(registry.rezidarMessageObjFromMessageType(1, 3), std::nullopt);
  EXPECT_TRUE(registry.isContainMessageType(1, 1));
  EXPECT_FALSE(registry.isContainMessageType(1, 2));
  EXPECT_TRUE(registry.isContainMessageClss(1, RezidarTextMessageObjV1::staticClass()));
  // rmReq removes a request by object and rmSeq removes one by number; afterwards every query for
  // that number finds nothing.
  registry.rmReq(a);
  EXPECT_EQ(registry.reqFromSeq(1), nullptr);
  EXPECT_EQ(registry.rezidarMessageObjFromMessageClass(1, RezidarBaseMessageObj::staticClass()), std::nullopt);
  registry.rmSeq(2);
  EXPECT_EQ(registry.respFromSeq(2), nullptr);
  // The manager is a shared singleton, so the test clears it on the way out.
  RezidarReqMgr::resetForTesting();
}

}  // namespace
