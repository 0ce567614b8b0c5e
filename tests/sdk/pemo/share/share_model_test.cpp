// The share message model: factories, archives and the common-content dictionary.
#include <gtest/gtest.h>

#include "platform/foundation/keyed_archiver.h"
#include "src/sdk/pemo/share/pemo_api_coder.h"
#include "src/sdk/pemo/share/pemo_api_object.h"
#include "src/sdk/pemo/share/pemo_pasteboard.h"
#include "peers/pemo_app.h"

namespace {

// The parsed URL is dereferenced without a check, so the tests pass only well-formed literals
// here.
ns::URL url(const char* text) { return *ns::URL::URLWithString(text); }

// Wraps the object in a message of the given type (5 by default), archives it and decodes it back;
// a failed archive is recorded as a test failure and yields nullptr.
std::shared_ptr<PemoApiMessage> roundTrip(const std::shared_ptr<PemoApiObject>& object, uint32_t type = 5) {
  auto archive = pemo_coding::archive(ns::Value(PemoApiMessage::messageWithObject(object, type)));
  EXPECT_TRUE(archive);
  return archive ? pemo_coding::unarchive(*archive).objectAs<PemoApiMessage>() : nullptr;
}

// Checks that each share object kind survives an archive round trip as the same dynamic class, and
// which of its fields are kept or dropped on the way.
TEST(PemoShareModel, ObjectsComeBackFromTheirArchivesAsTheirKind) {
  const ns::Data preview{1, 2, 3};
  auto news = PemoApiNewsObject::objectWithURL(url("http://n.example/a"), "标题", "描述", preview);
  // A news object reports target content type 3 when it is made, and it must still report 3 after
  // decoding.
  EXPECT_EQ(news->targetContentType(), 3);
  auto back = roundTrip(news);
  ASSERT_TRUE(back);
  // The message type given to roundTrip, 5, comes back unchanged.
  EXPECT_EQ(back->type(), 5u);
  auto decoded = std::dynamic_pointer_cast<PemoApiNewsObject>(back->object());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->url()->absoluteString(), "http://n.example/a");
  EXPECT_EQ(decoded->title(), "标题");
  EXPECT_EQ(decoded->descriptionValue(), "描述");
  EXPECT_EQ(decoded->previewImageData(), preview);
  EXPECT_EQ(decoded->targetContentType(), 3);

  // The preview URL and the image URLs do not travel.
  auto link = PemoApiURLObject::objectWithURL(url("http://l.example/"), "t", "d",
                                              std::optional<ns::URL>(url("http://l.example/p.png")),
                                              PemoApiURLObject::URLs{"http://l.example/1.png"}, 0);
  auto linkBack = std::dynamic_pointer_cast<PemoApiURLObject>(roundTrip(link)->object());
  ASSERT_TRUE(linkBack);
  // objectClass().name() names the decoded dynamic class, so the URL object is rebuilt as itself
  // and not as the base object.
  EXPECT_EQ(linkBack->objectClass().name(), "PemoApiURLObject");
  EXPECT_FALSE(linkBack->previewImageURL());
  EXPECT_TRUE(linkBack->imageUrlArray().empty());

  // A pay object travels as a plain object with its texts only.
  auto pay = PemoApiPayObject::objectWithOrderNo("42");
  pay->setTitle("付款");
  auto payBack = roundTrip(pay)->object();
  ASSERT_TRUE(payBack);
  // The pay object decodes as the base class, so only fields the base class carries, such as the
  // title, come back.
  EXPECT_EQ(payBack->className(), "PemoApiObject");
  EXPECT_EQ(payBack->title(), "付款");

  // Each entry pairs an object with the class name expected after decoding; the WPA and
  // common-content objects come back as the base PemoApiObject, as the pay object does.
  const struct {
    std::shared_ptr<PemoApiObject> object;
    const char* kind;
  } kinds[] = {
      {PemoApiTextObject::objectWithText("文字"), "PemoApiTextObject"},
      {PemoApiExtendObject::objectWithData<PemoApiImageObject>(ns::Data{9}, std::nullopt, "i", "d"),
       "PemoApiImageObject"},
      {PemoApiExtendObject::objectWithData(ns::Data{8}, ns::Data{7}, "f", "d"), "PemoApiExtendObject"},
      {PemoApiAudioObject::objectWithURL(url("http://a/"), "a", "d", ns::Data{}), "PemoApiAudioObject"},
      {PemoApiVideoObject::objectWithURL(url("http://v/"), "v", "d", ns::Data{}), "PemoApiVideoObject"},
      {PemoApiWPAObject::objectWithUin("10001"), "PemoApiObject"},
      {PemoApiCommonContentObject::objectWithLayoutType(1, std::vector<std::string>{"x"}, std::nullopt, std::nullopt),
       "PemoApiObject"},
  };
  // The kind is streamed into the assertion message so that a failure names the entry that broke.
  for (const auto& k : kinds) {
    auto decoded = roundTrip(k.object);
    ASSERT_TRUE(decoded && decoded->object()) << k.kind;
    EXPECT_EQ(decoded->object()->className(), k.kind);
  }
  // Text and extend objects are decoded a second time to check their payloads, not just their
  // class names; the extend object keeps its data and its separate preview data.
  auto text = std::dynamic_pointer_cast<PemoApiTextObject>(roundTrip(PemoApiTextObject::objectWithText("文字"))->object());
  EXPECT_EQ(text->text(), "文字");
  auto extend = std::dynamic_pointer_cast<PemoApiExtendObject>(
      roundTrip(PemoApiExtendObject::objectWithData(ns::Data{8}, ns::Data{7}, "f", "d"))->object());
  EXPECT_EQ(extend->data(), (ns::Data{8}));
  EXPECT_EQ(extend->previewImageData(), (ns::Data{7}));
  // messageWithObject without an explicit type also gives type 5.
  EXPECT_EQ(PemoApiMessage::messageWithObject(text)->type(), 5u);

