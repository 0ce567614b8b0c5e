// QMPostDetailViewController: the secret detail sheet, presented semi-modally over the screen that
// opens it (a feed, the notification list, or the top-most screen for a remote notification):
// the secret's picture in a parallax header with its text and relation label, a bar with the
// comment and like counts and the comment, like and more buttons, the comment thread below with
// its input bar along the bottom edge, which follows the keyboard.
//
// It works on the opener's QMSecretInfo: like state and the counts are written into that object,
// so the opener's row shows them once the sheet has closed and told the opener (viewWillAppear:
// with NO, and "kGetNotificationCountNotification" for the unread count). Deleting or removing
// the secret closes the sheet and hands a feed its row's index path; a sheet without one (opened
// or refilled from a remote notification) asks the server itself. Likes and reports are
// optimistic: the server's answers are not looked at. The thread is loaded whole in one request;
// comments are limited to 140 UTF-16 units.
//
// Held by its presenter while shown; the opener is held weakly. Every server reply arrives on the
// main thread; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizers.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view_controller.h"
#include "src/bean/qm_comment_info.h"
#include "src/bean/qm_request_inputs.h"
#include "src/bean/qm_secret_info.h"
#include "src/card/qm_more_function_view.h"
#include "src/detail/qm_header_view.h"
#include "src/guide/qm_guide_view.h"
#include "src/uikit/lk_burst_button.h"
#include "src/uikit/ph_text_view.h"
#include "src/uikit/st_label.h"

