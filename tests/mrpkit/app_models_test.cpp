#include <gtest/gtest.h>

#include "src/api/zarn_records.h"
#include "src/bean/qm_comment_info.h"
#include "src/bean/qm_contact_info.h"
#include "src/bean/qm_holders.h"
#include "src/bean/qm_request_inputs.h"
#include "src/bean/qm_secret_info.h"
#include "src/bean/qm_user_info.h"
#include "tests/mrpkit/mrp_test_util.h"

namespace {

std::shared_ptr<ZARNSecretInfo> wireSecret() {
  auto wire = std::make_shared<ZARNSecretInfo>();
  wire->setTbe_lSId(8123456789LL);
  wire->setTbe_lUId(-5);
  wire->setTbe_iColorId(12);
  wire->setTbe_sBitUrl("http://img.example.invalid/1.jpg");
  wire->setTbe_sContent("周末去爬山");
  wire->setTbe_iType(2);
  wire->setTbe_sLocal("北京");
  wire->setTbe_iFavorNum(7);
  wire->setTbe_iCmtNum(3);
  wire->setTbe_isFavor(1);
  wire->setTbe_isRead(0);
  wire->setTbe_isRemove(1);
  wire->setTbe_iNotRead(4);
  wire->setTbe_iNtfyType(2);
  wire->setTbe_iReportNum(9);
  return wire;
}

std::shared_ptr<ZARNContentInfo> wireComment() {
  auto wire = std::make_shared<ZARNContentInfo>();
  wire->setTbe_lCId(31);
  wire->setTbe_lSId(8123456789LL);
  wire->setTbe_lUId(77);
  wire->setTbe_isFirst(1);
  wire->setTbe_Time("5分钟前");
  wire->setTbe_sContent("同感");
  wire->setTbe_iFavorNum(2);
  wire->setTbe_isFavor(1);
  wire->setTbe_iPortrait(14);
  wire->setTbe_bIsMe(1);
  wire->setTbe_iFloor(6);
  wire->setTbe_isRemove(1);
  return wire;
}

}  // namespace

TEST(AppModelsTest, SecretTakesEveryWireFieldButTheReportCount) {
  auto secret = QMSecretInfo::fromWire(*wireSecret());
  EXPECT_EQ(secret->secretID(), 8123456789LL);
  EXPECT_EQ(secret->userID(), -5);
  EXPECT_EQ(secret->colorID(), 12);
  EXPECT_EQ(secret->pictureURL(), std::optional<std::string>("http://img.example.invalid/1.jpg"));
  EXPECT_EQ(secret->content(), std::optional<std::string>("周末去爬山"));
  EXPECT_EQ(secret->type(), 2);
  EXPECT_EQ(secret->localCity(), std::optional<std::string>("北京"));
  EXPECT_EQ(secret->favorCount(), 7);
  EXPECT_EQ(secret->commentCount(), 3);
  EXPECT_TRUE(secret->isFavor());
  EXPECT_FALSE(secret->isRead());
  EXPECT_EQ(secret->isRemove(), 1);
  EXPECT_EQ(secret->notReadCount(), 4);
  EXPECT_EQ(secret->notificationType(), 2);

  // A guide item is the same secret without the notification kind.
  auto guide = QMSecretInfo::fromGuideWire(*wireSecret());
  EXPECT_EQ(guide->notificationType(), 0);
  EXPECT_EQ(guide->content(), secret->content());
  EXPECT_EQ(guide->notReadCount(), 4);
}

TEST(AppModelsTest, SecretTextsFollowTheWire) {
  // Cleared on the wire: absent in the model.
  auto cleared = wireSecret();
  cleared->setTbe_sBitUrl(std::nullopt);
  cleared->setTbe_sContent(std::nullopt);
  cleared->setTbe_sLocal(std::nullopt);
  auto secret = QMSecretInfo::fromWire(*cleared);
  EXPECT_FALSE(secret->pictureURL().has_value());
  EXPECT_FALSE(secret->content().has_value());
  EXPECT_FALSE(secret->localCity().has_value());

  // Missing from the reply: the wire defaults, empty texts and read.
  ZARNSecretInfo decoded;
  ASSERT_TRUE(decoded.fromData(mrptest::bytes("00 07")));
  auto fromReply = QMSecretInfo::fromWire(decoded);
  EXPECT_EQ(fromReply->secretID(), 7);
  EXPECT_EQ(fromReply->content(), std::optional<std::string>(""));
  EXPECT_EQ(fromReply->pictureURL(), std::optional<std::string>(""));
  EXPECT_TRUE(fromReply->isRead());
}

TEST(AppModelsTest, CommentListAndNewCommentForms) {
  struct Case {
    const char* name;
    std::shared_ptr<QMCommentInfo> (*make)(const ZARNContentInfo&);
    int32_t floorNum;
    int32_t isRemoved;
  };
  const Case cases[] = {
      {"list row: no floor", QMCommentInfo::fromListWire, 0, 1},
      {"just posted: its floor, no removed mark", QMCommentInfo::fromNewCommentWire, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto comment = c.make(*wireComment());
    EXPECT_EQ(comment->commentID(), 31);
    EXPECT_EQ(comment->secretID(), 8123456789LL);
    EXPECT_EQ(comment->commentUserID(), 77);
    EXPECT_TRUE(comment->isHost());
    EXPECT_EQ(comment->commentTime(), std::optional<std::string>("5分钟前"));
    EXPECT_EQ(comment->commentContent(), std::optional<std::string>("同感"));
    EXPECT_EQ(comment->commentFavorCount(), 2);
    EXPECT_TRUE(comment->isFavor());
    EXPECT_EQ(comment->headImageID(), 14);
    EXPECT_TRUE(comment->isMe());
    EXPECT_EQ(comment->floorNum(), c.floorNum);
    EXPECT_EQ(comment->isRemoved(), c.isRemoved);
  }
}

TEST(AppModelsTest, NewModelsStartEmpty) {
  QMPostSecretInfo post;
  EXPECT_EQ(post.pictureURL(), std::optional<std::string>(""));
  EXPECT_EQ(post.content(), std::optional<std::string>(""));
  EXPECT_EQ(post.city(), std::optional<std::string>(""));
  EXPECT_EQ(post.location(), std::optional<std::string>(""));
  EXPECT_EQ(post.colorID(), 0);

  QMSecretInfo secret;
  EXPECT_FALSE(secret.content().has_value());
  EXPECT_FALSE(secret.isRead());
  QMContactInfo contact;
  EXPECT_FALSE(contact.name().has_value());
  QMPostCommentInfo comment;
  EXPECT_FALSE(comment.commentString().has_value());
  QMSecretDetailInfo detail;
  EXPECT_FALSE(detail.commentInfoArray().has_value());
}

TEST(AppModelsTest, UserAgentAndSharedInstance) {
  EXPECT_EQ(QMUserInfo::getAppsUA(), "ios&110&store");
  auto first = QMUserInfo::instane();
  EXPECT_EQ(QMUserInfo::instane(), first);
  QMUserInfo::resetInstanceForTesting();
  EXPECT_NE(QMUserInfo::instane(), first);
}
