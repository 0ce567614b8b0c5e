// The bridge over a real package signed by the tool: start-up, the fixed commands and the share.
#include "src/sdk/pemo/bridge/vaviru_js_bridge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/pasteboard.h"
#include "src/sdk/pemo/bridge/rezidar_data_mgr.h"
#include "src/sdk/pemo/bridge/send_cmd_script.h"
#include "src/sdk/pemo/package/js_update_manager.h"
#include "src/sdk/pemo/share/pemo_api_datastore.h"
#include "tests/sdk/pemo/package/package_fixture.h"

namespace {

// A package that records what the kit's commands hand it.
const pemotest::Files kScripts{
    {"init.js", "var rezidar = {share: {}, zauth: {}, localresult: {}, result: {}, netmonitor: {}, info: {}};"
                "var received = [];"},
    {"rezidar.js",
     "rezidar.share.shareMessageToPemo = function (d) {"
     "  lastShare = d;"
     "  if (d.key_ImageDataArray) pasted = RezidarDataMgr.addObjectInPastboard(d.key_ImageDataArray);"
     "  return String(d.shareType) + '7';"
     "};"
     "rezidar.localresult.handleAuthorizeResult = function (u) { received.push(u); return 'YES'; };"
     "rezidar.zauth.init = function (id) { received.push(id); };"
     "rezidar.zauth.login = function (p) { received.push(p); };"
     "rezidar.result.loginComplete = function (t, o, e) { received.push(t, o, String(e)); };"
     "rezidar.netmonitor.statusChanged = function (s) { received.push(s); };"
     "rezidar.info.getUserInfo = function (a, b) { received.push(a); return a === b ? 'true' : 'false'; };"},
};

// Registered with the class system as a subclass, so the share test can check that only the exact
// request class is accepted.
class SubclassedRequest : public SendMessageToPemoReq {
  NS_DECLARE_CLASS(SubclassedRequest)
};
NS_DEFINE_CLASS(SubclassedRequest, SendMessageToPemoReq)

class CustomExtendObject : public PemoApiExtendObject {
  NS_DECLARE_CLASS(CustomExtendObject)
};
NS_DEFINE_CLASS(CustomExtendObject, PemoApiExtendObject)

class BridgeTest : public pemotest::PackageTest {
 protected:
  // Resets the main loop, points the pasteboard at a folder under the test home and clears the
  // bridge's singletons. The destructor repeats the resets so no shared bridge leaks into the next
  // test.
  BridgeTest() {
    ns::RunLoop::resetMainForTesting();
    ui::Pasteboard::resetForTesting(home_.path() + "/shared");
    RezidarDataMgr::resetForTesting();
    PemoApiDatastore::resetForTesting();
    VAVIRUJSBridge::resetForTesting();
  }
  ~BridgeTest() override {
    VAVIRUJSBridge::resetForTesting();
    RezidarDataMgr::resetForTesting();
    PemoApiDatastore::resetForTesting();
    ns::RunLoop::resetMainForTesting();
  }

  void shipPackage(const pemotest::Files& scripts = kScripts) {
    // The scripts are packed and signed by the fixture. The manifest JSON is passed as it stands.
    pemotest::writeFile(resourceBundle() + "/js.zip", package(scripts, R"({"version": 3, "frequency": 30})"));
  }

  // Starts the bridge as the facade does: package, bootstrap, then the data store's natives.
  std::shared_ptr<VAVIRUJSBridge> start() {
    // Returns null when no package can be installed, and then nothing else is registered. On
    // success, the send-command script is evaluated first. RezidarDataMgr's two methods are
    // registered after it, under the names the package script calls.
    auto bridge = VAVIRUJSBridge::initializeWithUpdateManager(manager_, webView_, std::nullopt, {});
    if (!bridge) return nullptr;
    bridge->evaluateJavascript(kRezidarSendCmdScript);
    auto store = std::make_shared<RezidarJSObject>();
    store->transformNativeObj(RezidarDataMgr::getInstance(), "RezidarDataMgr");
    store->transformNativeMethod("addObjectInPastboard:", "addObjectInPastboard", 1, {1, 0});
    store->transformNativeMethod("objSize:", "objSize", 5, {1, 0});
    bridge->JSRunEnv()->registNativeObj(store);
    return bridge;
  }

  std::string share(const std::shared_ptr<PemoApiObject>& object, uint32_t type = kPemoApiMessageTypeShareToPemo) {
    // Wraps the object in a message of the given type; the script's return value is passed back
    // unchanged.
    return bridge_->shareMessageToPemo(PemoApiMessage::messageWithObject(object, type));
  }
  // Reads one field of the dictionary that the package's shareMessageToPemo stored in lastShare.
  std::string shared(const std::string& key) { return bridge_->evaluateJavascript("lastShare." + key); }

