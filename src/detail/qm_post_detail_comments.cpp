// The detail sheet's lower half: the comment thread (its load, rows, likes, deletions and
// reports) and the input bar that posts new comments.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/utf16.h"
#include "platform/ui/font.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/nib.h"
#include "platform/ui/screen.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/text_attributes.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"
#include "src/card/qm_home_page_cell.h"
#include "src/card/qm_post_detail_comment_cell_table_view_cell.h"
#include "src/detail/qm_post_detail_view_controller.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "src/util/date_covert.h"
#include "src/util/grv_string.h"

namespace {

constexpr double kCommentLabelFontSize = 14;
constexpr double kInputFontSize = 17;
constexpr double kPostFontSize = 15;
constexpr double kBarHideDuration = 0.3;
// The 3.5-inch screen the table's keyboard offset is reckoned from.
constexpr double kShortScreenHeight = 480;
// Width the comment text is measured at to get a row's height.
constexpr double kRowTextWidth = 200;
constexpr double kRowTextFontSize = 17;
// What a row holds besides its text: the floor line and the margins.
constexpr double kRowExtraHeight = 45;
// The like count sits this far from the floor label's left edge past the floor text.
constexpr double kLikeCountGap = 70;
// Keyboard heights the bar follows: the short English keyboard, the usual one, and from above the
// usual one the keyboard with the candidate bar.
constexpr double kShortKeyboard = 184;
constexpr double kUsualKeyboard = 216;
constexpr double kCandidateKeyboard = 252;
// Status of a detail reply when the login has expired.
constexpr int32_t kLoginExpired = -119;
// Number of avatar-table rows a secret ID is folded into.
constexpr int32_t kAvatarRows = 10;

gfx::Size screenSize() { return ui::Screen::mainScreen()->bounds().size; }

gfx::Color grey() { return gfx::Color::rgba(0x8a / 255.0, 0x8f / 255.0, 0x99 / 255.0); }

// Prints number into a 64-byte buffer with format and appends text after it, so only the numbered
// part is bounded by the buffer. For row index 2 with the floor format it gives the number 3, the
// format's text, then the time.
std::string formatted(const char* format, int64_t number, const std::string& text) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, static_cast<long long>(number));
  return buffer + text;
}

}  // namespace

// --- Building the input

void QMPostDetailViewController::buildCommentInput() {
  // Lays the text view and the post button side by side at the bottom of the screen,
  // kInputBarHeight tall, with the button taking the last kPostButtonWidth points.
  // keyboardWillChange and keyboardWillHide later move both frames together.
  const gfx::Size screen = screenSize();
  // self() needs the controller to be owned by a shared_ptr already.
  auto self = this->self();
  commentTextView_ = std::make_shared<PHTextView>(
      gfx::Rect{0, screen.height - kInputBarHeight, screen.width - kPostButtonWidth, kInputBarHeight});
  commentTextView_->setFont(ui::Font::systemFontOfSize(kInputFontSize));
  commentTextView_->setTextContainerInset({12, 10, 10, 0});
  commentTextView_->setBackgroundColor(gfx::Color::rgba(0.96, 0.96, 0.97));
  // The aliasing shared_ptr shares the controller's ownership while pointing at its text-view
  // delegate base.
  commentTextView_->setDelegate(std::shared_ptr<ui::TextViewDelegate>(self, this));

  postCommentButton_ = ui::Button::buttonWithType(ui::ButtonType::System);
  postCommentButton_->setFrame({screen.width - kPostButtonWidth, screen.height - kInputBarHeight, kPostButtonWidth,
                                kInputBarHeight});
  postCommentButton_->setTitle("发表", ui::UIControlStateNormal);
  postCommentButton_->titleLabel()->setFont(ui::Font::systemFontOfSize(kPostFontSize));
  postCommentButton_->setBackgroundColor(gfx::Color::rgba(0.96, 0.96, 0.97));
  std::weak_ptr<QMPostDetailViewController> weak = self;
  postCommentButton_->addTarget(
      this, [weak](ui::Control&) { if (auto me = weak.lock()) me->postCommentAction(); },
      ui::UIControlEventTouchUpInside);

  // canComment is asked once, when the bar is built. A reader who may not comment gets a read-only
  // view and a disabled button.
  const bool allowed = canComment();
  commentTextView_->setEditable(allowed);
  postCommentButton_->setEnabled(allowed);
  const std::string placeholder = allowed ? "匿名发表评论" : "仅朋友才能评论";
  commentTextView_->setPlaceholder(placeholder);
  // Read out, and found on screen, by what it shows while empty.
  commentTextView_->setAccessibilityLabel(placeholder);
  view()->addSubview(commentTextView_);
  view()->addSubview(postCommentButton_);

  // Both labels sit on the table, over its rows. The no-comment label starts hidden, and the
  // loading label shows until a load or a post hides it.
  noCommentLabel_ = std::make_shared<ui::Label>(gfx::Rect{130, 60, 60, 20});
  noCommentLabel_->setText("没有评论");
  noCommentLabel_->setHidden(true);
  loadingCommentLabel_ = std::make_shared<ui::Label>(gfx::Rect{(screen.width - 100) / 2, 70, 100, 40});
  loadingCommentLabel_->setText("正在加载评论...");
  loadingCommentLabel_->setTextAlignment(ui::TextAlignment::Center);
  for (const auto& label : {noCommentLabel_, loadingCommentLabel_}) {
    label->setFont(ui::Font::systemFontOfSize(kCommentLabelFontSize));
    label->setTextColor(grey());
    label->setBackgroundColor(gfx::Color::clearColor());
  }
  // Without a table from the nib, the labels are built but never shown.
  if (auto table = commentTableView()) {
    table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    table->addSubview(noCommentLabel_);
    table->addSubview(loadingCommentLabel_);
  }
}

