// The detail sheet's comment thread: loading it (the waiting text, no network, no comments, an
// expired login), who may comment, the input bar and the keyboard, the typing limit and posting
// with its toasts, the rows (avatars, floors, like labels, heights), liking a comment, deleting
// one's own and reporting another's.
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/utf16.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/text_attributes.h"
#include "src/global/qm_global.h"
#include "src/global/qm_server_hosts.h"
#include "src/card/qm_post_detail_comment_cell_table_view_cell.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "tests/app/detail_fixture.h"

namespace qmtest {
namespace {

// Fixture for the detail sheet's comment thread on top of DetailTest. onServer seeds the fixture's
// server with a secret and its comments. openLoaded presents the sheet and lets the load finish.
// row, paste and post drive the sheet as a user would. lastToast reads the outcome.
class CommentsTest : public DetailTest {
 protected:
  // Keyboard state is cleared when each test ends, so a keyboard raised or resized by one test is
  // not there for the next test's sheet.
  ~CommentsTest() override { ui::detail::forgetKeyboard(); }

  // A secret by author on the server with comments by the given writers; its record as a feed
  // row would hold it.
  std::shared_ptr<QMSecretInfo> onServer(int64_t author, const std::vector<int64_t>& writers, int32_t type = 0,
                                         const std::string& city = {}) {
    qmop::OperatorServer::Secret s;
    s.authorID = author;
    s.content = "一个秘密";
    s.city = city;
    auto info = secret(type);
    // The server hands out the secret's id and the local record takes it, so the requests the
    // sheet sends name the secret the server holds.
    info->setSecretID(server().addSecret(s));
    info->setUserID(author);
    // An empty city leaves the record's local city as secret(type) set it.
    if (!city.empty()) info->setLocalCity(city);
    // Comments are numbered from 1 in the order of writers, and that order is also the floor order
    // the rows show.
    int n = 0;
    for (int64_t writer : writers) {
      qmop::OperatorServer::Comment comment;
      comment.secretID = info->secretID();
      comment.authorID = writer;
      comment.content = "评论 " + std::to_string(++n);
      server().addComment(comment);
    }
    return info;
  }
  std::shared_ptr<QMPostDetailViewController> openLoaded(const std::shared_ptr<QMSecretInfo>& info) {
    auto sheet = presentOverRecorder(info);
    // Animations finish first so the sheet is fully on screen; settle then lets the comment load's
    // reply arrive.
    finishAnimations();
    settle();
    return sheet;
  }
  static std::shared_ptr<QMPostDetailCommentCellTableViewCell> row(QMPostDetailViewController& sheet, int64_t r) {
    // Filled afresh, so a change to the records shows.
    auto table = sheet.commentTableView();
    // The cast yields null if the data source returns a cell of another class, which the callers'
    // ASSERT_TRUE checks catch.
    return std::dynamic_pointer_cast<QMPostDetailCommentCellTableViewCell>(
        sheet.tableViewCellForRowAtIndexPath(*table, ui::IndexPath::indexPathForRow(r, 0)));
  }
  // Types text as a paste at the end of the input.
  static bool paste(QMPostDetailViewController& sheet, const std::string& text) {
    auto input = sheet.commentTextView();
    // The range starts at the text's length in UTF-16 units with length zero, so it inserts at the
    // end. The return value is the sheet's decision on the change, which is how the typing limit
    // shows.
    return input->replaceText({ns::utf16::length(input->text()), 0}, text);
  }
  // Posts text and waits for the toast every outcome but a refusal ends in.
  void post(QMPostDetailViewController& sheet, const std::string& text) {
    // setText sidesteps the typing limit, so over-long texts can reach postCommentAction and its
    // own checks.
    sheet.commentTextView()->setText(text);
    sheet.postCommentAction();
    settle();
  }
  static std::string lastToast() {
    auto all = toasts();
    // An empty string stands for no toast at all.
    return all.empty() ? std::string() : all.back();
  }
};

TEST_F(CommentsTest, TheThreadShowsItsWaitingTextThenItsRowsOrNoComments) {
  auto empty = onServer(kAuthor, {});
  // No settle yet, so the waiting text can be checked before the comment reply has arrived.
  auto sheet = presentOverRecorder(empty);
  EXPECT_FALSE(sheet->loadingCommentLabel()->isHidden());
  EXPECT_EQ(sheet->loadingCommentLabel()->text(), "正在加载评论...");
  EXPECT_TRUE(sheet->noCommentLabel()->isHidden());
  // Once the reply arrives, an empty thread trades the waiting text for the no-comments label.
  settle();
  EXPECT_TRUE(sheet->loadingCommentLabel()->isHidden());
  EXPECT_FALSE(sheet->noCommentLabel()->isHidden());
  EXPECT_EQ(sheet->noCommentLabel()->text(), "没有评论");
  EXPECT_EQ(sheet->commentCountLabel()->text(), "0");

  auto discussed = onServer(kAuthor, {900, 901});
  // A negative count set locally does not survive the load: label and record both show the
  // server's 2 comments.
  discussed->setCommentCount(-4);
  auto other = openLoaded(discussed);
  EXPECT_TRUE(other->noCommentLabel()->isHidden());
  EXPECT_EQ(other->commentTableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(other->commentCountLabel()->text(), "2");
  EXPECT_EQ(discussed->commentCount(), 2);
}

TEST_F(CommentsTest, NoNetworkSaysSoInTheThreadAndAnExpiredLoginAlerts) {
  auto info = onServer(kAuthor, {900});
  // With no reply at all, the negative like count is still shown and stored as 0.
  info->setFavorCount(-2);
  QMServerHosts hosts = QMServerHosts::current();
  const QMServerHosts reachable = hosts;
  // The endpoint points at loopback port 9, where the request is expected not to connect. A copy
  // of the working hosts is kept so they can be restored.
  hosts.mrpEndpoint = "http://127.0.0.1:9/";
  QMServerHosts::set(hosts);
  auto offline = openLoaded(info);
  EXPECT_FALSE(offline->loadingCommentLabel()->isHidden());
  EXPECT_EQ(offline->loadingCommentLabel()->text(), "无法连接网络");
  EXPECT_EQ(info->favorCount(), 0);
  EXPECT_EQ(offline->likeCountLabel()->text(), "0");
  EXPECT_EQ(offline->commentTableView()->numberOfRowsInSection(0), 0);

  // The working hosts are restored before the next script so the scripted status is what the sheet
  // receives.
  QMServerHosts::set(reachable);
  // With status -119 from the content call, the stored fetch token is removed and the login alert
  // is shown.
  server().script("getSecretContent", {.status = -119});
  auto expired = openLoaded(info);
  EXPECT_TRUE(store()->objectForKey(kFetchToken).isNil());
  auto alert = ui::AlertView::lastVisibleAlertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "登录失效");
  EXPECT_EQ(alert->message(), "登录状态已经失效，请重新登录。");
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "知道了");
  EXPECT_EQ(alert->tag(), 99999);
  EXPECT_TRUE(expired->loadingCommentLabel()->isHidden());

