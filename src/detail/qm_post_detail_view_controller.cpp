/*
 * Builds and runs the detail sheet for one secret. presentForRow makes the controller and presents
 * it as a bottom sheet. viewDidLoad builds the content parts, the QMHeaderView that carries them
 * over the nib's comment table, the table's bar of counts and buttons, the back button, the
 * gestures and the comment input, then starts the detail load whose reply detailDidLoad handles.
 * secretInfo_ is the shared state: likes change it and the mirrored isLike_ and isLikeCount_
 * locally before the server is told, and showSecretInfo refreshes everything when another secret
 * is set. The action panel is found in the view by its tag, opened by operationAction and undone
 * by moreFunctionViewWillDismiss.
 */
#include "src/detail/qm_post_detail_view_controller.h"

#include <algorithm>
#include <functional>
#include <type_traits>

#include "platform/foundation/notification_center.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"
#include "src/global/qm_vendor_entry.h"
#include "src/card/qm_home_page_cell.h"
#include "src/contacts/qm_at_ta_opener.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "src/uikit/bs_bottom_sheet.h"
#include "src/uikit/find_ui_view_controller.h"
#include "src/uikit/qm_screen_capture.h"

NS_DEFINE_CLASS(QMPostDetailViewController, ui::ViewController)

namespace {

constexpr double kContentTop = 50;
constexpr double kContentHeight = 264;
constexpr double kContentFontSize = 20;
// The band reaches this far past the text's measured height.
constexpr double kBandPadding = 60;
constexpr double kBandAlpha = 0.26;
constexpr double kBarHeight = 50;
constexpr double kCountLabelWidth = 42;
constexpr double kCountLabelHeight = 21;
constexpr double kBackButtonSide = 60;
constexpr double kBackButtonTop = 10;
// The long press is taken over the picture above the bar's height.
constexpr double kLongPressHeight = 280;
constexpr double kLongPressDuration = 0.2;
constexpr double kLongPressFadeDuration = 0.5;
constexpr double kPanelFadeDuration = 0.3;
constexpr double kPopOutDuration = 0.5;
constexpr double kPopInDuration = 0.4;
// Posted with no object each time buttonTouchAction closes the sheet.
constexpr const char* kCountNotification = "kGetNotificationCountNotification";

double screenWidth() { return ui::Screen::mainScreen()->bounds().size.width; }

// A button of the sheet that runs action on a tap.
template <class Button = ui::Button>
std::shared_ptr<Button> makeButton(const gfx::Rect& frame, const char* image, const char* label,
                                   std::function<void()> action) {
  std::shared_ptr<Button> button;
  // Plain buttons come from buttonWithType and then get the frame. Other classes, such as
  // LKBurstButton, are built by their own initWithFrame.
  if constexpr (std::is_same_v<Button, ui::Button>) {
    button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setFrame(frame);
  } else {
    button = Button::initWithFrame(frame);
  }
  button->setImage(gfx::Image::imageNamed(image), ui::UIControlStateNormal);
  button->setAccessibilityLabel(label);
  // The button is its own target, and it holds the action closure. Every caller gives that closure
  // only a weak controller.
  button->addTarget(
      button.get(), [action = std::move(action)](ui::Control&) { action(); }, ui::UIControlEventTouchUpInside);
  return button;
}

}  // namespace

// Both constructors register the nib setter before the nib is loaded.
QMPostDetailViewController::QMPostDetailViewController() : ui::ViewController(kNibName) { registerNibMembers(); }

// removeIndexPath_ is the secret's row in the opening list, which removeSecret uses. It is empty
// when there is no row.
QMPostDetailViewController::QMPostDetailViewController(std::string nibName, std::shared_ptr<QMSecretInfo> secretInfo,
                                                       std::optional<ui::IndexPath> indexPath)
    : ui::ViewController(std::move(nibName)), secretInfo_(std::move(secretInfo)), removeIndexPath_(indexPath) {
  registerNibMembers();
}

// Ties the sheet to the list it opens from and copies the secret's type. It also asks for the
// keyboard to open at load, which keeps guide bubbles from showing.
std::shared_ptr<QMPostDetailViewController> QMPostDetailViewController::presentForRow(
    const std::shared_ptr<ui::ViewController>& list, const std::shared_ptr<QMSecretInfo>& secret,
    const ui::IndexPath& indexPath, int32_t lockCount, bool showKeyboard) {
  auto detail = std::make_shared<QMPostDetailViewController>(kNibName, secret, indexPath);
  detail->setHomeController(list);
  detail->setLockCount(lockCount);
  detail->setType(secret->type());
  detail->setIsShowKeyboard(showKeyboard);
  BSBottomSheet::presentSheetViewController(list, detail);
  return detail;
}