// The author, and anyone on a secret whose type_ is not 2, may always comment. On a type 2 secret,
// others may comment only when its localCity begins with one of the two prefixes. An absent city
// counts as empty and is refused.
bool QMPostDetailViewController::canComment() const {
  // The stored user id is read as the service client reads it for every call.
  const bool signedIn = !QMDatabaseOperator::defaultOperator()->objectForKey(kUserID).isNil();
  // A reader who is not signed in short-circuits this, so the manager's user ID is not read.
  const bool isAuthor = signedIn && secretInfo_->userID() == QMHTTPManager::getUserID()->tbe_lUId();
  if (isAuthor || type_ != 2) return true;
  const std::string city = secretInfo_->localCity().value_or("");
  return city.starts_with("推荐") || city.starts_with("附近");
}

// --- Appearing: the keyboard is followed only while the sheet shows

void QMPostDetailViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  observeKeyboard(true);
}

void QMPostDetailViewController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  observeKeyboard(false);
}

void QMPostDetailViewController::observeKeyboard(bool observe) {
  auto& center = ns::NotificationCenter::defaultCenter();
  // The flag means repeated appear or disappear calls add or remove the three observers only once.
  if (observe == observingKeyboard_) return;
  observingKeyboard_ = observe;
  if (!observe) {
    for (const char* name : {ui::UIKeyboardWillChangeFrameNotification, ui::UIKeyboardWillHideNotification,
                             ui::UIKeyboardWillShowNotification})
      center.removeObserver(this, name);
    return;
  }
  // Each handler holds the controller weakly, so a notification that arrives after the controller
  // is gone does nothing.
  std::weak_ptr<QMPostDetailViewController> weak = self();
  using Handler = void (QMPostDetailViewController::*)(const ns::Notification&);
  const std::pair<const char*, Handler> handlers[] = {
      {ui::UIKeyboardWillChangeFrameNotification, &QMPostDetailViewController::keyboardWillChange},
      {ui::UIKeyboardWillHideNotification, &QMPostDetailViewController::keyboardWillHide},
      {ui::UIKeyboardWillShowNotification, &QMPostDetailViewController::keyboardWillShow}};
  for (const auto& [name, handler] : handlers) {
    // The member pointer is called on the locked controller, so one closure shape serves all three
    // names.
    center.addObserver(this, name, nullptr, [weak, handler](const ns::Notification& notification) {
      if (auto me = weak.lock()) ((*me).*handler)(notification);
    });
  }
}

// --- The keyboard

void QMPostDetailViewController::openKeyboard() {
  if (commentTextView_) commentTextView_->becomeFirstResponder();
}

void QMPostDetailViewController::hideKeyboard() {
  if (commentTextView_) commentTextView_->resignFirstResponder();
}