  // Built with an image list, an extend object keeps its preview too.
  auto listed = PemoApiExtendObject::objectWithData(ns::Data{1}, ns::Data{2}, "t", "d", std::vector<ns::Data>{{3}});
  EXPECT_EQ(listed->previewImageData(), (ns::Data{2}));
  EXPECT_EQ(listed->imageDataArray(), (std::vector<ns::Data>{{3}}));
}

// Decodes archives built by the fake Pemo application, covering the ApiVersion gate, the set of
// kinds that are accepted and the type check on each field.
TEST(PemoShareModel, ArchivesFromThePemoApplicationDecodeByVersionAndKind) {
  using qmpeers::PemoApp;
  auto decode = [](const ns::Data& data) { return pemo_coding::unarchive(data).objectAs<PemoApiMessage>(); };

  // With 0 as the first argument, the decoded message has type 0 and no object even though a text
  // object's fields are supplied; with 1, as in the next case, the type 6 comes through.
  auto empty = decode(qmpeers::PemoApp::messageArchive(0, 6, {{"objectType", "PemoApiTextObject"}, {"ApiVersion", 1}}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->type(), 0u);
  EXPECT_FALSE(empty->object());

  auto result = decode(qmpeers::PemoApp::messageArchive(
      1, 6, {{"objectType", "PemoApiResultObject"}, {"ApiVersion", 1}, {"error", "-4"}, {"errorDescription", "取消"}}));
  // The result kind carries its error code as a string, here "-4", together with its description.
  auto resultObject = std::dynamic_pointer_cast<PemoApiResultObject>(result->object());
  ASSERT_TRUE(resultObject);
  EXPECT_EQ(result->type(), 6u);
  EXPECT_EQ(resultObject->error(), "-4");
  EXPECT_EQ(resultObject->errorDescription(), "取消");

  // A kind outside the nine gives no object; an old coder version an empty one; a field of the
  // wrong kind is absent.
  EXPECT_FALSE(decode(qmpeers::PemoApp::messageArchive(1, 1, {{"objectType", "PemoApiPayObject"}, {"ApiVersion", 1}}))
                   ->object());
  // An ApiVersion of 0 still yields a text object of the right class, but its text field is not
  // read, so text() is empty.
  auto old = decode(qmpeers::PemoApp::messageArchive(1, 1, {{"objectType", "PemoApiTextObject"}, {"ApiVersion", 0},
                                                       {"text", "x"}}));
  ASSERT_TRUE(std::dynamic_pointer_cast<PemoApiTextObject>(old->object()));
  // The static cast relies on the dynamic check just above.
  EXPECT_FALSE(std::static_pointer_cast<PemoApiTextObject>(old->object())->text());
  // A title given as bytes instead of a string is dropped, while the correctly typed text field of
  // the same object is kept, so one bad field does not void the record.
  auto wrong = decode(qmpeers::PemoApp::messageArchive(1, 1, {{"objectType", "PemoApiTextObject"}, {"ApiVersion", 1},
                                                         {"title", ns::Data{1}}, {"text", "t"}}));
  EXPECT_FALSE(wrong->object()->title());
  EXPECT_EQ(std::static_pointer_cast<PemoApiTextObject>(wrong->object())->text(), "t");

  // Not an archive, or an archive of a class outside the share records: none.
  EXPECT_TRUE(pemo_coding::unarchive(ns::Data{'x', 'y'}).isNil());
  // Bytes that are not an archive, and a well-formed archive of a class outside the share records,
  // both decode to nil and not to an error object.
  EXPECT_TRUE(pemo_coding::unarchive(qmpeers::PemoApp::archiveOf("APIResponse", {{"a", 1}})).isNil());

  // What the kit writes, the Pemo application reads with the fixed keys.
  auto archive = pemo_coding::archive(ns::Value(PemoApiMessage::messageWithObject(
      PemoApiNewsObject::objectWithURL(url("http://n/"), "T", "D", ns::Data{5}), 5)));
  // rootFields reads the archive's top-level fields as the Pemo application does, so the keys
  // checked below are the names written into the archive.
  const ns::Value root = qmpeers::PemoApp::rootFields(*archive);
  ASSERT_TRUE(root.asDictionary());
  const ns::Dictionary fields = *root.asDictionary();
  EXPECT_EQ(fields.get("ApiVersion"), ns::Value(1));
  EXPECT_EQ(fields.get("type"), ns::Value(5));
  // The message holds its object as a nested archive in data form, not as an inline dictionary, so
  // that archive is unpacked a second time.
  const ns::Value nested = fields.get("object");
  ASSERT_TRUE(nested.asData());
  ns::Value object = qmpeers::PemoApp::rootFields(*nested.asData());
  // The object records its kind by class name under objectType, and its URL as the absolute
  // string.
  EXPECT_EQ(object["objectType"], ns::Value("PemoApiNewsObject"));
  EXPECT_EQ(object["targetContentType"], ns::Value(3));
  EXPECT_EQ(object["url"], ns::Value("http://n/"));
  EXPECT_EQ(object["previewImageData"], ns::Value(ns::Data{5}));
}

// Converts a common-content object to a dictionary and back, and checks which dictionary shapes
// are refused.
TEST(PemoShareModel, CommonContentGoesThroughItsDictionary) {
  auto object = PemoApiCommonContentObject::objectWithLayoutType(2, std::vector<std::string>{"a", "b"},
                                                                 std::vector<ns::Data>{{1}}, ns::Data{9});
  const ns::Dictionary dictionary = object->toDictionary();
  // The preview key is spelled previewimageData with a lowercase i, and the test pins that exact
  // key.
  EXPECT_EQ(dictionary.get("previewimageData"), ns::Value(ns::Data{9}));
  auto back = PemoApiCommonContentObject::objectWithDictionary(dictionary);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->layoutType(), 2u);
  EXPECT_EQ(back->textArray(), (std::vector<std::string>{"a", "b"}));

  // A dictionary holding only pictureArray is accepted; the layout type then defaults to 0 and
  // textArray stays absent.
  auto pictures = PemoApiCommonContentObject::objectWithDictionary(ns::Dictionary{{"pictureArray", ns::Array{ns::Data{3}}}});
  ASSERT_TRUE(pictures);
  EXPECT_EQ(pictures->layoutType(), 0u);
  EXPECT_FALSE(pictures->textArray());
  EXPECT_EQ(pictures->pictureDataArray(), (std::vector<ns::Data>{{3}}));

  // A dictionary with only a layout type is refused, as are a textArray that is not a list, a
  // textArray holding non-strings, and a value that is not a dictionary at all.
  EXPECT_FALSE(PemoApiCommonContentObject::objectWithDictionary(ns::Dictionary{{"layoutType", 1}}));
  EXPECT_FALSE(PemoApiCommonContentObject::objectWithDictionary(ns::Dictionary{{"textArray", "not a list"}}));
  EXPECT_FALSE(PemoApiCommonContentObject::objectWithDictionary(ns::Dictionary{{"textArray", ns::Array{1}}}));
  EXPECT_FALSE(PemoApiCommonContentObject::objectWithDictionary(ns::Value("x")));
}