// Removes this controller from every notification name, which covers the keyboard observers even
// when viewWillDisappear never ran.
QMPostDetailViewController::~QMPostDetailViewController() { ns::NotificationCenter::defaultCenter().removeObserver(this); }

// Casts shared_from_this to this class. Calling it before the controller is owned by a shared_ptr
// throws std::bad_weak_ptr.
std::shared_ptr<QMPostDetailViewController> QMPostDetailViewController::self() {
  return std::static_pointer_cast<QMPostDetailViewController>(shared_from_this());
}

void QMPostDetailViewController::registerNibMembers() {
  // The static is initialised once for all instances, so the setter is added to the class a single
  // time. The setter lets the nib hand its table over; an object that is not a table leaves
  // commentTableView_ null.
  static const bool registered = [] {
    (void)ui::TableView::staticClass();
    staticClass().addMethod("setCommentTableView:", [](ns::Object& self, const ns::Array& args) {
      if (!args.empty()) {
        if (auto* object = args[0].asObject())
          static_cast<QMPostDetailViewController&>(self).commentTableView_ = std::dynamic_pointer_cast<ui::TableView>(*object);
      }
      return ns::Value();
    });
    return true;
  }();
  (void)registered;
}

// --- Building the sheet

void QMPostDetailViewController::viewDidLoad() {
  // Starts each load with a fresh post record, uses an empty secret when none was given, and
  // copies the like and comment state from the secret.
  postCommentInfo_ = std::make_shared<QMPostCommentInfo>();
  commentArray_.clear();
  if (!secretInfo_) secretInfo_ = std::make_shared<QMSecretInfo>();
  isLike_ = secretInfo_->isFavor();
  isLikeCount_ = secretInfo_->favorCount();
  commentCount_ = secretInfo_->commentCount();

  // The order matters: the header takes the content and picture views built before it, and the
  // gestures attach to the band and to the header.
  buildRelationLabel();
  buildContent();
  buildPicture();
  buildHeader();
  buildTableHeaderBar();
  buildBackButton();
  buildGestures();
  buildCommentInput();

  // The detail load is asynchronous, so loadSecretInfoData draws the counts from the secret first
  // and detailDidLoad replaces them later.
  loadCommentList();
  if (isShowKeyboard_) openKeyboard();
  loadSecretInfoData();
}

void QMPostDetailViewController::buildRelationLabel() {
  const QMHomePageCell::Relation relation = QMHomePageCell::relationOf(*secretInfo_);
  relationImageView_ = std::make_shared<ui::ImageView>(gfx::Rect{11, 27, 16, 16});
  // Without a relation icon the image view stays empty.
  if (!relation.icon.empty()) relationImageView_->setImage(gfx::Image::imageNamed(relation.icon));
  originLabel_ = std::make_shared<ui::Label>(gfx::Rect{32, 25, 126, 21});
  originLabel_->setBackgroundColor(gfx::Color::clearColor());
  originLabel_->setTextColor(gfx::Color::whiteColor());
  originLabel_->setFont(ui::Font::systemFontOfSize(17));
  originLabel_->setText(relation.text);
}

void QMPostDetailViewController::buildContent() {
  // The text spans the screen width from 50 points down, 264 tall, and takes no touches.
  contentLabel_ = std::make_shared<STLabel>(gfx::Rect{0, kContentTop, screenWidth(), kContentHeight});
  contentLabel_->setUserInteractionEnabled(false);
  contentLabel_->setTextColor(gfx::Color::whiteColor());
  contentLabel_->setFont(ui::Font::systemFontOfSize(kContentFontSize));
  contentLabel_->setText(secretInfo_->content().value_or(""));

  buttonBackgroundView_ = std::make_shared<ui::View>();
  buttonBackgroundView_->setBackgroundColor(gfx::Color::rgba(0, 0, 0, kBandAlpha));
  backgroundChangeView_ = std::make_shared<QMBackgroundChangeView>();
  backgroundChangeView_->setBackgroundColor(gfx::Color::clearColor());
  backgroundChangeView_->setUserInteractionEnabled(false);
  // Needs the text to be set first, since the band's height comes from it.
  layOutContentBand();
}