  // With status -3 the thread is left blank, with neither the waiting text nor the no-comments
  // label.
  server().script("getSecretContent", {.status = -3});
  auto refused = openLoaded(info);
  EXPECT_TRUE(refused->loadingCommentLabel()->isHidden());
  EXPECT_TRUE(refused->noCommentLabel()->isHidden());
}

TEST_F(CommentsTest, OthersMayNotCommentOnASecretNearbyByACitysName) {
  struct Case {
    int64_t author;
    int32_t type;
    const char* city;
    bool allowed;
  };
  // Only a secret of type 2 by someone other than the viewer, placed under an ordinary city's
  // name, refuses comments. The viewer's own secret, the two listed labels and types 0 and 1 all
  // accept them.
  const Case cases[] = {
      {kAuthor, 2, "杭州", false}, {kViewer, 2, "杭州", true},   {kAuthor, 2, "附近的人", true},
      {kAuthor, 2, "推荐", true},  {kAuthor, 0, "杭州", true},   {kAuthor, 1, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.author << " " << c.type << " " << c.city);
    auto info = secret(c.type);
    info->setUserID(c.author);
    info->setLocalCity(std::string(c.city));
    // Permission is decided when the sheet is presented, so no settle is needed.
    auto sheet = presentOverRecorder(info);
    EXPECT_EQ(sheet->commentTextView()->isEditable(), c.allowed);
    EXPECT_EQ(sheet->postCommentButton()->isEnabled(), c.allowed);
    EXPECT_EQ(sheet->commentTextView()->placeholder(), c.allowed ? "匿名发表评论" : "仅朋友才能评论");
  }
}

TEST_F(CommentsTest, TheInputBarFollowsTheKeyboardsHeightsAndReturnsToTheBottom) {
  auto sheet = presentOverRecorder(secret(0));
  finishAnimations();
  auto input = sheet->commentTextView();
  auto button = sheet->postCommentButton();
  // On a 568-point screen the 45-point bar sits at 523. The input takes 270 points and the button
  // the remaining 50 at its right.
  EXPECT_EQ(input->frame(), (gfx::Rect{0, 523, 270, 45}));
  EXPECT_EQ(button->frame(), (gfx::Rect{270, 523, 50, 45}));
  EXPECT_EQ(input->textContainerInset(), (gfx::EdgeInsets{12, 10, 10, 0}));

  tap(sheet->commentButton());
  EXPECT_TRUE(input->isFirstResponder());
  // The default 216-point keyboard lifts the bar to 568 - 216 - 45 = 307.
  EXPECT_EQ(input->frame().origin.y, 568 - 216 - 45);
  const std::pair<double, double> heights[] = {{184, 184}, {252, 252}, {230, 252}, {200, 252}, {216, 216}};
  for (const auto& [height, covered] : heights) {
    // For example 230 after 252 keeps the bar at 568 - 252 - 45 = 271, while 216 moves it down to
    // 307.
    ui::setKeyboardHeight(height);
    // A height below the usual one other than the short keyboard's leaves the bar where it was.
    EXPECT_EQ(input->frame().origin.y, 568 - covered - 45) << height;
    EXPECT_EQ(button->frame().origin.y, 568 - covered - 45) << height;
  }
  EXPECT_EQ(input->frame().size, (gfx::Size{270, 45}));

  // Starting to decelerate hides the keyboard; the bar is back at the bottom 0.3 s later.
  sheet->scrollViewWillBeginDecelerating(*sheet->commentTableView());
  // The keyboard goes at once, but the bar only returns once the animation finishes.
  EXPECT_FALSE(input->isFirstResponder());
  finishAnimations();
  EXPECT_EQ(input->frame(), (gfx::Rect{0, 523, 270, 45}));
  EXPECT_EQ(button->frame(), (gfx::Rect{270, 523, 50, 45}));

  // Gone from the screen, the sheet no longer follows the keyboard.
  sheet->buttonTouchAction();
  // buttonTouchAction takes the sheet off screen. After that a new first responder leaves the bar
  // at 523.
  finishAnimations();
  input->becomeFirstResponder();
  EXPECT_EQ(input->frame().origin.y, 523);
}

TEST_F(CommentsTest, TypingStopsAtTheLimitAndAPasteIsCutToWholeCharacters) {
  auto sheet = presentOverRecorder(secret(0));
  auto input = sheet->commentTextView();
  // 139 units are under the limit of 140, so the paste is taken and the button is enabled.
  EXPECT_TRUE(paste(*sheet, std::string(139, 'a')));
  EXPECT_TRUE(sheet->postCommentButton()->isEnabled());
  // A change may reach 141 units and stay whole. Only a result of 142 or more is cut back to 140,
  // as the cases below show.
  EXPECT_TRUE(paste(*sheet, "bc"));
  EXPECT_EQ(ns::utf16::length(input->text()), 141u);
  // At 140 and beyond only deletions are taken.
  EXPECT_FALSE(paste(*sheet, "d"));
  // Deletions are still taken at 141, bringing the text back to 140.
  EXPECT_TRUE(input->deleteBackward());
  EXPECT_EQ(ns::utf16::length(input->text()), 140u);

  struct Case {
    std::string text;
    size_t kept;
  };
  const std::string emoji = "\xF0\x9F\x98\x80";  // two units
  // Traces for the emoji cases. 139 + 2 + 2 = 143 units would be cut at 140, which falls inside
  // the pair, so the pair is dropped and 139 units stay. 138 + 2 + 2 = 142 is cut at 140 just
  // after the pair, which stays.
  const Case cases[] = {
      {std::string(142, 'x'), 140},
      {std::string(150, 'x'), 140},
      {std::string(139, 'x') + emoji + "yz", 139},  // the pair across the cut goes whole
      {std::string(138, 'x') + emoji + "yz", 140},
  };
  for (const Case& c : cases) {
    input->setText("");
    EXPECT_TRUE(paste(*sheet, c.text));
    EXPECT_EQ(ns::utf16::length(input->text()), c.kept);
    EXPECT_TRUE(ns::utf16::isValidUtf8(input->text()));
  }
  input->setText("");
  // The change is reported by hand. With the input empty, the sheet then disables the post button.
  sheet->textViewDidChange(*input);
  EXPECT_FALSE(sheet->postCommentButton()->isEnabled());
}

TEST_F(CommentsTest, PostingRefusesBlankAndLongTextsAndSendsTheTrimmedText) {
  auto info = onServer(kAuthor, {});
  auto sheet = openLoaded(info);
  struct Refusal {
    std::string text;
    const char* toast;
  };
  // Trailing blanks do not rescue a 141-character text: the check is on the trimmed length, which
  // stays 141.
  const Refusal refusals[] = {
      {"", "内容不能为空"}, {" \n\t ", "内容不能为空"}, {std::string(141, 'a'), "不能超过140个字"},
      {std::string(141, 'a') + "  \n", "不能超过140个字"}};
  for (const Refusal& r : refusals) {
    post(*sheet, r.text);
    EXPECT_EQ(lastToast(), r.toast);
  }
  // Refusals end at the toast and send nothing to the server.
  EXPECT_TRUE(server().callsOf("postContent").empty());

  // Exactly 140 characters are accepted.
  post(*sheet, std::string(140, 'a'));
  EXPECT_EQ(lastToast(), "发表评论成功");
  post(*sheet, "  你好 \n\n");
  auto request = server().lastRequest<ZARNPostContentReq>("postContent");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->tbe_sContent(), std::optional<std::string>("你好"));
  EXPECT_EQ(request->tbe_lSId(), info->secretID());
  // The request's first id is the secret's author, kAuthor, not the viewer who posts.
  EXPECT_EQ(request->tbe_lFirstId(), kAuthor);
  EXPECT_EQ(server().comments().back().content, "你好");
}