// Scrolls the table so its end sits above the keyboard, less the screen's extra height over 480.
// Content 900 tall, a 216 keyboard and a 568 screen give an offset of 596. Nothing clamps the
// result, so short content gives a negative offset.
void QMPostDetailViewController::keyboardWillShow(const ns::Notification& notification) {
  auto table = commentTableView();
  const auto end = ui::keyboardFrame(notification.userInfo, ui::UIKeyboardFrameEndUserInfoKey);
  if (!table || !end) return;
  const double offset = table->contentSize().height - end->size.height - (screenSize().height - kShortScreenHeight);
  table->setContentOffset({0, offset}, true);
}

void QMPostDetailViewController::keyboardWillChange(const ns::Notification& notification) {
  const auto end = ui::keyboardFrame(notification.userInfo, ui::UIKeyboardFrameEndUserInfoKey);
  if (!end) return;
  const double height = end->size.height;
  double covered;
  // Snaps the bar to a known keyboard height, comparing exactly. A height of 184 or 216 is used as
  // it is. Any height above 216, say 260, is taken as 252. Any other height, such as 200 or 0,
  // leaves the bar where it is.
  if (height == kShortKeyboard) {
    covered = kShortKeyboard;
  } else if (height == kUsualKeyboard) {
    covered = kUsualKeyboard;
  } else if (height > kUsualKeyboard) {
    covered = kCandidateKeyboard;
  } else {
    return;
  }
  // The bar's top is the screen height less the covered height less the bar's own height. On a 568
  // screen with a 216 keyboard that is 352 less kInputBarHeight.
  const double y = screenSize().height - covered - kInputBarHeight;
  for (ui::ViewPtr part : {ui::ViewPtr(commentTextView_), ui::ViewPtr(postCommentButton_)}) {
    gfx::Rect frame = part->frame();
    frame.origin.y = y;
    part->setFrame(frame);
  }
}

void QMPostDetailViewController::keyboardWillHide(const ns::Notification&) {
  const gfx::Size screen = screenSize();
  auto text = commentTextView_;
  auto post = postCommentButton_;
  // Puts both parts back at the bottom of the screen with the frames they were built with. The
  // closure holds its own copies of the two pointers.
  ui::View::animateWithDuration(kBarHideDuration, [text, post, screen] {
    const double y = screen.height - kInputBarHeight;
    text->setFrame({0, y, screen.width - kPostButtonWidth, kInputBarHeight});
    post->setFrame({screen.width - kPostButtonWidth, y, kPostButtonWidth, kInputBarHeight});
  });
}

// --- Typing

void QMPostDetailViewController::textViewDidBeginEditing(ui::TextView& textView) {
  // The button follows whether there is text, so an empty field disables it even when commenting
  // is allowed.
  postCommentButton_->setEnabled(!textView.text().empty());
}

// Refuses any edit starting at or past kCommentLimit unless it only deletes. An edit starting
// before the limit may add any length, which textViewDidChange then cuts.
bool QMPostDetailViewController::textView(ui::TextView&, ns::utf16::Range range, const std::string& replacement) {
  return range.location < kCommentLimit || replacement.empty();
}

void QMPostDetailViewController::textViewDidChange(ui::TextView& textView) {
  postCommentButton_->setEnabled(!textView.text().empty());
  // A paste can run past the limit; the cut keeps whole characters, so a pair split at the limit
  // goes whole.
  if (ns::utf16::length(textView.text()) >= kCutLength) textView.setText(ns::utf16::prefix(textView.text(), kCommentLimit));
}

// --- Posting

void QMPostDetailViewController::postCommentAction() {
  // Trims the text and refuses empty or over-limit input with a message. Otherwise it fills the
  // reused postCommentInfo_ with the text, the secret's author as first ID and the secret's ID,
  // then posts.
  auto global = QMGlobal::shareInstance();
  const std::string text = GRVString::stringByTrim(commentTextView_->text());
  if (text.empty()) {
    global->notifyMessage("内容不能为空");
    return;
  }
  // The limit counts UTF-16 units, the same as the typing checks.
  if (ns::utf16::length(text) > kCommentLimit) {
    global->notifyMessage("不能超过140个字");
    return;
  }
  // commentDidPost hides the loading animation shown here, or the callback hides it itself when
  // the controller is gone.
  global->showLoadingAnimationWithLoadingText(ns::Value("正在发表评论"));
  postCommentInfo_->setCommentString(text);
  postCommentInfo_->setFirstId(secretInfo_->userID());
  postCommentInfo_->setPostID(secretInfo_->secretID());
  std::weak_ptr<QMPostDetailViewController> weak = self();
  QMHTTPManager::defaultManager()->postCommentWithInfo(
      *postCommentInfo_,
      [weak](int32_t status, const std::shared_ptr<QMCommentInfo>& comment, const ns::ErrorPtr& error) {
        if (auto me = weak.lock()) {
          me->commentDidPost(status, comment, error);
        } else {
          QMGlobal::shareInstance()->hideLoadingAnimation();
        }
      });
}