// The dark band behind the text is as tall as the text; the gradient fills the picture above it.
void QMPostDetailViewController::layOutContentBand() {
  // A text measuring 100 tall gives a band 160 tall on the last 160 points of the kHeaderSide
  // square. The gradient fills the rest above it and is redrawn.
  const double bandHeight = static_cast<double>(contentLabel_->getAttributedStringHeight()) + kBandPadding;
  buttonBackgroundView_->setFrame({0, kHeaderSide - bandHeight, kHeaderSide, bandHeight});
  backgroundChangeView_->setFrame({0, 0, kHeaderSide, kHeaderSide - bandHeight});
  backgroundChangeView_->setNeedsDisplay();
}

// Before the view loads the secret is only stored, and viewDidLoad shows it. A null secret is
// stored but not shown.
void QMPostDetailViewController::setSecretInfo(std::shared_ptr<QMSecretInfo> info) {
  secretInfo_ = std::move(info);
  if (secretInfo_ && isViewLoaded()) showSecretInfo();
}

// A sheet refilled with another secret (a notification opened while it shows) shows that secret
// from then on, and a like starts from that secret's own count and state, never from the one
// the sheet was built on.
void QMPostDetailViewController::showSecretInfo() {
  isLike_ = secretInfo_->isFavor();
  isLikeCount_ = secretInfo_->favorCount();
  commentCount_ = secretInfo_->commentCount();
  const QMHomePageCell::Relation relation = QMHomePageCell::relationOf(*secretInfo_);
  // Unlike the first build, a secret without an icon clears the old one.
  relationImageView_->setImage(relation.icon.empty() ? nullptr : gfx::Image::imageNamed(relation.icon));
  originLabel_->setText(relation.text);
  contentLabel_->setText(secretInfo_->content().value_or(""));
  layOutContentBand();
  QMHomePageCell::showSecretPicture(backImageView_, *secretInfo_);
  // The counts are redrawn through loadSecretInfoData, clamped to 0. The comment list itself is
  // not reloaded.
  if (likeButton_) likeButton_->setImage(gfx::Image::imageNamed(likeImageName()), ui::UIControlStateNormal);
  loadSecretInfoData();
}

// Liked posts get the pressed heart. Otherwise colorID 1 gets the grey heart and every other
// colour the normal one.
std::string QMPostDetailViewController::likeImageName() const {
  if (isLike_) return "like_press_icon.png";
  // A light first background takes the grey heart.
  return secretInfo_->colorID() == 1 ? "like_nomal_gray.png" : "like_normal_icon.png";
}

void QMPostDetailViewController::buildPicture() {
  backImageView_ = std::make_shared<ui::ImageView>(gfx::Rect{0, 0, kHeaderSide, kHeaderSide});
  backImageView_->setClipsToBounds(true);
  QMHomePageCell::showSecretPicture(backImageView_, *secretInfo_);
}

void QMPostDetailViewController::buildHeader() {
  // The header's own label gets an empty string. The text shown is contentLabel_, which is added
  // into the header below.
  headerView_ = QMHeaderView::initWithFrame({0, 0, kHeaderSide, kHeaderSide}, backImageView_, "");
  headerView_->setViewController(self());
  auto table = commentTableView();
  // Both links are weak. With no table, the header has nothing to observe.
  headerView_->setScrollView(table);
  view()->addSubview(headerView_);
  for (ui::ViewPtr part : {ui::ViewPtr(backgroundChangeView_), buttonBackgroundView_, ui::ViewPtr(contentLabel_),
                           ui::ViewPtr(relationImageView_), ui::ViewPtr(originLabel_)})
    headerView_->addSubview(part);
  if (table) {
    // The sheet opens on the whole picture with the bar right under it, where a tap brings it back.
    table->setContentOffset({0, kTopOffset});
  }
}

