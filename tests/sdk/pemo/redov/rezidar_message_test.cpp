// The exchange's messages: validity rules, the image-or-video object, responses, and archives
// that the REdov application (the fake) reads back key by key.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/foundation/keyed_archiver.h"
#include "platform/graphics/image.h"
#include "src/sdk/pemo/redov/rezidar_api_object.h"
#include "src/sdk/pemo/redov/rezidar_message_obj.h"
#include "src/sdk/pemo/redov/rezidar_message_parse.h"
#include "peers/redov_app.h"

namespace {

using qmpeers::REdovApp;

// Encodes a 2-by-1 bitmap as PNG, giving data that really decodes as a picture, unlike the short
// byte strings such as {1, 2} the other cases use.
ns::Data pngData() { return gfx::PNGRepresentation(gfx::Image(gfx::Bitmap(2, 1))).value(); }

// kMegabyte holds exactly kRezidarMaxTextLength characters, the longest text that still passes.
// kOverMegabyte is one character longer, the shortest that fails, so each pair of cases pins the
// limit as inclusive.
const std::string kMegabyte(kRezidarMaxTextLength, 'x');
const std::string kOverMegabyte(kRezidarMaxTextLength + 1, 'x');

// Each case builds its object through a factory rather than holding it. That way the loop can ask
// for two independent objects per case: one checked as built, one renamed past the limit.
TEST(RezidarMessageObj, ValidityRules) {
  struct Case {
    const char* what;
    std::function<std::shared_ptr<RezidarBaseMessageObj>()> make;
    bool valid;
  };
  // Sets the name and hands back the same pointer, so a factory can rename an object inline and
  // the loop can rename whatever class a case makes.
  const auto named = [](std::shared_ptr<RezidarBaseMessageObj> object, const std::string& name) {
    object->setSName(name);
    return object;
  };
  const Case cases[] = {
      {"base with a 1 MB name", [&] { return named(RezidarBaseMessageObj::initWithVersion(0), kMegabyte); }, true},
      {"base past 1 MB", [&] { return named(RezidarBaseMessageObj::initWithVersion(0), kOverMegabyte); }, false},
      {"text past 1 MB", [&] { return RezidarTextMessageObjV1::initWithText(kOverMegabyte); }, false},
      {"text with a long name",
       [&] { return named(RezidarTextMessageObjV1::initWithText(std::string("t")), kOverMegabyte); }, false},
      {"image type 0 whose data is no image", [] { return RezidarImageMessageObjV1::initWithImageData(ns::Data{1, 2}); },
       true},
      {"image type 2 whose data is no image",
       [] {
         // Type 2 demands image data that decodes as a picture, and these two bytes do not, so
         // this case fails. The type-0 case just above passes with the very same bytes.
         auto image = RezidarImageMessageObjV1::initWithType(2);
         image->setDataImage(ns::Data{1, 2});
         return image;
       },
       false},
      {"image type 2 with a picture",
       [] {
         auto image = RezidarImageMessageObjV1::initWithType(2);
         image->setDataImage(pngData());
         return image;
       },
       true},
      {"image type 1 with an empty URL",
       [] {
         // Type 1 is judged by its URL instead: an empty one fails and any other passes, whatever
         // the image data.
         auto image = RezidarImageMessageObjV1::initWithType(1);
         image->setSUrl(std::string());
         return image;
       },
       false},
      {"image type 1 with a URL",
       [] {
         auto image = RezidarImageMessageObjV1::initWithType(1);
         image->setSUrl(std::string("http://x/p.png"));
         return image;
       },
       true},
      {"image data of exactly 10 MB",
       [] { return RezidarImageMessageObjV1::initWithImageData(ns::Data(kRezidarMaxImageDataLength)); }, true},
      {"image data past 10 MB",
       [] { return RezidarImageMessageObjV1::initWithImageData(ns::Data(kRezidarMaxImageDataLength + 1)); }, false},
      {"image thumbnail past 1 MB",
       [] {
         // The thumbnail is held to the text limit, not to the larger image-data limit: one byte
         // past kRezidarMaxTextLength is enough to fail.
         auto image = RezidarImageMessageObjV1::initWithImageUrl(std::string("u"));
         image->setDataThumbImage(ns::Data(kRezidarMaxTextLength + 1));
         return image;
       },
       false},
      {"audio description past 1 MB",
       [&] {
         // The audio description counts against the same text limit as names and texts.
         auto audio = RezidarAudioMessageObjV1::initWithAudioUrl(std::string("u"));
         audio->setSDescription(kOverMegabyte);
         return audio;
       },
       false},
      {"video preview past 1 MB",
       [] {
         // The video preview data is capped at kRezidarMaxTextLength bytes, like the image
         // thumbnail.
         auto video = RezidarVideoMessageV1::initWithVideoUrl(std::string("u"), 0);
         video->setDataImagePreview(ns::Data(kRezidarMaxTextLength + 1));
         return video;
       },
       false},
      {"video URL past 1 MB", [&] { return RezidarVideoMessageV1::initWithVideoUrl(kOverMegabyte, 0); }, false},
      {"image or video", [] { return RezidarImageAndVideoMessageObjV1::initWithMessage(std::nullopt, "v"); }, true},
      {"image or video without its video",
       [] {
         // With its video pointer set to null, the combined object fails, while the same object
         // built without this step passes.
         auto both = RezidarImageAndVideoMessageObjV1::initWithMessage(std::nullopt, "v");
         both->setObjVideoMessage(nullptr);
         return both;
       },
       false},
      {"image or video whose image fails",
       [] {
         auto both = RezidarImageAndVideoMessageObjV1::initWithMessage(std::nullopt, "v");
         // A bare type-1 image with no URL given fails on its own, and a failing image part makes
         // the whole combined object fail.
         both->setObjImageMessage(RezidarImageMessageObjV1::initWithType(1));
         return both;
       },
       false},
  };
  // Every case is built twice. The first object must match its expected result. The second,
  // renamed one past the limit, must fail whatever the first result was, so no class skips the
  // name check.
  for (const Case& c : cases) {
    EXPECT_EQ(c.make()->isVaild(), c.valid) << c.what;
    // A name past 1 MB fails every class.
    EXPECT_FALSE(named(c.make(), kOverMegabyte)->isVaild()) << c.what;
  }
}

// The text limit is counted in UTF-16 code units, not bytes. Example: kRezidarMaxTextLength - 1
// copies of 'x' plus one emoji is that many characters, but it is one unit over the limit, so the
// text fails.
TEST(RezidarMessageObj, TextsAreCountedInUTF16Units) {
  // "秘" is one unit in three bytes: 1 MB of it passes.
  std::string secrets;
  // The loop builds a string three times the limit in bytes that is still exactly at the limit in
  // units.
  for (size_t i = 0; i < kRezidarMaxTextLength; ++i) secrets += "秘";
  EXPECT_TRUE(RezidarTextMessageObjV1::initWithText(secrets)->isVaild());
  // A character outside the basic plane is two units.
  EXPECT_FALSE(RezidarTextMessageObjV1::initWithText(std::string(kRezidarMaxTextLength - 1, 'x') + "😀")->isVaild());
}

// initWithMessage picks a side by whether the data decodes as a picture. A picture fills the image
// side and leaves the video URL empty. Data that is no picture is dropped, and the URL is kept.
TEST(RezidarMessageObj, ImageOrVideoHoldsOneSide) {
  const ns::Data png = pngData();
  const ns::Data notAPicture{'n', 'o'};

  auto picture = RezidarImageAndVideoMessageObjV1::initWithMessage(png, std::string("http://v"));
  // The combined object reports version 4, distinct from the version 3 its video part reports at
  // the end of this test.
  EXPECT_EQ(picture->nVersion(), 4);
  EXPECT_EQ(picture->objImageMessage()->dataImage(), png);
  EXPECT_EQ(picture->objVideoMessage()->sUrl(), std::nullopt);

  // notAPicture does not decode, so it is not stored at all, and the video side keeps its URL.
  auto video = RezidarImageAndVideoMessageObjV1::initWithMessage(notAPicture, std::string("http://v"));
  EXPECT_EQ(video->objImageMessage()->dataImage(), std::nullopt);
  EXPECT_EQ(video->objVideoMessage()->sUrl(), "http://v");

  // Data that is no picture leaves the video in place; a picture clears it.
  video->setDataImage(notAPicture);
  EXPECT_EQ(video->objVideoMessage()->sUrl(), "http://v");
  video->setDataImage(png);
  EXPECT_EQ(video->objVideoMessage()->sUrl(), std::nullopt);
  // A URL that is not empty clears the picture; an empty one does not.
  video->setVideoUrl(std::string());
  EXPECT_EQ(video->objImageMessage()->dataImage(), png);
  video->setVideoUrl(std::string("http://w"));
  EXPECT_EQ(video->objImageMessage()->dataImage(), std::nullopt);

  // Replacing a whole side object clears the other side just as the setters do. An image holding a
  // picture empties the video URL, and a new video object empties the image data.
  auto replaced = RezidarImageAndVideoMessageObjV1::initWithMessage(std::nullopt, std::string("http://v"));
  replaced->setObjImageMessage(RezidarImageMessageObjV1::initWithImageData(png));
  EXPECT_EQ(replaced->objVideoMessage()->sUrl(), std::nullopt);
  replaced->setObjVideoMessage(RezidarVideoMessageV1::initWithVideoUrl(std::string("http://x"), 2));
  EXPECT_EQ(replaced->objImageMessage()->dataImage(), std::nullopt);

  // Setting one side on an empty object makes only that side.
  auto empty = std::make_shared<RezidarImageAndVideoMessageObjV1>();
  // On a default-built object the image pointer stays null rather than becoming an empty image
  // object, and the video part created here reports version 3.
  empty->setVideoUrl(std::string("http://v"));
  EXPECT_EQ(empty->objImageMessage(), nullptr);
  EXPECT_EQ(empty->objVideoMessage()->nVersion(), 3);
}

TEST(RezidarApiResp, ResponsesAnswerRequestsOnly) {
  // The request comes through the parser from an archive the REdovApp fake writes, so seq and
  // appId are checked as decoded, not as set.
  qmpeers::REdovApp::Request sent;
  sent.seq = 7;
  sent.appId = "100";
  const auto request =
      std::dynamic_pointer_cast<RezidarApiReq>(RezidarMessageParse::unarchiveMessage(qmpeers::REdovApp::archive(sent)));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->nSeq(), 7);
  EXPECT_EQ(request->sAppID(), "100");

