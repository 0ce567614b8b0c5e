/*
 * Tests the app's model classes: QMSecretInfo and QMCommentInfo built from ZARNSecretInfo and
 * ZARNContentInfo wire records, the starting state of new models, the QMUserInfo shared instance,
 * and keyed archiving of the models. wireSecret and wireComment give each test the same fully set
 * wire record, so a model can be checked field by field against known numbers. The archive tests
 * write models with ns::KeyedArchiver and read them back with ns::KeyedUnarchiver. rootKeys opens
 * the raw property list to check which keys were written and in what order. PartialSecret writes
 * an archive that holds only two of a secret's keys.
 */
#include <gtest/gtest.h>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/property_list.h"
#include "src/api/zarn_records.h"
#include "src/bean/qm_comment_info.h"
#include "src/bean/qm_contact_info.h"
#include "src/bean/qm_holders.h"
#include "src/bean/qm_request_inputs.h"
#include "src/bean/qm_secret_info.h"
#include "src/bean/qm_user_info.h"
#include "tests/mrpkit/mrp_test_util.h"

namespace {

// Each field gets a distinct value, so a field copied into the wrong model property shows up. The
// secret id needs more than 32 bits and the user id is negative, so both width and sign are
// checked. The report count is set as well, and no model check reads it back.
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

// isFirst, bIsMe and isRemove are 1 and the floor is 6. This lets the two comment factories be
// told apart by which of these fields they copy.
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

// Compares the fields that both the wire conversion and the archive keep. notificationType is left
// out because an archive round trip drops it, so callers check it separately.
void expectSameSecret(const QMSecretInfo& a, const QMSecretInfo& b) {
  EXPECT_EQ(a.secretID(), b.secretID());
  EXPECT_EQ(a.userID(), b.userID());
  EXPECT_EQ(a.colorID(), b.colorID());
  EXPECT_EQ(a.pictureURL(), b.pictureURL());
  EXPECT_EQ(a.content(), b.content());
  EXPECT_EQ(a.type(), b.type());
  EXPECT_EQ(a.localCity(), b.localCity());
  EXPECT_EQ(a.commentCount(), b.commentCount());
  EXPECT_EQ(a.favorCount(), b.favorCount());
  EXPECT_EQ(a.isFavor(), b.isFavor());
  EXPECT_EQ(a.isRead(), b.isRead());
  EXPECT_EQ(a.isRemove(), b.isRemove());
  EXPECT_EQ(a.notReadCount(), b.notReadCount());
}

// The keys the root object of an archive holds, in the order they were written.
std::vector<std::string> rootKeys(const ns::Data& archive) {
  // $top.root holds a UID that indexes into $objects. When it is missing or is not a UID, index 0
  // is used.
  const ns::Value plist = ns::PropertyListSerialization::propertyListWithData(archive);
  const ns::Value root = plist["$objects"].at(ns::uidValue(plist["$top"]["root"]).value_or(0));
  std::vector<std::string> keys;
  if (const ns::Dictionary* d = root.asDictionary()) {
    for (const auto& [key, value] : *d) {
      // $class names the archived class rather than a field, so it is not counted as a key.
      if (key != ns::Value("$class")) keys.push_back(key.stringValue());
    }
  }
  return keys;
}

// Writes only some of a secret's keys, as an older or damaged archive might.
class PartialSecret : public ns::Object {
  NS_DECLARE_CLASS(PartialSecret)
 public:
  // Writes two of the keys that QMSecretInfo's decoder reads. The archive records the class name
  // PartialSecret, so a reader must map that name onto QMSecretInfo before decoding.
  void encodeWithCoder(ns::KeyedArchiver& coder) const override {
    coder.encodeInt64(9, "secretID");
    coder.encodeObject("只有内容", "content");
  }
};
NS_DEFINE_CODABLE_CLASS(PartialSecret, ns::Object)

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
  // isFavor and isRead come out as booleans, while isRemove keeps the wire's integer 1.
  EXPECT_TRUE(secret->isFavor());
  EXPECT_FALSE(secret->isRead());
  EXPECT_EQ(secret->isRemove(), 1);
  EXPECT_EQ(secret->notReadCount(), 4);
  EXPECT_EQ(secret->notificationType(), 2);