// With no table, none of the bar's views exist, so the counts and like state live only in the
// secret and the members. showCounts and setIsLike check for the missing views.
void QMPostDetailViewController::buildTableHeaderBar() {
  auto table = commentTableView();
  if (!table) return;
  std::weak_ptr<QMPostDetailViewController> weak = self();
  auto bar = std::make_shared<ui::Control>();
  bar->setFrame({0, 0, screenWidth(), kBarHeight});
  bar->setBackgroundColor(gfx::Color::whiteColor());

  // Centres the 21-point labels on the 50-point bar, at y 14.5.
  const double labelY = (kBarHeight - kCountLabelHeight) / 2;
  auto countLabel = [&](double x) {
    auto label = std::make_shared<ui::Label>(gfx::Rect{x, labelY, kCountLabelWidth, kCountLabelHeight});
    label->setFont(ui::Font::systemFontOfSize(14));
    label->setTextColor(gfx::Color::rgba(0x8a / 255.0, 0x8f / 255.0, 0x99 / 255.0));
    return label;
  };
  commentCountLabel_ = countLabel(37);
  likeCountLabel_ = countLabel(124);
  auto separator = std::make_shared<ui::View>(gfx::Rect{0, kBarHeight - 1, screenWidth(), 1});
  separator->setBackgroundColor(gfx::Color::rgba(0.9, 0.9, 0.91));

  commentButton_ = makeButton({8, (kBarHeight - 24) / 2, 24, 24}, "comment_icon.png", "评论", [weak] {
    if (auto me = weak.lock()) me->openKeyboard();
  });
  // The name from likeImageName is a temporary that lives through the whole makeButton call, which
  // reads it.
  likeButton_ = makeButton<LKBurstButton>({83, 0, 50, 50}, likeImageName().c_str(), "赞", [weak] {
                                            if (auto me = weak.lock()) me->favorPost();
                                          });
  likeButton_->setParticleImage(gfx::Image::imageNamed(QMHomePageCell::kLikeParticleImage));
  operationButton_ = makeButton({270, 0, 50, 50}, "more_icon.png", "更多", [weak] {
    if (auto me = weak.lock()) me->operationAction();
  });
  for (ui::ViewPtr part : {ui::ViewPtr(commentCountLabel_), ui::ViewPtr(likeCountLabel_), separator,
                           ui::ViewPtr(commentButton_), ui::ViewPtr(likeButton_), ui::ViewPtr(operationButton_)})
    bar->addSubview(part);
  // Draws the counts from the secret, with negatives shown as 0.
  showCounts(secretInfo_->favorCount(), secretInfo_->commentCount());

  // The aliasing pointers share the controller's ownership while pointing at its delegate and
  // data-source bases.
  table->setDelegate(std::shared_ptr<ui::TableViewDelegate>(self(), this));
  table->setDataSource(std::shared_ptr<ui::TableViewDataSource>(self(), this));
  table->setTableHeaderView(bar);
  table->setTableFooterView(std::make_shared<ui::View>());
}

void QMPostDetailViewController::buildBackButton() {
  std::weak_ptr<QMPostDetailViewController> weak = self();
  backButton_ = makeButton({screenWidth() - kBackButtonSide, kBackButtonTop, kBackButtonSide, kBackButtonSide},
                           "post_detail_back_btn_icon.png", "返回", [weak] {
                             if (auto me = weak.lock()) me->buttonTouchAction();
                           });
  view()->addSubview(backButton_);
}

void QMPostDetailViewController::buildGestures() {
  std::weak_ptr<QMPostDetailViewController> weak = self();
  // One tap handler serves both the band and the header. It scrolls back to the top or closes, as
  // moveToTop decides.
  auto toTop = [weak](ui::GestureRecognizer&) {
    if (auto me = weak.lock()) me->moveToTop();
  };
  buttonBackgroundView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(toTop));
  headerView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(toTop));
  // Left, right and down swipes on the header each get their own recognizer, which carries its
  // direction.
  for (auto direction : {ui::UISwipeGestureRecognizerDirectionLeft, ui::UISwipeGestureRecognizerDirectionRight,
                         ui::UISwipeGestureRecognizerDirectionDown}) {
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>([weak, direction](ui::GestureRecognizer&) {
      if (auto me = weak.lock()) me->swipeAction(direction);
    });
    swipe->setDirection(direction);
    headerView_->addGestureRecognizer(swipe);
  }
  // A clear view over the header's top 280 points takes the long press after 0.2 seconds. It is
  // added to the header after its other parts.
  longPressView_ = std::make_shared<ui::View>(gfx::Rect{0, 0, kHeaderSide, kLongPressHeight});
  longPressView_->setBackgroundColor(gfx::Color::clearColor());
  auto press = std::make_shared<ui::LongPressGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
    if (auto me = weak.lock()) me->longPressAction(recognizer.state());
  });
  press->setMinimumPressDuration(kLongPressDuration);
  longPressView_->addGestureRecognizer(press);
  headerView_->addSubview(longPressView_);
}