TEST_F(CommentsTest, ThePostsOutcomeShowsAndAFailureKeepsTheText) {
  auto info = onServer(kAuthor, {});
  auto sheet = openLoaded(info);
  // Status -112 gives the sensitive-word toast and leaves the typed text in place for another try.
  server().script("postContent", {.status = -112});
  post(*sheet, "敏感的话");
  EXPECT_EQ(lastToast(), "发送失败，内容包含敏感词");
  EXPECT_EQ(sheet->commentTextView()->text(), "敏感的话");

  // A connection closed without a reply gives the general failure toast. The thread still shows
  // the no-comments label.
  server().script("postContent", {.closeWithoutReply = true});
  post(*sheet, "再试一次");
  EXPECT_EQ(lastToast(), "发表评论失败");
  EXPECT_EQ(sheet->commentTextView()->text(), "再试一次");
  EXPECT_FALSE(sheet->noCommentLabel()->isHidden());

  // The first comment hides "没有评论" and the bar counts it.
  server().clearScripts();
  // Scripts cleared, the post succeeds. The input is emptied and the count goes to 1 on both label
  // and record. The new row is faded in at row 0 as floor 1.
  post(*sheet, "第一条");
  EXPECT_EQ(lastToast(), "发表评论成功");
  EXPECT_EQ(sheet->commentTextView()->text(), "");
  EXPECT_TRUE(sheet->noCommentLabel()->isHidden());
  EXPECT_EQ(sheet->commentCountLabel()->text(), "1");
  EXPECT_EQ(info->commentCount(), 1);
  ASSERT_EQ(sheet->commentArray().size(), 1u);
  auto inserted = sheet->commentTableView()->updateHistory().back();
  EXPECT_EQ(inserted.kind, ui::TableView::Update::Kind::InsertRows);
  EXPECT_EQ(inserted.animation, ui::TableViewRowAnimation::Fade);
  auto last = row(*sheet, 0);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->commentContentLabel()->text(), "第一条");
  EXPECT_EQ(last->floorNum()->text(), "1楼  刚刚");
}