  // A guide item is the same secret without the notification kind.
  auto guide = QMSecretInfo::fromGuideWire(*wireSecret());
  // Only notificationType differs from fromWire; the unread count of 4 is still copied.
  EXPECT_EQ(guide->notificationType(), 0);
  EXPECT_EQ(guide->content(), secret->content());
  EXPECT_EQ(guide->notReadCount(), 4);
}

TEST(AppModelsTest, SecretTextsFollowTheWire) {
  // Cleared on the wire: absent in the model.
  auto cleared = wireSecret();
  // Setting std::nullopt clears the wire texts. The model keeps them absent instead of turning
  // them into empty strings.
  cleared->setTbe_sBitUrl(std::nullopt);
  cleared->setTbe_sContent(std::nullopt);
  cleared->setTbe_sLocal(std::nullopt);
  auto secret = QMSecretInfo::fromWire(*cleared);
  EXPECT_FALSE(secret->pictureURL().has_value());
  EXPECT_FALSE(secret->content().has_value());
  EXPECT_FALSE(secret->localCity().has_value());

  // Missing from the reply: the wire defaults, empty texts and read.
  ZARNSecretInfo decoded;
  // A reply carrying only the secret id leaves every other wire field at its default value.
  ASSERT_TRUE(decoded.fromData(mrptest::bytes("00 07")));
  auto fromReply = QMSecretInfo::fromWire(decoded);
  EXPECT_EQ(fromReply->secretID(), 7);
  EXPECT_EQ(fromReply->content(), std::optional<std::string>(""));
  EXPECT_EQ(fromReply->pictureURL(), std::optional<std::string>(""));
  // A new QMSecretInfo starts with isRead false, so this true comes from the wire record's
  // default.
  EXPECT_TRUE(fromReply->isRead());
}

// A reply's list becomes the rows of a page: texts handed over, absent elements left out, guide
// items without their notification kind; no list, no rows.
TEST(AppModelsTest, ReplyListBecomesRows) {
  // Differs from wireSecret in id and content, so the two rows can be told apart.
  auto plain = wireSecret();
  plain->setTbe_lSId(2);
  plain->setTbe_sContent(std::string(40, 'x'));
  using WireList = std::optional<std::vector<std::shared_ptr<ZARNSecretInfo>>>;
  // The null element in the middle is dropped, so three elements give two rows in their original
  // order.
  WireList list = std::vector<std::shared_ptr<ZARNSecretInfo>>{wireSecret(), nullptr, plain};
  // The list is moved in and its texts are handed to the rows. For that reason only plain's
  // numbers are checked afterwards.
  auto rows = QMSecretInfo::listFromWire(std::move(list));
  ASSERT_EQ(rows.size(), 2u);
  expectSameSecret(*rows[0], *QMSecretInfo::fromWire(*wireSecret()));
  EXPECT_EQ(rows[0]->notificationType(), 2);
  EXPECT_EQ(rows[1]->secretID(), 2);
  EXPECT_EQ(rows[1]->content(), std::optional<std::string>(std::string(40, 'x')));
  EXPECT_EQ(plain->tbe_lSId(), 2) << "numbers stay; the texts went to the row";

  // Passing true makes every row a guide item, as fromGuideWire does, so notificationType is 0.
  auto guides = QMSecretInfo::listFromWire(WireList(std::vector{wireSecret()}), true);
  ASSERT_EQ(guides.size(), 1u);
  EXPECT_EQ(guides[0]->notificationType(), 0);
  EXPECT_EQ(guides[0]->content(), std::optional<std::string>("周末去爬山"));

  EXPECT_TRUE(QMSecretInfo::listFromWire(std::nullopt).empty());
}

// Both factories copy the same fields and differ only in floor and removed mark. A list row leaves
// the floor at 0 and keeps the wire's isRemove of 1. A just-posted comment takes floor 6 and
// leaves removed at 0.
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
    // isHost is true because the wire record's isFirst is 1.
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

