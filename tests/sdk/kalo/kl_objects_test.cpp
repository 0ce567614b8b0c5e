// The exchanged objects as the application builds them; the system version's probe.
#include <gtest/gtest.h>

#include "src/sdk/kalo/kl_objects.h"
#include "tests/sdk/kalo/kalo_test_support.h"

namespace {

// A new request holds no text, no message and scene 0. A response object is not a BaseReq.
TEST(KLObjects, NewSendRequestHoldsNothing) {
  SendMessageToKLReq request;
  EXPECT_FALSE(request.text());
  EXPECT_EQ(request.message(), nullptr);
  EXPECT_FALSE(request.bText());
  EXPECT_EQ(request.scene(), 0);
  EXPECT_TRUE(request.isKindOf(BaseReq::staticClass()));
  EXPECT_FALSE(SendMessageToKLResp().isKindOf(BaseReq::staticClass()));
}

TEST(KLObjects, ThumbImageIsJpegAtSixTenthsAndNullKeepsTheLastOne) {
  auto message = KLMediaMessage::message();
  const gfx::ImagePtr picture = kalotest::smallPicture();
  message->setThumbImage(picture);
  ASSERT_TRUE(message->thumbData());
  // The thumbnail is JPEG at quality 0.6, which is why it differs from the 0.9 encoding.
  EXPECT_EQ(*message->thumbData(), *gfx::JPEGRepresentation(*picture, 0.6));
  EXPECT_NE(*message->thumbData(), *gfx::JPEGRepresentation(*picture, 0.9));
  EXPECT_EQ(gfx::Image::formatOfData(*message->thumbData()), gfx::ImageFormat::JPEG);

  const ns::Data kept = *message->thumbData();
  // Passing null does not clear the thumbnail; the last bytes stay.
  message->setThumbImage(nullptr);
  EXPECT_EQ(message->thumbData(), kept);
}

class KaloApiUtilTest : public kalotest::KaloTest {};

TEST_F(KaloApiUtilTest, VersionsAbove69CountAsSeven) {
  struct Case {
    const char* version;
    bool sevenPlus;
  };
  // "6.91" counts as 7 or above while "6.9" and "6.1.3" do not. Empty or non-numeric versions
  // count as below 7.
  const Case cases[] = {{"7.0", true}, {"6.1.3", false}, {"6.9", false}, {"6.91", true},
                        {"8.4.1", true}, {"", false},    {"beta", false}};
  for (const Case& c : cases) {
    useSystemVersion(c.version);
    EXPECT_EQ(KaloApiUtil::isiOS7plus(), c.sevenPlus) << c.version;
  }
}

TEST_F(KaloApiUtilTest, VersionIsReadOnce) {
  useSystemVersion("6.1");
  EXPECT_FALSE(KaloApiUtil::isiOS7plus());
  // The version was already read as 6.1, so changing the device to 7.1 has no effect until
  // useSystemVersion resets the cache.
  ui::Device::currentDevice()->setSystemVersion("7.1");
  EXPECT_FALSE(KaloApiUtil::isiOS7plus());
}

}  // namespace