// An error or a nonzero status leaves the typed text in place. Only a success that carries a
// comment clears and closes the input.
void QMPostDetailViewController::commentDidPost(int32_t status, const std::shared_ptr<QMCommentInfo>& comment,
                                                const ns::ErrorPtr& error) {
  auto global = QMGlobal::shareInstance();
  global->hideLoadingAnimation();
  if (error) {
    global->notifyMessage("发表评论失败");
    return;
  }
  if (status != 0) {
    QMHTTPManager::defaultManager()->notifyMessageWithErrorType(status);
    return;
  }
  // A success without the comment (a reply that carried none) has nothing to show.
  if (!comment) return;
  global->notifyMessage("发表评论成功");
  commentTextView_->setText("");
  commentTextView_->resignFirstResponder();
  // The new comment goes last. With 4 rows before it, it is inserted at row 4 and the count label
  // reads 5, a count taken from the array rather than from the server.
  commentArray_.push_back(comment);
  const auto count = static_cast<int64_t>(commentArray_.size());
  if (auto table = commentTableView())
    table->insertRowsAtIndexPaths({ui::IndexPath::indexPathForRow(count - 1, 0)}, ui::TableViewRowAnimation::Fade);
  commentCountLabel_->setText(std::to_string(count));
  secretInfo_->setCommentCount(static_cast<int32_t>(count));
  noCommentLabel_->setHidden(true);
  loadingCommentLabel_->setHidden(true);
}

// --- Loading the thread

void QMPostDetailViewController::detailDidLoad(int32_t status, int32_t favorCount, int32_t commentCount,
                                               const std::optional<std::vector<std::shared_ptr<QMCommentInfo>>>& comments,
                                               const ns::ErrorPtr& error) {
  // The loading label is hidden first and shown again only on a network error, this time with an
  // error text.
  loadingCommentLabel_->setHidden(true);
  if (error) {
    // On a network error the counts are redrawn from the secret, with negatives cleared to 0.
    loadSecretInfoData();
    loadingCommentLabel_->setText("无法连接网络");
    loadingCommentLabel_->setHidden(false);
    return;
  }
  // An expired login drops the stored fetch token and raises an alert whose tag
  // alertViewClickedButtonAtIndex ignores.
  if (status == kLoginExpired) {
    QMDatabaseOperator::defaultOperator()->removeObjectForKey(kFetchToken);
    auto alert = std::make_shared<ui::AlertView>("登录失效", "登录状态已经失效，请重新登录。",
                                                 std::shared_ptr<ui::AlertViewDelegate>(self(), this), "知道了");
    alert->setTag(kLoginExpiredTag);
    alert->show();
    return;
  }
  // Any other nonzero status leaves the rows and counts as they were, with the loading label
  // hidden.
  if (status != 0) return;
  favNum_ = favorCount;
  commentNum_ = commentCount;
  secretInfo_->setCommentCount(commentCount);
  secretInfo_->setFavorCount(favorCount);
  showCounts(favorCount, commentCount);
  // A reply without comments empties the list and shows the no-comment label.
  commentArray_ = comments.value_or(std::vector<std::shared_ptr<QMCommentInfo>>{});
  noCommentLabel_->setHidden(!commentArray_.empty());
  if (auto table = commentTableView()) table->reloadData();
  // The guide is considered only after a successful load, when it can see whether there are
  // comments.
  loadGuideView();
}

// --- Rows

int64_t QMPostDetailViewController::tableViewNumberOfRowsInSection(ui::TableView&, int64_t) {
  return static_cast<int64_t>(commentArray_.size());
}