// A post model starts with empty strings, while the secret, contact, post comment and detail
// models start with absent values. Code that tests has_value sees the two groups differently.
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
  // instane hands back the same pointer on each call until resetInstanceForTesting, after which it
  // hands back a new one.
  auto first = QMUserInfo::instane();
  EXPECT_EQ(QMUserInfo::instane(), first);
  QMUserInfo::resetInstanceForTesting();
  EXPECT_NE(QMUserInfo::instane(), first);
}

TEST(AppModelsArchiveTest, SecretsComeBackWithoutTheirNotificationType) {
  auto full = QMSecretInfo::fromWire(*wireSecret());
  ASSERT_EQ(full->notificationType(), 2);
  // A negative id and type, with isRead true, check that values far from the defaults survive. Its
  // unset content must stay absent.
  auto bare = std::make_shared<QMSecretInfo>();
  bare->setSecretID(-1);
  bare->setType(-100);
  bare->setIsRead(true);

  // The feeds keep a page of secrets as one archive.
  std::optional<ns::Data> archive =
      ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(ns::Array{ns::Value(full), ns::Value(bare)}));
  ASSERT_TRUE(archive.has_value());
  ns::ErrorPtr error;
  const ns::Value back = ns::KeyedUnarchiver::unarchiveObjectWithData(*archive, &error);
  // The streamed description is evaluated only when the assertion fails, which is when error is
  // set.
  ASSERT_FALSE(error) << error->description();
  ASSERT_EQ(back.count(), 2u);
  auto fullBack = back.at(0).objectAs<QMSecretInfo>();
  auto bareBack = back.at(1).objectAs<QMSecretInfo>();
  ASSERT_NE(fullBack, nullptr);
  ASSERT_NE(bareBack, nullptr);
  expectSameSecret(*fullBack, *full);
  // full had notificationType 2 and comes back with 0, because the archive does not hold that
  // field.
  EXPECT_EQ(fullBack->notificationType(), 0);
  expectSameSecret(*bareBack, *bare);
  EXPECT_FALSE(bareBack->content().has_value());
}

// Key order is part of what the archive fixes. The contact writes phone before name, not in the
// order its setters ran. firstLetter is written even when unset and is read back as absent.
TEST(AppModelsArchiveTest, ArchivesHoldTheKeysInTheirOrder) {
  auto secret = QMSecretInfo::fromWire(*wireSecret());
  EXPECT_EQ(rootKeys(*ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(secret))),
            (std::vector<std::string>{"secretID", "userID", "colorID", "pictureURL", "content", "type", "localCity",
                                      "commentCount", "favorCount", "isFavor", "isRead", "isRemove", "notReadCount"}));

  auto contact = std::make_shared<QMContactInfo>();
  contact->setName("张三");
  contact->setPhone("13800138000");
  contact->setPhonetic("ZHANGSAN");
  const ns::Data archive = *ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(contact));
  EXPECT_EQ(rootKeys(archive), (std::vector<std::string>{"phone", "name", "phonetic", "firstLetter"}));

  auto back = ns::KeyedUnarchiver::unarchiveObjectWithData(archive).objectAs<QMContactInfo>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->name(), std::optional<std::string>("张三"));
  EXPECT_EQ(back->phone(), std::optional<std::string>("13800138000"));
  EXPECT_EQ(back->phonetic(), std::optional<std::string>("ZHANGSAN"));
  EXPECT_FALSE(back->firstLetter().has_value());
}

// setClass maps the archived name PartialSecret onto QMSecretInfo, so QMSecretInfo's decoder reads
// an archive that has only secretID and content. reader.failed() stays false, which means missing
// keys are not an error; they read as 0, false or absent.
TEST(AppModelsArchiveTest, MissingKeysReadAsZeroFalseOrAbsent) {
  const ns::Data archive = *ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(std::make_shared<PartialSecret>()));
  ns::KeyedUnarchiver reader(archive);
  reader.setClass(QMSecretInfo::staticClass(), "PartialSecret");
  auto secret = reader.decodeObjectOfClass<QMSecretInfo>("root");
  ASSERT_NE(secret, nullptr);
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(secret->secretID(), 9);
  EXPECT_EQ(secret->content(), std::optional<std::string>("只有内容"));
  EXPECT_FALSE(secret->pictureURL().has_value());
  EXPECT_FALSE(secret->isRead());
  EXPECT_EQ(secret->favorCount(), 0);
}