  std::shared_ptr<JsUpdateManager> manager_ = std::make_shared<JsUpdateManager>();
  std::shared_ptr<ui::WebView> webView_ = std::make_shared<ui::WebView>();
  std::shared_ptr<VAVIRUJSBridge> bridge_;
};

TEST_F(BridgeTest, StartUpInstallsTheShippedPackageRunsItAndPublishesTheBridge) {
  shipPackage();
  VAVIRUJSBridge::addUserDictionary("parked", "k");
  bridge_ = start();
  ASSERT_NE(bridge_, nullptr);
  // A successful start publishes itself as the shared bridge, and its run environment becomes the
  // web view's delegate.
  EXPECT_EQ(VAVIRUJSBridge::shareInstance(), bridge_);
  EXPECT_EQ(bridge_->evaluateJavascript("typeof rezidar.share.shareMessageToPemo"), "function");
  EXPECT_TRUE(VAVIRUJSBridge::getUserDictionary("k").isNil()) << "a start-up empties the user dictionary";
  EXPECT_EQ(webView_->delegate(), bridge_->JSRunEnv());

  // A second start-up replaces the shared bridge; a failed one leaves none.
  auto second = VAVIRUJSBridge::initializeWithUpdateManager(manager_, std::make_shared<ui::WebView>(), std::nullopt, {});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(VAVIRUJSBridge::shareInstance(), second);
  // A start-up with no web view returns null and also clears the shared bridge left by the
  // previous start.
  EXPECT_EQ(VAVIRUJSBridge::initializeWithUpdateManager(manager_, nullptr, std::nullopt, {}), nullptr);
  EXPECT_EQ(VAVIRUJSBridge::shareInstance(), nullptr);
}

TEST_F(BridgeTest, WithoutAPackageOrWithATamperedOneThereIsNoBridge) {
  EXPECT_EQ(start(), nullptr);
  EXPECT_EQ(VAVIRUJSBridge::shareInstance(), nullptr);
  // What the share interface reads then: no bridge, no answer, whose integer value is 0.
  auto bridge = VAVIRUJSBridge::shareInstance();
  const std::string answer =
      bridge ? bridge->shareMessageToPemo(PemoApiMessage::messageWithObject(std::make_shared<PemoApiTextObject>(), 5))
             : std::string();
  EXPECT_EQ(std::atoi(answer.c_str()), 0);

  shipPackage();
  ASSERT_NE(start(), nullptr);
  // Changing one installed script after a successful start makes the next start fail. The
  // installed version is then dropped.
  pemotest::writeFile(manager_->jsFinalFolderPath() + "/rezidar.js", "var tampered = true;");
  EXPECT_EQ(start(), nullptr);
  EXPECT_EQ(VAVIRUJSBridge::shareInstance(), nullptr);
  EXPECT_FALSE(manager_->versionController()->isUpdated()) << "the failing package is forgotten";
}

TEST_F(BridgeTest, FixedCommandsCarryTheirValuesIntact) {
  shipPackage();
  bridge_ = start();
  ASSERT_NE(bridge_, nullptr);
  // Holds quotes, a backslash, control characters and multibyte sequences that would break a
  // JavaScript string literal if inserted unescaped; it must arrive unchanged.
  const std::string awkward = "it's \"x\" \\ \n\r\xE2\x80\xA8\xE2\x80\xA9 end";
  EXPECT_EQ(bridge_->authorizeHandleURL(awkward), "YES");
  auto handler = std::make_shared<ns::Object>();
  bridge_->authorizeInit("app'1", handler);
  // Permissions reach the script joined by commas.
  bridge_->authorizeWithPermissions({"get_user_info", "add_share"});
  bridge_->setAccessToken("tok'en", "open\nid", 1500.25);
  bridge_->nativeNetworkChanged("kVAVIRUReachbleViaWifi");
  EXPECT_TRUE(bridge_->jsCall("getUserInfo", "rezidar.info", "cb'1"));
  // The order follows the calls above. loginComplete pushes three entries: token, id and the
  // expiry as text, so 1500.25 arrives as "1500.25". expected[0] is filled in after declaration
  // because awkward is a std::string.
  const char* expected[] = {"", "app'1", "get_user_info,add_share", "tok'en", "open\nid", "1500.25",
                            "kVAVIRUReachbleViaWifi", "cb'1"};
  expected[0] = awkward.c_str();
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(bridge_->evaluateJavascript("received[" + std::to_string(i) + "]"), expected[i]) << i;
  }
  EXPECT_EQ(bridge_->getPoolObject(kAuthorizeHandlerKey).objectAs<ns::Object>(), handler);
  // A call into a function the package does not define returns false.
  EXPECT_FALSE(bridge_->jsCall("missing", "rezidar.info", "x")) << "a script error reads as NO";
  EXPECT_EQ(bridge_->JSgetUserInfo(), "") << "an undefined function gives the empty text";