// --- Counts

void QMPostDetailViewController::showCounts(int32_t likes, int32_t comments) {
  // Negative counts are shown as 0, and a missing label is skipped.
  if (likeCountLabel_) likeCountLabel_->setText(QMHomePageCell::countText(std::max(0, likes)));
  if (commentCountLabel_) commentCountLabel_->setText(QMHomePageCell::countText(std::max(0, comments)));
}

void QMPostDetailViewController::loadSecretInfoData() {
  // Writes the clamped counts back into the secret, so a -1 becomes 0 for every holder of that
  // secret.
  if (secretInfo_->favorCount() < 0) secretInfo_->setFavorCount(0);
  if (secretInfo_->commentCount() < 0) secretInfo_->setCommentCount(0);
  showCounts(secretInfo_->favorCount(), secretInfo_->commentCount());
}

void QMPostDetailViewController::setIsLikeCount(int32_t count) {
  isLikeCount_ = count;
  // The count is not clamped here; favorPost keeps it at or above 0.
  if (likeCountLabel_) likeCountLabel_->setText(QMHomePageCell::countText(count));
}

// --- The detail

void QMPostDetailViewController::loadCommentList() {
  // Holds the controller weakly, so a reply that arrives after the sheet is gone is dropped. The
  // secret in the reply is not used.
  std::weak_ptr<QMPostDetailViewController> weak = self();
  QMHTTPManager::defaultManager()->loadSecretDetailWithSecretID(
      secretInfo_->secretID(), secretInfo_->userID(),
      [weak](int32_t status, int32_t favorCount, int32_t commentCount,
             const std::optional<QMHTTPManager::Comments>& comments, const std::shared_ptr<QMSecretInfo>&,
             const ns::ErrorPtr& error) {
        if (auto me = weak.lock()) me->detailDidLoad(status, favorCount, commentCount, comments, error);
      });
}

// --- Guide bubbles

void QMPostDetailViewController::loadGuideView() {
  // The stored type picks the next bubble. 0 gives the like guide, kGuideLike the comments guide
  // and kGuideComments none. Any other value gives none and marks the sheet as past its guide. The
  // stored value is read here, not written.
  const int32_t stored = QMDatabaseOperator::defaultOperator()->objectForKey(kDetailPreviousGuideType).int32Value();
  switch (stored) {
    case 0:
      previousType_ = kGuideLike;
      break;
    case kGuideLike:
      previousType_ = kGuideComments;
      break;
    case kGuideComments:
      previousType_ = -1;
      break;
    default:
      previousType_ = -1;
      isFirstGuide_ = true;
      break;
  }
  // A sheet that has already had its guide, or that opened with the keyboard, shows none.
  if (isFirstGuide_ || isShowKeyboard_) return;
  // The comments guide needs at least one comment. A stored kGuideLike with 3 rows shows it; with
  // 0 rows nothing shows.
  const bool shows = previousType_ == kGuideLike || (previousType_ == kGuideComments && !commentArray_.empty());
  if (!shows) return;
  auto guide = std::make_shared<QMGuideView>(ui::Screen::mainScreen()->bounds());
  guide->showInView(view(), 0);
  guide->setDetailGuideViewType(previousType_);
  // At most one guide a sheet.
  isFirstGuide_ = true;
}

// --- Liking

void QMPostDetailViewController::favorPost() {
  // Flips the state locally first. 5 unliked becomes 6 liked, 6 liked becomes 5 unliked, and an
  // unlike at 0 stays at 0.
  const bool like = !isLike_;
  // As on the card: a count already at 0 stays there.
  setIsLikeCount(like ? isLikeCount_ + 1 : std::max(0, isLikeCount_ - 1));
  setIsLike(like);
  secretInfo_->setFavorCount(isLikeCount_);
  secretInfo_->setIsFavor(isLike_);

  QMPostFavorInfo info;
  // Operation 0 likes and 1 unlikes. The reply is ignored, so the local state stands whatever the
  // server answers.
  info.setFavOpeartion(like ? 0 : 1);
  info.setType(0);
  info.setSecretID(secretInfo_->secretID());
  info.setFavoredAuthorID(secretInfo_->userID());
  QMHTTPManager::defaultManager()->postFavorWithInfo(info, [](int32_t, int32_t, const ns::ErrorPtr&) {});
}