// Row height is the comment's text measured 200 points wide at 17 points, plus 45. Text measuring
// 60 tall gives 105. A row past the end of the array gets 0.
std::optional<double> QMPostDetailViewController::tableViewHeightForRowAtIndexPath(ui::TableView&,
                                                                                  const ui::IndexPath& indexPath) {
  const auto row = static_cast<size_t>(indexPath.row);
  if (row >= commentArray_.size()) return 0.0;
  const std::string text = commentArray_[row]->commentContent().value_or("");
  ns::Attributes attributes;
  attributes.set(ui::kFontAttributeName, ui::fontValue(ui::Font::systemFontOfSize(kRowTextFontSize)));
  const gfx::Rect bounds = ui::boundingRectWithSize(text, {kRowTextWidth, std::numeric_limits<double>::max()},
                                                    ui::StringDrawingOptions::UsesLineFragmentOrigin, attributes);
  return bounds.size.height + kRowExtraHeight;
}

std::shared_ptr<ui::TableViewCell> QMPostDetailViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // A reused cell is tried first. Otherwise the cell comes from the nib with self() as owner, and
  // the two cell classes are touched before loading.
  auto cell = std::dynamic_pointer_cast<QMPostDetailCommentCellTableViewCell>(
      tableView.dequeueReusableCellWithIdentifier(QMPostDetailCommentCellTableViewCell::kReuseIdentifier));
  if (!cell) {
    (void)QMPostDetailCommentCellTableViewCell::staticClass();
    (void)LKBurstButton::staticClass();
    auto objects = ui::Nib::loadNibNamed(QMPostDetailCommentCellTableViewCell::kNibName, self());
    if (!objects.empty()) cell = std::dynamic_pointer_cast<QMPostDetailCommentCellTableViewCell>(objects.front());
  }
  const auto row = static_cast<size_t>(indexPath.row);
  // A missing cell, or a row past the end of the array, is returned unconfigured.
  if (!cell || row >= commentArray_.size()) return cell;
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // commentInfo_ is left holding the last row configured.
  commentInfo_ = commentArray_[row];
  // A removed comment's row takes no touches and hides its like button.
  const bool removed = commentInfo_->isRemoved() != 0;
  cell->setUserInteractionEnabled(!removed);
  auto likeButton = cell->likeButton();
  if (likeButton) likeButton->setHidden(removed);

  const std::string time = DateCovert::covertDateWithString(commentInfo_->commentTime().value_or(""));
  std::string floor;
  auto avatar = cell->avatarImageView();
  auto content = cell->commentContentLabel();
  // Host comments get a fixed avatar picture, coloured text and the host marker in the floor text.
  // Others get black text and an avatar picked from the writer's head image ID and the secret's
  // row.
  if (commentInfo_->isHost()) {
    if (avatar) avatar->setImage(gfx::Image::imageNamed("0.png"));
    if (content) content->setTextColor(gfx::Color::rgba(139 / 255.0, 109 / 255.0, 235 / 255.0));
    // Floors count from 1, so row index 0 reads as floor 1, followed by the marker and the time.
    floor = formatted("%lld楼  楼主  ", indexPath.row + 1, time);
  } else {
    if (content) content->setTextColor(gfx::Color::blackColor());
    if (auto host = cell->hostLabel()) host->setHidden(true);
    floor = formatted("%lld楼  ", indexPath.row + 1, time);
    // The secret picks the row of the avatar table, so one writer keeps one avatar in a thread.
    const auto avatarRow = static_cast<int32_t>(((secretInfo_->secretID() % kAvatarRows) + kAvatarRows) % kAvatarRows);
    const int32_t number = QMGlobal::avatarID(commentInfo_->headImageID(), avatarRow);
    if (avatar) avatar->setImage(gfx::Image::imageNamed(std::to_string(number) + ".png"));
  }
  auto floorLabel = cell->floorNum();
  auto likeLabel = cell->likeCountLabel();
  if (floorLabel) {
    floorLabel->setText(floor);
    // Moves the like count just past the floor text. Floor text measuring 90 wide puts it at x
    // 160.
    if (likeLabel) {
      const gfx::Rect bounds = floorLabel->bounds();
      const double width = ui::sizeWithFont(floor, floorLabel->font(), bounds.size, floorLabel->lineBreakMode()).width;
      gfx::Rect frame = likeLabel->frame();
      frame.origin.x = width + kLikeCountGap;
      likeLabel->setFrame(frame);
    }
  }

  // The cell keeps the comment, the secret's ID and its author alongside the like state.
  cell->setIsLike(commentInfo_->isFavor());
  cell->setLikeCount(commentInfo_->commentFavorCount());
  cell->setCommentInfo(commentInfo_);
  cell->setSecretID(secretInfo_->secretID());
  cell->setPostAuthotID(secretInfo_->userID());
  if (content) {
    content->setFont(ui::Font::systemFontOfSize(kRowTextFontSize));
    content->setText(commentInfo_->commentContent().value_or(""));
  }
  if (likeLabel) {
    // The like count shows only when it is above 0, followed by its unit.
    likeLabel->setHidden(commentInfo_->commentFavorCount() <= 0);
    likeLabel->setText(std::to_string(commentInfo_->commentFavorCount()) + "赞");
  }
  if (likeButton) {
    likeButton->setImage(gfx::Image::imageNamed(commentInfo_->isFavor() ? "like_comment_btn_press_icon.png"
                                                                        : "like_comment_btn_normal_icon.png"),
                         ui::UIControlStateNormal);
    likeButton->setTag(QMPostDetailCommentCellTableViewCell::kLikeButtonTag);
  }
  // Runs after the text colour was set for host or other comments, so a removed comment is always
  // grey.
  if (removed && content) content->setTextColor(grey());
  return cell;
}