  // The response holds the very request object: it compares equal as a pointer. Its return code is
  // 0 and it has no message.
  const auto response = RezidarApiResp::respFromReq(request);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->nRetCode(), 0);
  EXPECT_EQ(response->sRetMsg(), std::nullopt);
  EXPECT_EQ(response->objReq(), request);
  // respFromReq gives null for anything that is not a request: a response passed back in, or null
  // itself.
  EXPECT_EQ(RezidarApiResp::respFromReq(response), nullptr);
  EXPECT_EQ(RezidarApiResp::respFromReq(nullptr), nullptr);
  EXPECT_EQ(RezidarApiReq::reqFromSeq(1, 1), nullptr);

  // Archived, the response has its code 0 and no message.
  const ns::Data archived = *ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(response));
  ns::KeyedUnarchiver reader(archived);
  reader.setAllowedClasses(RezidarMessageParse::exchangeClasses());
  // The root object is read back under the "root" key, which is where archivedDataWithRootObject
  // stores it.
  const auto back = reader.decodeObjectOfClass<RezidarApiResp>("root");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->nRetCode(), 0);
  EXPECT_EQ(back->sRetMsg(), std::nullopt);
  EXPECT_EQ(back->objReq()->nSeq(), 7);
}

// Every key the fake writes must come back on its matching field. "description" fills
// sDescription, and imageWidth and imageHeight together form szImage, so 3.5 and 4.0 become the
// size {3.5, 4}.
TEST(RezidarMessageObj, ContentObjectsKeepEveryKeyThroughAnArchive) {
  qmpeers::REdovApp::Request sent;
  sent.messages = {
      {qmpeers::REdovApp::Content::Class::Image,
       {{"nVersion", 1},
        {"sName", "n"},
        {"dictExpandInfo", ns::Dictionary{{"k", "v"}}},
        {"dataImage", ns::Data{1}},
        {"sUrl", "u"},
        {"dataThumbImage", ns::Data{2}},
        {"description", "d"},
        {"imageWidth", 3.5},
        {"imageHeight", 4.0},
        {"nType", 2}}},
      {qmpeers::REdovApp::Content::Class::Text, {{"nVersion", 0}, {"sText", "hello"}}},
      {qmpeers::REdovApp::Content::Class::Audio,
       {{"nVersion", 2}, {"sUrl", "a"}, {"sImagePreviewUrl", "p"}, {"dataImagePreview", ns::Data{3}}, {"description", "d"}}},
  };
  const auto request =
      std::dynamic_pointer_cast<RezidarApiReq>(RezidarMessageParse::unarchiveMessage(qmpeers::REdovApp::archive(sent)));
  ASSERT_TRUE(request && request->arrMessage());
  // The array keeps the order the fake wrote: image, text, audio.
  ASSERT_EQ(request->arrMessage()->size(), 3u);
  const auto image = request->arrMessage()->at(0).objectAs<RezidarImageMessageObjV1>();
  ASSERT_TRUE(image);
  EXPECT_EQ(image->nVersion(), 1);
  EXPECT_EQ(image->sName(), "n");
  EXPECT_EQ(image->dictExpandInfo(), (ns::Dictionary{{"k", "v"}}));
  EXPECT_EQ(image->dataImage(), (ns::Data{1}));
  EXPECT_EQ(image->sUrl(), "u");
  EXPECT_EQ(image->dataThumbImage(), (ns::Data{2}));
  EXPECT_EQ(image->sDescription(), "d");
  EXPECT_EQ(image->szImage(), (ns::Size{3.5, 4}));
  EXPECT_EQ(image->nType(), 2);
  EXPECT_EQ(request->arrMessage()->at(1).objectAs<RezidarTextMessageObjV1>()->sText(), "hello");
  const auto audio = request->arrMessage()->at(2).objectAs<RezidarAudioMessageObjV1>();
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->sImagePreviewUrl(), "p");
  EXPECT_EQ(audio->dataImagePreview(), (ns::Data{3}));
}

}  // namespace