class QMPostDetailViewController : public ui::ViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public QMMoreFunctionViewDelegate,
                                   public ui::AlertViewDelegate,
                                   public ui::TextViewDelegate {
  NS_DECLARE_CLASS(QMPostDetailViewController)

 public:
  static constexpr const char* kNibName = "QMPostDetailViewController";
  static constexpr double kHeaderSide = 320;
  // A tap at or above this offset (the header wholly in view) closes the sheet.
  static constexpr double kTopOffset = -320;
  static constexpr int64_t kLoginExpiredTag = 99999;
  static constexpr int32_t kOwnSecretType = 4;
  static constexpr int32_t kReportTypeSecret = 0;
  static constexpr int32_t kReportTypeComment = 1;
  // The detail guide's steps: the tip on the like button, then the one on the comment avatars.
  static constexpr int32_t kGuideLike = QMGuideView::kDetailLike;
  static constexpr int32_t kGuideComments = QMGuideView::kDetailComments;
  static constexpr double kInputBarHeight = 45;
  static constexpr double kPostButtonWidth = 50;
  // Typing stops at this UTF-16 position; a text that reaches kCutLength is cut to kCommentLimit,
  // and a posted comment holds at most kCommentLimit units.
  static constexpr size_t kCommentLimit = 140;
  static constexpr size_t kCutLength = 142;
  static constexpr const char* kRemovedCommentText = "[该评论已被作者删除]";

  QMPostDetailViewController();
  // initWithNibName:bundle:withData:withIndexPath:
  QMPostDetailViewController(std::string nibName, std::shared_ptr<QMSecretInfo> secretInfo,
                             std::optional<ui::IndexPath> indexPath);
  ~QMPostDetailViewController() override;
  // The sheet for a list's row, presented over the list as the lists open it; the list hears when
  // it closes and removes the row when it is deleted.
  static std::shared_ptr<QMPostDetailViewController> presentForRow(const std::shared_ptr<ui::ViewController>& list,
                                                                   const std::shared_ptr<QMSecretInfo>& secret,
                                                                   const ui::IndexPath& indexPath, int32_t lockCount,
                                                                   bool showKeyboard);

  // --- What the opener gives
  const std::shared_ptr<QMSecretInfo>& secretInfo() const { return secretInfo_; }
  // A sheet already built shows the new secret at once (see showSecretInfo).
  void setSecretInfo(std::shared_ptr<QMSecretInfo> info);
  int32_t lockCount() const { return lockCount_; }
  void setLockCount(int32_t count) { lockCount_ = count; }
  bool isShowKeyboard() const { return isShowKeyboard_; }
  void setIsShowKeyboard(bool show) { isShowKeyboard_ = show; }
  int32_t type() const { return type_; }
  void setType(int32_t type) { type_ = type; }
  std::shared_ptr<ui::ViewController> homeController() const { return homeController_.lock(); }
  void setHomeController(const std::shared_ptr<ui::ViewController>& controller) { homeController_ = controller; }
  const std::optional<ui::IndexPath>& removeIndexPath() const { return removeIndexPath_; }
  void setRemoveIndexPath(std::optional<ui::IndexPath> indexPath) { removeIndexPath_ = indexPath; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Requests the secret's detail (counts and comments); also called to refill an open sheet.
  void loadCommentList();
  // Shows the record's counts, first raising those below 0 to 0 in the record.
  void loadSecretInfoData();

  // --- What the reader does
  void buttonTouchAction();
  void favorPost();
  void openKeyboard();
  void postCommentAction();
  void operationAction();
  void moveToTop();
  void swipeAction(ui::SwipeGestureRecognizerDirection direction);
  void longPressAction(ui::GestureRecognizerState state);

  // --- The panel and its actions
  void moreFunctionViewWillDismiss(QMMoreFunctionView& view) override;
  void showSNSShareView() override;
  void showContactPickerView() override;
  void removeSecret() override;
  void reportSecret() override { report(nullptr, kReportTypeSecret); }
  // comment: none reports the secret (type 0); a comment is reported with type 1.
  void report(const std::shared_ptr<QMCommentInfo>& comment, int32_t reportType);
  // Clears the trail of the reader's own comment on the server.
  void removeComment(const std::shared_ptr<QMCommentInfo>& comment);

  // --- The comment table and the scrolling
  int64_t tableViewNumberOfRowsInSection(ui::TableView& tableView, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  bool respondsToCommitEditingStyle() const override { return true; }
  void tableViewCommitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
                                   const ui::IndexPath& indexPath) override;
  std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
      ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewWillBeginDecelerating(ui::ScrollView& scrollView) override;

  void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int64_t buttonIndex) override;

  // --- The comment input
  void textViewDidBeginEditing(ui::TextView& textView) override;
  void textViewDidChange(ui::TextView& textView) override;
  bool textView(ui::TextView& textView, ns::utf16::Range range, const std::string& replacement) override;
  void keyboardWillShow(const ns::Notification& notification);
  void keyboardWillChange(const ns::Notification& notification);
  void keyboardWillHide(const ns::Notification& notification);

  // --- State, for the sheet's tests
  bool isLike() const { return isLike_; }
  // Like state and count as the sheet shows them; setting either redraws the button or label.
  void setIsLike(bool like);
  int32_t isLikeCount() const { return isLikeCount_; }
  void setIsLikeCount(int32_t count);
  int32_t commentCount() const { return commentCount_; }
  int32_t favNum() const { return favNum_; }
  int32_t commentNum() const { return commentNum_; }
  bool isShow() const { return isShow_; }
  int32_t previousType() const { return previousType_; }
  bool isFirstGuide() const { return isFirstGuide_; }
  const gfx::ImagePtr& screenCaptureImage() const { return screenCaptureImage_; }
  const std::vector<std::shared_ptr<QMCommentInfo>>& commentArray() const { return commentArray_; }

  std::shared_ptr<ui::TableView> commentTableView() const { return commentTableView_.lock(); }
  const std::shared_ptr<QMHeaderView>& headerView() const { return headerView_; }
  const std::shared_ptr<ui::ImageView>& backImageView() const { return backImageView_; }
  const std::shared_ptr<STLabel>& contentLabel() const { return contentLabel_; }
  const std::shared_ptr<ui::Label>& originLabel() const { return originLabel_; }
  const std::shared_ptr<ui::ImageView>& relationImageView() const { return relationImageView_; }
  const std::shared_ptr<ui::View>& buttonBackgroundView() const { return buttonBackgroundView_; }
  const std::shared_ptr<ui::View>& backgroundChangeView() const { return backgroundChangeView_; }
  const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
  const std::shared_ptr<ui::Button>& commentButton() const { return commentButton_; }
  const std::shared_ptr<LKBurstButton>& likeButton() const { return likeButton_; }
  const std::shared_ptr<ui::Button>& operationButton() const { return operationButton_; }
  const std::shared_ptr<ui::Label>& commentCountLabel() const { return commentCountLabel_; }
  const std::shared_ptr<ui::Label>& likeCountLabel() const { return likeCountLabel_; }
  // The clear layer over the picture that takes the long press.
  const std::shared_ptr<ui::View>& longPressView() const { return longPressView_; }
  const std::shared_ptr<PHTextView>& commentTextView() const { return commentTextView_; }
  const std::shared_ptr<ui::Button>& postCommentButton() const { return postCommentButton_; }
  const std::shared_ptr<ui::Label>& noCommentLabel() const { return noCommentLabel_; }
  const std::shared_ptr<ui::Label>& loadingCommentLabel() const { return loadingCommentLabel_; }

 private:
  std::shared_ptr<QMPostDetailViewController> self();
  static void registerNibMembers();
  void buildRelationLabel();
  void buildContent();
  void layOutContentBand();
  void showSecretInfo();
  std::string likeImageName() const;
  void buildPicture();
  void buildHeader();
  void buildTableHeaderBar();
  void buildBackButton();
  void buildGestures();
  void showCounts(int32_t likes, int32_t comments);
  // The panel, when open (a view of the sheet's with its tag).
  std::shared_ptr<QMMoreFunctionView> openPanel() const;
  // The text, band and gradient, which make way for the panel.
  std::vector<ui::ViewPtr> panelFadingParts() const;
  void hideKeyboard();
  void loadGuideView();
  void buildCommentInput();
  // Whether the reader may comment: the author always, others unless the secret is nearby by a
  // city's name.
  bool canComment() const;
  void observeKeyboard(bool observe);
  void commentDidPost(int32_t status, const std::shared_ptr<QMCommentInfo>& comment, const ns::ErrorPtr& error);
  void detailDidLoad(int32_t status, int32_t favorCount, int32_t commentCount,
                     const std::optional<std::vector<std::shared_ptr<QMCommentInfo>>>& comments,
                     const ns::ErrorPtr& error);

  std::shared_ptr<QMSecretInfo> secretInfo_;
  std::optional<ui::IndexPath> removeIndexPath_;
  std::weak_ptr<ui::ViewController> homeController_;
  int32_t type_ = 0;
  int32_t lockCount_ = 0;
  bool isShowKeyboard_ = false;

  bool isLike_ = false;
  int32_t isLikeCount_ = 0;
  int32_t commentCount_ = 0;
  int32_t favNum_ = 0;
  int32_t commentNum_ = 0;
  bool isShow_ = false;
  int32_t previousType_ = 0;
  bool isFirstGuide_ = false;
  gfx::ImagePtr screenCaptureImage_;
  std::vector<std::shared_ptr<QMCommentInfo>> commentArray_;
  std::shared_ptr<QMPostCommentInfo> postCommentInfo_;
  // The comment of the row being filled.
  std::shared_ptr<QMCommentInfo> commentInfo_;
  bool observingKeyboard_ = false;

  std::weak_ptr<ui::TableView> commentTableView_;
  std::shared_ptr<QMHeaderView> headerView_;
  std::shared_ptr<ui::ImageView> backImageView_;
  std::shared_ptr<STLabel> contentLabel_;
  std::shared_ptr<ui::Label> originLabel_;
  std::shared_ptr<ui::ImageView> relationImageView_;
  std::shared_ptr<ui::View> buttonBackgroundView_;
  std::shared_ptr<ui::View> backgroundChangeView_;
  std::shared_ptr<ui::Button> backButton_;
  std::shared_ptr<ui::Button> commentButton_;
  std::shared_ptr<LKBurstButton> likeButton_;
  std::shared_ptr<ui::Button> operationButton_;
  std::shared_ptr<ui::Label> commentCountLabel_;
  std::shared_ptr<ui::Label> likeCountLabel_;
  std::shared_ptr<ui::View> longPressView_;
  std::shared_ptr<PHTextView> commentTextView_;
  std::shared_ptr<ui::Button> postCommentButton_;
  std::shared_ptr<ui::Label> noCommentLabel_;
  std::shared_ptr<ui::Label> loadingCommentLabel_;
};