TEST_F(CommentsTest, RowsShowTheirWritersAvatarFloorAndTime) {
  // The author, a writer twice, another writer.
  auto info = onServer(kAuthor, {kAuthor, 900, 901, 900});
  // The writers are kAuthor, 900, 901 and 900 again, so floors 1 to 4 follow that order.
  auto sheet = openLoaded(info);
  ASSERT_EQ(sheet->commentArray().size(), 4u);
  auto host = row(*sheet, 0);
  ASSERT_TRUE(host);
  // The secret's author gets avatar 0, the floor marker and purple text with RGB 139, 109, 235.
  EXPECT_EQ(host->avatarImageView()->image()->name(), "0.png");
  EXPECT_EQ(host->floorNum()->text(), "1楼  楼主  刚刚");
  EXPECT_EQ(host->commentContentLabel()->textColor(), gfx::Color::rgba(139 / 255.0, 109 / 255.0, 235 / 255.0));

  auto first = row(*sheet, 1);
  auto again = row(*sheet, 3);
  auto other = row(*sheet, 2);
  EXPECT_EQ(first->floorNum()->text(), "2楼  刚刚");
  EXPECT_EQ(again->floorNum()->text(), "4楼  刚刚");
  // A writer keeps one avatar across rows (floors 2 and 4), while a different writer gets another.
  EXPECT_EQ(first->avatarImageView()->image()->name(), again->avatarImageView()->image()->name());
  EXPECT_NE(first->avatarImageView()->image()->name(), other->avatarImageView()->image()->name());
  EXPECT_EQ(first->commentContentLabel()->textColor(), gfx::Color::blackColor());
  EXPECT_TRUE(first->hostLabel()->isHidden());

  // The secret's id picks the avatar table's row, a negative id too.
  const std::pair<int64_t, int32_t> ids[] = {{-7, 3}, {13, 3}, {-10, 0}, {29, 9}};
  // The expected rows match the id's remainder by 10 taken as non-negative: -7 and 13 both give 3,
  // -10 gives 0 and 29 gives 9. Because row() fills the cell afresh, the new id shows without a
  // reload.
  for (const auto& [id, tableRow] : ids) {
    info->setSecretID(id);
    auto shown = row(*sheet, 1);
    const int32_t head = sheet->commentArray()[1]->headImageID();
    EXPECT_EQ(shown->avatarImageView()->image()->name(), std::to_string(QMGlobal::avatarID(head, tableRow)) + ".png")
        << id;
  }
}