// Checks the metadata description format and the version rules for records decoded from the fake
// application's archives.
TEST(PemoShareModel, RecordsKeepTheirVersionRules) {
  auto metadata = std::make_shared<PemoPluginMetadata>();
  metadata->setScheme("Pemo0000ABCD");
  metadata->setDisplayName("秘密");
  metadata->setBundleIdentifier("com.example.app");
  metadata->setVersion("1.0");
  metadata->setIconFiles(ns::Dictionary{{"icon.png", ns::Data{1, 2}}});
  // iconFiles is described by file name and byte size, 2 here for the two-byte data, and not by
  // content.
  EXPECT_EQ(metadata->description(),
            "ApiVersion: 1\nscheme: Pemo0000ABCD\ndisplayName: 秘密\nbundleIdentifier: com.example.app\n"
            "version: 1.0\niconFiles:\n{\niconname: icon.png\niconsize: 2\n}");
  // Archiving and decoding the metadata must give the same description, so every described field
  // survives the trip.
  auto back = pemo_coding::unarchive(*pemo_coding::archive(ns::Value(metadata))).objectAs<PemoPluginMetadata>();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->description(), metadata->description());

  // Metadata archived with ApiVersion 0 decodes to an object whose scheme was not read.
  auto old = pemo_coding::unarchive(qmpeers::PemoApp::archiveOf(
                                        "PemoPluginMetadata", {{"ApiVersion", 0}, {"scheme", "s"}}))
                 .objectAs<PemoPluginMetadata>();
  ASSERT_TRUE(old);
  EXPECT_FALSE(old->scheme());

  // An ad item with version 2 still decodes, but its title is skipped.
  auto item = pemo_coding::unarchive(qmpeers::PemoApp::archiveOf(
                                         "PemoApiAdItem", {{"version", 2}, {"title", "t"}}))
                  .objectAs<PemoApiAdItem>();
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->title()) << "only version 1 is read";
}

}  // namespace