void QMPostDetailViewController::setIsLike(bool like) {
  isLike_ = like;
  if (!likeButton_) return;
  // Liking pops the button out, sets the pressed heart and plays its burst. Unliking pops it in
  // and restores the colour-dependent heart.
  if (like) {
    likeButton_->popOutsideWithDuration(kPopOutDuration);
    likeButton_->setImage(gfx::Image::imageNamed("like_press_icon.png"), ui::UIControlStateNormal);
    likeButton_->animate();
  } else {
    likeButton_->popInsideWithDuration(kPopInDuration);
    likeButton_->setImage(gfx::Image::imageNamed(likeImageName()), ui::UIControlStateNormal);
  }
}

// --- Closing and scrolling

void QMPostDetailViewController::buttonTouchAction() {
  // Only a sheet on screen closes. The dismissal is asked of the sheet itself, which hands it to
  // the controller that presented it: the containing controller found is the navigation's
  // visible one, which need not be the presenter.
  if (!isViewLoaded() || !FindUIViewController::containingViewController(view())) return;
  hideKeyboard();
  BSBottomSheet::dismissBottomSheetView(self());
  // The list's viewWillAppear is called directly once the dismissal has been asked for.
  if (auto home = homeController()) home->viewWillAppear(false);
  ns::NotificationCenter::defaultCenter().postNotificationName(kCountNotification);
}

void QMPostDetailViewController::moveToTop() {
  auto table = commentTableView();
  if (!table) return;
  // A tap while the table sits at the top offset, or is pulled further down, closes the panel if
  // it is open and otherwise the sheet. In every case the table then scrolls to the top offset and
  // the keyboard hides. When the table is scrolled down to the comments, a tap only scrolls back.
  if (table->contentOffset().y <= kTopOffset) {
    if (openPanel()) {
      operationAction();
    } else {
      buttonTouchAction();
    }
  }
  table->setContentOffset({0, kTopOffset}, true);
  hideKeyboard();
}

void QMPostDetailViewController::swipeAction(ui::SwipeGestureRecognizerDirection direction) {
  if (direction == ui::UISwipeGestureRecognizerDirectionLeft) {
    // isShow_ stops a second left swipe from running operationAction, which would close the open
    // panel.
    if (isShow_) return;
    operationAction();
    isShow_ = true;
  } else if (direction == ui::UISwipeGestureRecognizerDirectionRight) {
    // Looks for the panel in the header, where operationAction puts it.
    if (auto panel = std::dynamic_pointer_cast<QMMoreFunctionView>(headerView_->viewWithTag(QMMoreFunctionView::kTag)))
      panel->dismiss();
    isShow_ = false;
  } else if (direction == ui::UISwipeGestureRecognizerDirectionDown) {
    if (auto table = commentTableView()) table->setContentOffset({0, kTopOffset}, true);
    hideKeyboard();
  }
}

void QMPostDetailViewController::longPressAction(ui::GestureRecognizerState state) {
  double alpha;
  // Only the start and the end of the press act. The start fades the parts to 0 and the end fades
  // them back to 1; other states leave them as they are.
  if (state == ui::GestureRecognizerState::Began) {
    alpha = 0;
  } else if (state == ui::GestureRecognizerState::Ended) {
    alpha = 1;
  } else {
    return;
  }
  // While held the reader sees the bare picture.
  std::vector<ui::ViewPtr> parts = {contentLabel_,       originLabel_,           relationImageView_,
                                    backButton_,         buttonBackgroundView_,  backgroundChangeView_};
  ui::View::animateWithDuration(kLongPressFadeDuration, [parts, alpha] {
    for (const auto& part : parts) part->setAlpha(alpha);
  });
}

void QMPostDetailViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  if (!contentLabel_) return;
  // The text fades in as the table is pulled down. An offset of minus half kHeaderSide gives alpha
  // 0.5, and any offset at or above 0 gives 0.
  contentLabel_->setAlpha(std::clamp(-scrollView.contentOffset().y / kHeaderSide, 0.0, 1.0));
}

// Any fling of the table closes the keyboard.
void QMPostDetailViewController::scrollViewWillBeginDecelerating(ui::ScrollView&) { hideKeyboard(); }

// --- The action panel

std::shared_ptr<QMMoreFunctionView> QMPostDetailViewController::openPanel() const {
  // Searches the whole view for the panel by its tag, and finds none before the view loads. The
  // cast is needed because view() is not const.
  if (!isViewLoaded()) return nullptr;
  return std::dynamic_pointer_cast<QMMoreFunctionView>(
      const_cast<QMPostDetailViewController*>(this)->view()->viewWithTag(QMMoreFunctionView::kTag));
}