TEST_F(CommentsTest, ARowIsAsHighAsItsTextAtTwoHundredPointsAndTheLikeLabelFollowsTheFloor) {
  auto info = onServer(kAuthor, {900});
  auto sheet = openLoaded(info);
  auto table = sheet->commentTableView();
  // Two texts are tried: one that fits one line and one that wraps over several lines.
  for (const std::string& text : std::vector<std::string>{"短", std::string(60, 'w') + " 一段很长很长的评论，会折成好几行来显示。"}) {
    sheet->commentArray()[0]->setCommentContent(text);
    ns::Attributes attributes;
    attributes.set(ui::kFontAttributeName, ui::fontValue(ui::Font::systemFontOfSize(17)));
    const double height = ui::boundingRectWithSize(text, {200, 1e9}, ui::StringDrawingOptions::UsesLineFragmentOrigin,
                                                   attributes).size.height;
    // Row height is the text's bounding height at width 200 in the 17-point system font, plus 45.
    EXPECT_EQ(sheet->tableViewHeightForRowAtIndexPath(*table, ui::IndexPath::indexPathForRow(0, 0)), height + 45);
  }
  auto cell = row(*sheet, 0);
  const double floorWidth = ui::sizeWithFont(cell->floorNum()->text(), cell->floorNum()->font(),
                                             cell->floorNum()->bounds().size).width;
  // The like label starts 70 points after the floor text's drawn width.
  EXPECT_EQ(cell->likeCountLabel()->frame().origin.x, floorWidth + 70);
}