  // "b=2=3" keeps only "2", "c" without '=' is dropped and "=4" gives an empty key.
  EXPECT_EQ(bridge_->dictionaryWithQuery("a=1&b=2=3&c&=4"),
            (ns::Dictionary{{"a", "1"}, {"b", "2"}, {"", "4"}}));
  // The same writer object is returned on every call.
  EXPECT_EQ(bridge_->jsonWriter(), bridge_->jsonWriter());
  // After deinit the shared bridge is gone and evaluation yields the empty string.
  bridge_->deinit();
  EXPECT_EQ(VAVIRUJSBridge::shareInstance(), nullptr);
  EXPECT_EQ(bridge_->evaluateJavascript("1"), "");
}

TEST_F(BridgeTest, ShareDictionaryDescribesTheMessage) {
  shipPackage();
  bridge_ = start();
  ASSERT_NE(bridge_, nullptr);
  PemoApiDatastore::instance()->setAppName("Quill'mere");

  auto news = std::make_shared<PemoApiNewsObject>();
  news->setTitle("a'b\xE2\x80\xA8" "c");
  news->setDescription("line\nbreak");
  news->setUrl(ns::URL::URLWithString("http://example.com/s/1.html"));
  news->setPreviewImageURL(ns::URL::URLWithString("http://example.com/p.png"));
  news->setImageUrlArray({"u1", "u2"});
  news->setCflag(UINT64_MAX);
  // "07" is the shareType 0 followed by the '7' the package script appends.
  EXPECT_EQ(share(news), "07");
  EXPECT_EQ(shared("object_imageUrl"), "u1,u2");
  EXPECT_EQ(shared("object_title"), "a'b\xE2\x80\xA8" "c");
  EXPECT_EQ(shared("object_description"), "line\nbreak");
  EXPECT_EQ(shared("object_type"), "PemoApiNewsObject");
  EXPECT_EQ(shared("object_targetUrl"), "http://example.com/s/1.html");
  EXPECT_EQ(shared("isUrlObject"), "YES");
  EXPECT_EQ(shared("app_name"), "Quill'mere");
  EXPECT_EQ(shared("platform"), "ios");
  // UINT64_MAX arrives as all 20 digits, 18446744073709551615.
  EXPECT_EQ(shared("cflag"), "18446744073709551615");
  EXPECT_EQ(shared("message_type"), "5");
  EXPECT_EQ(shared("shareType"), "0");
  EXPECT_EQ(bridge_->evaluateJavascript("'key_ImageDataArray' in lastShare"), "false") << "no bytes, no key";
  // The message is also kept in the bridge's pool under kShareToPemoMessageKey, holding the same
  // object.
  EXPECT_EQ(bridge_->getPoolObject(kShareToPemoMessageKey).objectAs<PemoApiMessage>()->object(), news);

  // With no image URL list, object_imageUrl falls back to the preview image URL. The ShareToREdov
  // type gives shareType 1, passed as a JavaScript number, and message_type "7".
  news->setImageUrlArray({});
  share(news, kPemoApiMessageTypeShareToREdov);
  EXPECT_EQ(shared("object_imageUrl"), "http://example.com/p.png");
  EXPECT_EQ(shared("shareType"), "1");
  EXPECT_EQ(bridge_->evaluateJavascript("typeof lastShare.shareType"), "number");
  EXPECT_EQ(shared("message_type"), "7");
}