// --- Deleting and reporting a row

std::optional<std::string> QMPostDetailViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    ui::TableView&, const ui::IndexPath& indexPath) {
  // Own comments offer deletion and others a report. A row past the end of the array offers no
  // button.
  const auto row = static_cast<size_t>(indexPath.row);
  if (row >= commentArray_.size()) return std::nullopt;
  return std::string(commentArray_[row]->isMe() ? "删除" : "举报");
}

void QMPostDetailViewController::tableViewCommitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle,
                                                             const ui::IndexPath& indexPath) {
  const auto row = static_cast<size_t>(indexPath.row);
  if (row >= commentArray_.size()) return;
  const auto comment = commentArray_[row];
  // Another writer's comment is reported at once, and its row is redrawn from the unchanged array.
  if (!comment->isMe()) {
    report(comment, kReportTypeComment);
    tableView.reloadRowsAtIndexPaths({indexPath}, ui::TableViewRowAnimation::Right);
    return;
  }
  // The row stays at its floor, marked as removed by its writer.
  auto removed = std::make_shared<QMCommentInfo>();
  // The copy keeps every field that drives the row, so the floor, likes and avatar stay. Building
  // a new object leaves the original, which removeComment sends, unchanged.
  removed->setCommentID(comment->commentID());
  removed->setCommentTime(comment->commentTime());
  removed->setSecretID(comment->secretID());
  removed->setCommentUserID(comment->commentUserID());
  removed->setIsHost(comment->isHost());
  removed->setCommentFavorCount(comment->commentFavorCount());
  removed->setIsFavor(comment->isFavor());
  removed->setHeadImageID(comment->headImageID());
  removed->setIsMe(comment->isMe());
  removed->setFloorNum(comment->floorNum());
  removed->setIsRemoved(1);
  removed->setCommentContent(std::string(kRemovedCommentText));
  commentArray_[row] = removed;
  tableView.reloadRowsAtIndexPaths({indexPath}, ui::TableViewRowAnimation::Fade);
  // The row stays, so the count label shows the same array size as before the deletion.
  commentCountLabel_->setText(std::to_string(commentArray_.size()));
  removeComment(comment);
}

// Asks the server to remove the comment and stays silent on any failure. On success the secret's
// count is set to the array size, which still includes the removed row.
void QMPostDetailViewController::removeComment(const std::shared_ptr<QMCommentInfo>& comment) {
  std::weak_ptr<QMPostDetailViewController> weak = self();
  QMHTTPManager::defaultManager()->cleanTrailWithSecretID(
      secretInfo_->secretID(), comment->commentID(), [weak](int32_t status, int32_t, const ns::ErrorPtr& error) {
        auto me = weak.lock();
        if (!me || error || status != 0) return;
        me->secretInfo_->setCommentCount(static_cast<int32_t>(me->commentArray_.size()));
      });
}