TEST_F(CommentsTest, LikingACommentFlipsItsLabelBetweenItsForms) {
  auto info = onServer(kAuthor, {900});
  // Scripts are cleared, so the load and the like requests get the server's usual replies.
  server().clearScripts();
  auto sheet = presentOverRecorder(info);
  settle();
  auto comment = sheet->commentArray().at(0);
  comment->setCommentFavorCount(999);
  auto cell = row(*sheet, 0);
  ASSERT_TRUE(cell);
  // Counts below 1000 are written out in full.
  EXPECT_EQ(cell->likeCountLabel()->text(), "999赞");
  EXPECT_EQ(cell->likeButton()->imageForState(ui::UIControlStateNormal)->name(), "like_comment_btn_normal_icon.png");
  EXPECT_EQ(cell->likeButton()->tag(), 10001);

  tap(cell->likeButton());
  // Liking updates the record and the label at once, before any reply: 999 + 1 = 1000, shown in
  // the short "1k+" form.
  EXPECT_EQ(cell->likeCountLabel()->text(), "1k+赞");
  EXPECT_TRUE(comment->isFavor());
  EXPECT_EQ(comment->commentFavorCount(), 1000);
  EXPECT_EQ(cell->likeButton()->imageForState(ui::UIControlStateNormal)->name(), "like_press_icon.png");
  settle();
  auto liked = server().lastRequest<ZARNPostFavorReq>("postFavor");
  ASSERT_TRUE(liked);
  EXPECT_EQ(liked->tbe_iOp(), 0);
  EXPECT_EQ(liked->tbe_iType(), 1);
  EXPECT_EQ(liked->tbe_lSId(), info->secretID());
  EXPECT_EQ(liked->tbe_lId(), comment->commentID());
  // The request carries op 0 for a like, type 1 and the comment's id. The favored id is the
  // secret's author, kAuthor, not the comment's writer 900.
  EXPECT_EQ(liked->tbe_lFavoredId(), kAuthor);

  // Unliking counts back down to 999 and sends op 1.
  tap(cell->likeButton());
  EXPECT_EQ(cell->likeCountLabel()->text(), "999赞");
  EXPECT_FALSE(comment->isFavor());
  settle();
  EXPECT_EQ(server().lastRequest<ZARNPostFavorReq>("postFavor")->tbe_iOp(), 1);

  // From one like back to none the label goes.
  comment->setCommentFavorCount(1);
  comment->setIsFavor(true);
  cell = row(*sheet, 0);
  EXPECT_EQ(cell->likeButton()->imageForState(ui::UIControlStateNormal)->name(), "like_comment_btn_press_icon.png");
  tap(cell->likeButton());
  // Unliking a comment with one like brings it to 0, which hides the label entirely.
  EXPECT_TRUE(cell->likeCountLabel()->isHidden());
  EXPECT_EQ(comment->commentFavorCount(), 0);
}