TEST_F(BridgeTest, ShareFieldsOfEachKindAndTheirAbsentValues) {
  shipPackage();
  bridge_ = start();
  ASSERT_NE(bridge_, nullptr);
  // Fields that belong to an object's kind read as empty when unset, a base object reports
  // isUrlObject "NO", and object_type is always the class name.
  const struct {
    std::shared_ptr<PemoApiObject> object;
    const char* field;
    const char* value;
  } cases[] = {
      {std::make_shared<PemoApiTextObject>(), "text_data", ""},
      {std::make_shared<PemoApiPayObject>(), "order_no", ""},
      {std::make_shared<PemoApiWPAObject>(), "uin", ""},
      {std::make_shared<PemoApiObject>(), "object_title", ""},
      {std::make_shared<PemoApiObject>(), "isUrlObject", "NO"},
      {std::make_shared<PemoApiObject>(), "app_name", ""},
  };
  for (const auto& c : cases) {
    share(c.object);
    EXPECT_EQ(shared(c.field), c.value) << c.object->className() << " " << c.field;
    EXPECT_EQ(shared("object_type"), c.object->className());
  }

  auto text = std::make_shared<PemoApiTextObject>();
  text->setText("hello");
  share(text);
  EXPECT_EQ(shared("text_data"), "hello");
  auto pay = std::make_shared<PemoApiPayObject>();
  pay->setOrderNo("N1");
  share(pay);
  EXPECT_EQ(shared("order_no"), "N1");
  auto wpa = std::make_shared<PemoApiWPAObject>();
  wpa->setUin("10001");
  share(wpa);
  EXPECT_EQ(shared("uin"), "10001");
  auto audio = std::make_shared<PemoApiAudioObject>();
  audio->setFlashURL(ns::URL::URLWithString("http://example.com/a.swf"));
  share(audio);
  EXPECT_EQ(shared("flash_url"), "http://example.com/a.swf");
  // A kind without a flash URL still gets the field, as the empty string.
  share(std::make_shared<PemoApiNewsObject>());
  EXPECT_EQ(shared("flash_url"), "");
}

TEST_F(BridgeTest, BinaryPayloadStaysNativeAndReachesThePasteboardByKey) {
  shipPackage();
  bridge_ = start();
  ASSERT_NE(bridge_, nullptr);
  auto news = std::make_shared<PemoApiNewsObject>();
  news->setPreviewImageData(ns::dataFromString("png"));
  share(news);
  // The bytes never enter JavaScript; only a key does. addObjectInPastboard returns the
  // 24-character prefix "com.rezidar.pemoapi.data" followed by that key, hence substr(24).
  EXPECT_EQ(shared("key_ImageDataArray"), "NSDictionary_0");
  EXPECT_EQ(shared("key_ImageDataArray"), bridge_->evaluateJavascript("pasted").substr(24));
  EXPECT_EQ(bridge_->evaluateJavascript("pasted"), "com.rezidar.pemoapi.dataNSDictionary_0");
  auto item = ui::Pasteboard::generalPasteboard()->dataForPasteboardType("com.rezidar.pemoapi.dataNSDictionary_0");
  ASSERT_TRUE(item.has_value());
  // The pasteboard item is a keyed archive of a dictionary holding the preview bytes. objSize
  // reports that archive's size in bytes.
  EXPECT_EQ(ns::KeyedUnarchiver::unarchiveObjectWithData(*item),
            ns::Value(ns::Dictionary{{"previewimagedata", ns::dataFromString("png")}}));
  EXPECT_EQ(bridge_->evaluateJavascript("RezidarDataMgr.objSize('NSDictionary_0')"), std::to_string(item->size()));

  auto image = std::make_shared<PemoApiImageObject>();
  image->setData(ns::dataFromString("file"));
  image->setImageDataArray(std::vector<ns::Data>{ns::dataFromString("i1")});
  share(image);
  // An image object carries both its file data and its list of image data under separate keys.
  EXPECT_EQ(RezidarDataMgr::getInstance()->objByKey(shared("key_ImageDataArray")),
            ns::Value(ns::Dictionary{{"file_data", ns::dataFromString("file")},
                                     {"image_data_list", ns::Array{ns::dataFromString("i1")}}}));

  auto custom = std::make_shared<CustomExtendObject>();
  custom->setData(ns::dataFromString("x"));
  share(custom);
  EXPECT_EQ(bridge_->evaluateJavascript("'key_ImageDataArray' in lastShare"), "false")
      << "only exact image and extend objects carry a payload";
}

// Only the exact SendMessageToPemoReq class is shared, answering "07" and pooled under
// kShareToPemoRequestKey. A subclass or a null request answers "-1".
TEST_F(BridgeTest, ShareToPemoTakesOnlyTheExactRequestClass) {
  shipPackage();
  bridge_ = start();
  ASSERT_NE(bridge_, nullptr);
  auto request = std::make_shared<SendMessageToPemoReq>();
  request->setMessage(std::make_shared<PemoApiTextObject>());
  EXPECT_EQ(bridge_->shareToPemo(request), "07");
  EXPECT_EQ(shared("message_type"), "5");
  EXPECT_EQ(bridge_->getPoolObject(kShareToPemoRequestKey).objectAs<ns::Object>(), request);

  auto subclassed = std::make_shared<SubclassedRequest>();
  subclassed->setMessage(std::make_shared<PemoApiTextObject>());
  EXPECT_EQ(bridge_->shareToPemo(subclassed), "-1");
  EXPECT_EQ(bridge_->shareToPemo(nullptr), "-1");
}

}  // namespace