// The parts hidden while the panel shows, shared by opening and dismissal.
std::vector<ui::ViewPtr> QMPostDetailViewController::panelFadingParts() const {
  return {contentLabel_, buttonBackgroundView_, backgroundChangeView_};
}

void QMPostDetailViewController::operationAction() {
  // The header is captured before the panel or any fading, whether the panel is opening or
  // closing. showSNSShareView shares the last capture.
  screenCaptureImage_ = QMScreenCapture::screenCapture(*headerView_);
  if (auto panel = openPanel()) {
    panel->dismiss();
    return;
  }
  // Each part fades out and is hidden when its fade completes.
  for (const auto& part : panelFadingParts()) {
    ui::View::animateWithDuration(
        kPanelFadeDuration, [part] { part->setAlpha(0); }, [part](bool) { part->setHidden(true); });
  }
  auto panel = std::make_shared<QMMoreFunctionView>(gfx::Rect{{0, 0}, headerView_->frame().size});
  panel->setDelegate(std::shared_ptr<QMMoreFunctionViewDelegate>(self(), this));
  // kOwnSecretType marks the reader as the writer.
  panel->setIsWriter(type_ == kOwnSecretType);
  panel->setTag(QMMoreFunctionView::kTag);
  panel->showInView(headerView_);
  isShow_ = true;
}

void QMPostDetailViewController::moreFunctionViewWillDismiss(QMMoreFunctionView&) {
  const auto parts = panelFadingParts();
  // The parts are unhidden before they fade back in.
  for (const auto& part : parts) part->setHidden(false);
  isShow_ = false;
  for (const auto& part : parts) ui::View::animateWithDuration(kPanelFadeDuration, [part] { part->setAlpha(1); });
}

void QMPostDetailViewController::showSNSShareView() {
  QMHomePageCell::showShareSheet("click_share_btn", screenCaptureImage_, secretInfo_, self());
}

void QMPostDetailViewController::showContactPickerView() {
  // Later uses go straight to the picker, presented by the sheet.
  QMAtTAOpener::showContactPicker(std::shared_ptr<ui::AlertViewDelegate>(self(), this), self(),
                                  secretInfo_->secretID(), secretInfo_->content().value_or(""));
}

void QMPostDetailViewController::alertViewClickedButtonAtIndex(ui::AlertView& alertView, int64_t buttonIndex) {
  // Ignores the login-expired alert, and any button other than the opener's continue button.
  if (alertView.tag() == kLoginExpiredTag || buttonIndex != QMAtTAOpener::kContinueButtonIndex) return;
  // After the first explanation the opener presents the picker.
  QMAtTAOpener::presentContactPicker(homeController(), secretInfo_->secretID(), secretInfo_->content().value_or(""));
}

void QMPostDetailViewController::removeSecret() {
  // The secret, the row and the list are taken before buttonTouchAction closes the sheet.
  auto secret = secretInfo_;
  const auto indexPath = removeIndexPath_;
  auto opener = homeController();
  buttonTouchAction();
  // With a row, the opener's list deletes it when that list is found. Without a row, the server is
  // asked directly and its reply is ignored.
  if (indexPath) {
    if (auto list = QMHomePageCell::secretListOf(opener)) list->deleteSecretWithIndexPath(*indexPath);
    return;
  }
  // No row to hand back (opened from a remote notification): the secret still goes.
  QMHTTPManager::defaultManager()->removeSecrettWithSecretID(secret->secretID(), secret->userID(),
                                                             [](int32_t, int32_t, const ns::ErrorPtr&) {});
}

void QMPostDetailViewController::report(const std::shared_ptr<QMCommentInfo>& comment, int32_t reportType) {
  // A null comment reports the secret itself, together with its author.
  const int64_t id = comment ? comment->commentID() : secretInfo_->secretID();
  const int64_t author = comment ? comment->commentUserID() : secretInfo_->userID();
  QMHTTPManager::defaultManager()->postReportWithSecretID(id, reportType, author,
                                                          [](int32_t, int32_t, const ns::ErrorPtr&) {});
  // The success message shows at once, before any reply, and the reply is ignored.
  QMGlobal::shareInstance()->notifyMessage("举报成功");
}