TEST_F(CommentsTest, DeletingOnesOwnCommentLeavesItsFloorAndReportingAnothersSendsItsWriter) {
  // The writers are 900, kViewer and 901, so row 1 is the viewer's own comment and row 2 is
  // another's.
  auto info = onServer(kAuthor, {900, kViewer, 901});
  auto sheet = openLoaded(info);
  auto table = sheet->commentTableView();
  const auto mine = sheet->commentArray()[1];
  ASSERT_TRUE(mine->isMe());

  ASSERT_TRUE(table->simulateSwipeToDelete(ui::IndexPath::indexPathForRow(1, 0)));
  // For one's own comment the swipe offers deletion.
  EXPECT_EQ(table->deleteConfirmationTitle(), "删除");
  ASSERT_TRUE(table->simulateTapOnDeleteConfirmation());
  ASSERT_EQ(sheet->commentArray().size(), 3u);
  const auto removed = sheet->commentArray()[1];
  // Deletion swaps in a new record at the same index. It is marked removed and has the placeholder
  // text, but keeps the comment's id and head image. The row count stays 3.
  EXPECT_NE(removed, mine);
  EXPECT_TRUE(removed->isRemoved());
  EXPECT_EQ(removed->commentContent(), std::optional<std::string>("[该评论已被作者删除]"));
  EXPECT_EQ(removed->commentID(), mine->commentID());
  EXPECT_EQ(removed->headImageID(), mine->headImageID());
  EXPECT_EQ(table->updateHistory().back().animation, ui::TableViewRowAnimation::Fade);
  EXPECT_EQ(sheet->commentCountLabel()->text(), "3");
  auto cell = row(*sheet, 1);
  // The removed row takes no touches, shows no like button, keeps floor 2 and is not drawn in
  // black.
  EXPECT_FALSE(cell->isUserInteractionEnabled());
  EXPECT_TRUE(cell->likeButton()->isHidden());
  EXPECT_EQ(cell->floorNum()->text(), "2楼  刚刚");
  EXPECT_NE(cell->commentContentLabel()->textColor(), gfx::Color::blackColor());
  settle();
  auto cleaned = server().lastRequest<ZARNCleanTrailReq>("cleanTrail");
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(cleaned->tbe_lSId(), info->secretID());
  // The clean-up request names the secret and the deleted comment. The secret's count stays at 3.
  EXPECT_EQ(cleaned->tbe_lCId(), mine->commentID());
  EXPECT_EQ(info->commentCount(), 3);

  ASSERT_TRUE(table->simulateSwipeToDelete(ui::IndexPath::indexPathForRow(2, 0)));
  // For another's comment the swipe offers a report instead.
  EXPECT_EQ(table->deleteConfirmationTitle(), "举报");
  ASSERT_TRUE(table->simulateTapOnDeleteConfirmation());
  EXPECT_EQ(lastToast(), "举报成功");
  // Reporting slides the row to the right and closes the confirmation, but keeps all 3 records.
  EXPECT_EQ(table->updateHistory().back().animation, ui::TableViewRowAnimation::Right);
  EXPECT_FALSE(table->deleteConfirmationIndexPath());
  EXPECT_EQ(sheet->commentArray().size(), 3u);
  settle();
  auto report = server().lastRequest<ZARNPostReportReq>("postReport");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->tbe_iType(), 1);
  // The report's field named lSId carries the comment's id, and the reported id is that comment's
  // writer, 901.
  EXPECT_EQ(report->tbe_lSId(), sheet->commentArray()[2]->commentID());
  EXPECT_EQ(report->tbe_lReportedId(), 901);
}

}  // namespace
}  // namespace qmtest
