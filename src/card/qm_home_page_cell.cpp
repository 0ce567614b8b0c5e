/*
 * Draws and drives one secret card of a feed list. awakeFromNib finds the nib's parts by tag,
 * styles them, and wires the three buttons and two swipes. fillWithSecret then shows a
 * QMSecretInfo and remembers the secret, its index path and its list controller, which the actions
 * use. A like changes the shown count and the secret at once and sends the like without waiting.
 * The more button or a left swipe fades out the text, band and gradient and opens the panel; its
 * dismissal fades them back, and the share, @Ta, remove and report methods serve that panel.
 */
#include "src/card/qm_home_page_cell.h"

#include <algorithm>

#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/context.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/bean/qm_request_inputs.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"
#include "src/global/qm_vendor_entry.h"
#include "src/contacts/qm_at_ta_opener.h"
#include "src/postsecret/qm_sns_view.h"
#include "src/uikit/grv_image_view.h"
#include "src/uikit/lk_burst_button.h"
#include "src/uikit/qm_screen_capture.h"

NS_DEFINE_CLASS(QMBackgroundChangeView, ui::View)
NS_DEFINE_CLASS(QMHomePageCell, ui::TableViewCell)

namespace {

constexpr double kContentFontSize = 20;
// The band reaches this far past the text, and ends this far above the card's bottom.
constexpr double kBandPadding = 50;
constexpr double kBandBottomMargin = 50;
constexpr double kPictureFadeDuration = 0.3;
constexpr double kPartsFadeDuration = 0.3;
constexpr double kPopOutDuration = 0.5;
constexpr double kPopInDuration = 0.4;
// The panel leaves the card's bottom bar uncovered.
constexpr double kBottomBarHeight = 50;
constexpr double kShareThumbScale = 0.5;
// Only a secret of this type tells the panel that the viewer wrote it.
constexpr int32_t kOwnSecretType = 4;
constexpr int32_t kReportTypeSecret = 0;

// Only these lists open and remove secrets for their cards.
constexpr const char* kSecretLists[] = {"QMAllSecretTableViewController", "QMFriendSecretTableViewController",
                                        "QMNotificationTableViewController"};

}  // namespace

void QMBackgroundChangeView::drawRect(const gfx::Rect&) {
  // Without a current context, for example outside a draw pass, nothing is drawn.
  gfx::Context* context = gfx::currentContext();
  if (!context) return;
  // The whole view, whatever part of it is being redrawn.
  const gfx::Size size = bounds().size;
  // The gradient goes from 15% black at the top to 26% black at the bottom.
  auto gradient = gfx::Gradient::between(gfx::Color::rgba(0, 0, 0, 0.15), gfx::Color::rgba(0, 0, 0, 0.26));
  // Both points share x = width / 2, so the gradient runs straight down. For a 300×200 view it
  // runs from (150,0) to (150,200).
  context->drawLinearGradient(gradient, {size.width / 2, 0}, {size.width / 2, size.height}, 0);
}

QMHomePageCell::QMHomePageCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
  // The nib loader calls awakeFromNib by name through the class's method table. The first cell
  // built adds that entry, and later cells reuse it.
  static const bool named = [] {
    // The entry casts the receiver back to QMHomePageCell and returns an empty value.
    staticClass().addMethod("awakeFromNib", [](ns::Object& self, const ns::Array&) {
      static_cast<QMHomePageCell&>(self).awakeFromNib();
      return ns::Value();
    });
    return true;
  }();
  (void)named;
}

std::string QMHomePageCell::countText(int64_t count) {
  // Below 1000 the count is exact; from 1000 on it is whole thousands, rounded down, with "k+". So
  // 999 gives "999", 1000 gives "1k+" and 2599 gives "2k+".
  if (count < 1000) return std::to_string(count);
  return std::to_string(count / 1000) + "k+";
}

QMHomePageCell::Relation QMHomePageCell::relationOf(const QMSecretInfo& secret) {
  // Types 0 and 4 both show as a friend's. Type 2 shows the city, or an empty text without one.
  // Any other type, including the screens' own row kinds, gives an empty text and no icon.
  switch (secret.type()) {
    case 0:
    case 4:
      return {"朋友", "relation_friend.png"};
    case 1:
      return {"朋友的朋友", "relation_friend.png"};
    case 2:
      return {secret.localCity().value_or(""), "relation_location.png"};
    default:
      return {};
  }
}

void QMHomePageCell::showSecretPicture(const std::shared_ptr<ui::ImageView>& view, const QMSecretInfo& secret) {
  const int32_t colorID = secret.colorID();
  // Colours 1 to 15 are bundled pictures: colorID 7 gives "l7.jpg", and nothing is downloaded. Any
  // other colour loads pictureURL and shows l1.jpg until it arrives.
  if (colorID >= 1 && colorID <= 15) {
    view->setImage(gfx::Image::imageNamed("l" + std::to_string(colorID) + ".jpg"));
    return;
  }
  GRVImageView::setPlaceHolderImage(view, gfx::Image::imageNamed("l1.jpg"));
  view->setImage(gfx::Image::imageNamed("l1.jpg"));
  GRVImageView::loadImageWithURLString(view, secret.pictureURL().value_or(""), nullptr,
                                       [](const std::shared_ptr<ui::ImageView>& shown, const gfx::ImagePtr& image) {
                                         // A failed load keeps the placeholder. A loaded picture
                                         // fades in from fully transparent.
                                         if (!image) return;
                                         shown->setAlpha(0);
                                         shown->setImage(image);
                                         ui::View::animateWithDuration(kPictureFadeDuration,
                                                                       [shown] { shown->setAlpha(1); });
                                       });
}

template <class T>
std::shared_ptr<T> QMHomePageCell::part(Tag tag) const {
  // A missing tag or a part of another type gives null, and every user below checks for that.
  return std::dynamic_pointer_cast<T>(const_cast<QMHomePageCell*>(this)->contentView()->viewWithTag(tag));
}

void QMHomePageCell::awakeFromNib() {
  // This runs first because every lookup below searches the content view.
  ui::moveNibPartsIntoContentView(*this);
  backgroundImageView_ = part<ui::ImageView>(kBackgroundImageTag);
  contentLabel_ = part<STLabel>(kContentLabelTag);
  originLabel_ = part<ui::Label>(kOriginLabelTag);
  relationImageView_ = part<ui::ImageView>(kRelationImageTag);
  operationButton_ = part<ui::Button>(kOperationButtonTag);
  commentButton_ = part<ui::Button>(kCommentButtonTag);
  likeButton_ = part<ui::Button>(kLikeButtonTag);
  commentCountLabel_ = part<ui::Label>(kCommentCountTag);
  likeCountLabel_ = part<ui::Label>(kLikeCountTag);
  buttonBackgroundView_ = part<ui::View>(kButtonBackgroundTag);
  backgroundChangeView_ = part<ui::View>(kBackgroundChangeTag);
  notificationButton_ = part<ui::Button>(kNotificationButtonTag);

  if (contentLabel_) {
    contentLabel_->setFont(ui::Font::systemFontOfSize(kContentFontSize));
    contentLabel_->setTextColor(gfx::Color::whiteColor());
  }
  if (operationButton_) operationButton_->setImage(gfx::Image::imageNamed("more_icon.png"), ui::UIControlStateNormal);
  if (commentButton_) commentButton_->setImage(gfx::Image::imageNamed("comment_icon.png"), ui::UIControlStateNormal);
  // Only an LKBurstButton gets particles; a plain like button works without the burst.
  if (auto burst = std::dynamic_pointer_cast<LKBurstButton>(likeButton_))
    burst->setParticleImage(gfx::Image::imageNamed(kLikeParticleImage));

  // The buttons and swipes hold the cell weakly, so they never keep alive a cell the table has
  // released. shared_from_this needs a shared_ptr to own the cell by the time the nib wakes it.
  std::weak_ptr<QMHomePageCell> weak = std::static_pointer_cast<QMHomePageCell>(shared_from_this());
  if (operationButton_)
    operationButton_->addTarget(
        this, [weak](ui::Control&) { if (auto self = weak.lock()) self->operationAction(); },
        ui::UIControlEventTouchUpInside);
  if (commentButton_)
    commentButton_->addTarget(
        this, [weak](ui::Control&) { if (auto self = weak.lock()) self->commentAction(); },
        ui::UIControlEventTouchUpInside);
  if (likeButton_)
    likeButton_->addTarget(
        this, [weak](ui::Control&) { if (auto self = weak.lock()) self->likeAction(); },
        ui::UIControlEventTouchUpInside);
  // One recogniser per direction, each passing its own direction to swipeAction.
  for (auto direction : {ui::UISwipeGestureRecognizerDirectionLeft, ui::UISwipeGestureRecognizerDirectionRight}) {
    auto swipe = std::make_shared<ui::SwipeGestureRecognizer>([weak, direction](ui::GestureRecognizer&) {
      if (auto self = weak.lock()) self->swipeAction(direction);
    });
    swipe->setDirection(direction);
    contentView()->addGestureRecognizer(swipe);
  }
  // The cell starts with the panel closed and unliked. setIsLike also shrinks the burst button and
  // sets the normal icon.
  isShow_ = false;
  setIsLike(false);
}

void QMHomePageCell::moreFunctionViewDismiss() {
  // Does nothing when no panel is open.
  if (auto panel = openPanel()) panel->dismiss();
}

std::shared_ptr<QMMoreFunctionView> QMHomePageCell::openPanel() {
  // The cell keeps no pointer to the panel; it finds it by tag, and null means none is shown.
  return std::dynamic_pointer_cast<QMMoreFunctionView>(contentView()->viewWithTag(kMoreFunctionViewTag));
}

QMSecretCardList* QMHomePageCell::secretListOf(const std::shared_ptr<ui::ViewController>& list) {
  if (!list) return nullptr;
  // Only the three named list controllers qualify, matched by class name and then cast. Any other
  // controller gives null, and the card's open and remove requests then do nothing.
  const bool known = std::any_of(std::begin(kSecretLists), std::end(kSecretLists),
                                 [&](const char* name) { return list->className() == name; });
  return known ? dynamic_cast<QMSecretCardList*>(list.get()) : nullptr;
}

std::vector<ui::ViewPtr> QMHomePageCell::fadingParts() const {
  std::vector<ui::ViewPtr> parts;
  // These are the parts that fade out under the panel: text, band and gradient. Any part the nib
  // lacked is skipped.
  for (ui::ViewPtr view : {ui::ViewPtr(contentLabel_), buttonBackgroundView_, backgroundChangeView_})
    if (view) parts.push_back(view);
  return parts;
}

// --- Liking

void QMHomePageCell::likeAction() {
  // Unliking plays the pop-out burst right after setIsLike(false) has popped the button in. Liking
  // gets its burst from setIsLike(true).
  auto burst = std::dynamic_pointer_cast<LKBurstButton>(likeButton_);
  if (isLike_) {
    setIsLike(false);
    // A count already at 0 stays there: a secret never shows fewer than no likes.
    setLikeCount(std::max<int64_t>(0, likeCount_ - 1));
    if (burst) {
      burst->popOutsideWithDuration(kPopOutDuration);
      burst->animate();
    }
  } else {
    setIsLike(true);
    setLikeCount(likeCount_ + 1);
  }
  // The shown count and state change even without a secret; only updating the secret and telling
  // the server need one.
  auto secret = secretInfo();
  if (!secret) return;
  // The card's 64-bit count is narrowed back into the secret's 32-bit field.
  secret->setFavorCount(static_cast<int32_t>(likeCount_));
  secret->setIsFavor(isLike_);

  QMPostFavorInfo info;
  // The new state decides the operation: a card just liked sends 0, and one just unliked sends 1.
  info.setFavOpeartion(isLike_ ? 0 : 1);
  info.setType(0);
  info.setSecretID(secret->secretID());
  info.setFavoredAuthorID(secret->userID());
  // The card keeps what it shows whatever the server answers.
  QMHTTPManager::defaultManager()->postFavorWithInfo(info, [](int32_t, int32_t, const ns::ErrorPtr&) {});
}

// --- The panel

void QMHomePageCell::operationAction() {
  QMAnalytics::event("1500_click_show_more_in_secret_btn");
  // The capture is taken before anything fades, so sharing later gets the card with its text
  // showing.
  screenCapture();
  // Tapping the more button again closes an open panel instead of opening a second one.
  if (auto panel = openPanel()) {
    panel->dismiss();
    return;
  }
  // Each part fades to transparent and is hidden when its fade ends; moreFunctionViewWillDismiss
  // reverses both steps.
  for (const auto& part : fadingParts()) {
    ui::View::animateWithDuration(
        kPartsFadeDuration, [part] { part->setAlpha(0); }, [part](bool) { part->setHidden(true); });
  }
  const gfx::Rect content = contentView()->bounds();
  auto panel = std::make_shared<QMMoreFunctionView>(
      gfx::Rect{{0, 0}, {content.size.width, content.size.height - kBottomBarHeight}});
  // The aliasing constructor makes the delegate pointer share the cell's ownership while pointing
  // at its delegate base.
  panel->setDelegate(std::shared_ptr<QMMoreFunctionViewDelegate>(shared_from_this(), this));
  auto secret = secretInfo();
  // With no secret, the viewer is taken as not the writer.
  panel->setIsWriter(secret && secret->type() == kOwnSecretType);
  panel->setTag(kMoreFunctionViewTag);
  panel->showInView(contentView());
  isShow_ = true;
}

void QMHomePageCell::swipeAction(ui::SwipeGestureRecognizerDirection direction) {
  if (direction == ui::UISwipeGestureRecognizerDirectionLeft) {
    // A left swipe while the panel is shown does nothing; unlike the button, it never closes the
    // panel.
    if (isShow_) return;
    operationAction();
    QMAnalytics::event("1450_swipe_show_more_in_secret");
    isShow_ = true;
  } else if (direction == ui::UISwipeGestureRecognizerDirectionRight) {
    // A right swipe closes any open panel and clears isShow_ even when no panel was shown.
    if (auto panel = openPanel()) panel->dismiss();
    isShow_ = false;
  }
}

void QMHomePageCell::moreFunctionViewWillDismiss(QMMoreFunctionView&) {
  const auto parts = fadingParts();
  // The parts are unhidden before they fade in, because a hidden view would not show the fade.
  for (const auto& part : parts) part->setHidden(false);
  isShow_ = false;
  for (const auto& part : parts) ui::View::animateWithDuration(kPartsFadeDuration, [part] { part->setAlpha(1); });
}

void QMHomePageCell::commentAction() {
  if (auto panel = openPanel()) panel->dismiss();
  // The detail opens through the owning list. Without a known list or an index path, the tap only
  // closes the panel.
  if (auto list = secretList(); list && indexPath_) list->goToPostDetailViewControllerWithIndexPath(*indexPath_, false);
}

// --- The panel's actions

void QMHomePageCell::showSNSShareView() {
  // Shares the capture taken when the panel opened, not the card as it looks now.
  showShareSheet("2250_click_share_btn", screenCaptureImage_, secretInfo(), homePageController());
}

void QMHomePageCell::showShareSheet(const std::string& event, const gfx::ImagePtr& capture,
                                    const std::shared_ptr<QMSecretInfo>& secret,
                                    const std::shared_ptr<ui::ViewController>& controller) {
  QMAnalytics::event(event);
  // The event is recorded even when there is nothing to share.
  if (!controller || !secret) return;
  auto sheet = std::make_shared<QMSNSView>(ui::Screen::mainScreen()->bounds());
  sheet->setImage(capture);
  // The thumbnail is the capture at half size: a 300×400 capture gives 150×200, and a null capture
  // gives a null thumbnail.
  sheet->setThumbImage(scaleImage(capture, kShareThumbScale));
  sheet->setContent(secret->content().value_or(""));
  sheet->setSecretID(secret->secretID());
  sheet->setCurrentController(controller);
  // Without a navigation controller the sheet is built but never shown.
  if (auto navigation = controller->navigationController()) sheet->showInView(navigation->view());
}

void QMHomePageCell::showContactPickerView() {
  auto secret = secretInfo();
  if (!secret) return;
  // The cell is the alert's delegate, and alertViewClickedButtonAtIndex carries the flow on.
  QMAtTAOpener::showContactPicker(std::shared_ptr<ui::AlertViewDelegate>(shared_from_this(), this),
                                  homePageController(), secret->secretID(), secret->content().value_or(""));
}

void QMHomePageCell::alertViewClickedButtonAtIndex(ui::AlertView&, int64_t buttonIndex) {
  // Only the continue button goes on to the picker; any other button stops here.
  if (buttonIndex != QMAtTAOpener::kContinueButtonIndex) return;
  auto secret = secretInfo();
  if (!secret) return;
  QMAtTAOpener::presentContactPicker(homePageController(), secret->secretID(), secret->content().value_or(""));
}

void QMHomePageCell::removeSecret() {
  QMAnalytics::event("1600_click_remove_secret_btn");
  // The row is removed by the list, which owns the rows; the cell removes nothing itself.
  if (auto list = secretList(); list && indexPath_) list->deleteSecretWithIndexPath(*indexPath_);
}

void QMHomePageCell::reportSecret() {
  QMAnalytics::event("1550_click_report_secret_btn");
  if (auto secret = secretInfo())
    QMHTTPManager::defaultManager()->postReportWithSecretID(secret->secretID(), kReportTypeSecret, secret->userID(),
                                                            [](int32_t, int32_t, const ns::ErrorPtr&) {});
  // The success message shows at once, whatever the server answers and even when the cell has no
  // secret.
  QMGlobal::shareInstance()->notifyMessage("举报成功");
}

void QMHomePageCell::screenCapture() { screenCaptureImage_ = QMScreenCapture::screenCapture(*contentView()); }

gfx::ImagePtr QMHomePageCell::scaleImage(const gfx::ImagePtr& image, double scale) {
  if (!image) return nullptr;
  // The size scales both sides: a 300×400 image at 0.5 gives 150×200.
  const gfx::Size size{image->size().width * scale, image->size().height * scale};
  gfx::beginImageContext(size, false, 1);
  if (gfx::Context* context = gfx::currentContext()) context->drawImage(image, gfx::Rect{{0, 0}, size});
  // The image is read before the context ends, because ending the context drops it.
  gfx::ImagePtr scaled = gfx::imageFromCurrentImageContext();
  gfx::endImageContext();
  return scaled;
}

void QMHomePageCell::setLikeCount(int64_t count) {
  // The number and its label stay in step, and the label always uses the shortened form.
  likeCount_ = count;
  if (likeCountLabel_) likeCountLabel_->setText(countText(count));
}

void QMHomePageCell::setIsLike(bool like) {
  isLike_ = like;
  if (auto burst = std::dynamic_pointer_cast<LKBurstButton>(likeButton_)) {
    // Liking pops the burst button out with particles; unliking pops it back in.
    if (like) {
      burst->popOutsideWithDuration(kPopOutDuration);
      burst->animate();
    } else {
      burst->popInsideWithDuration(kPopInDuration);
    }
  }
  if (likeButton_)
    likeButton_->setImage(gfx::Image::imageNamed(like ? "like_press_icon.png" : "like_normal_icon.png"),
                          ui::UIControlStateNormal);
}

void QMHomePageCell::fillWithSecret(const std::shared_ptr<QMSecretInfo>& secret, const ui::IndexPath& indexPath,
                                    const std::shared_ptr<ui::ViewController>& list, CountStyle counts) {
  const Relation relation = relationOf(*secret);
  if (relationImageView_)
    relationImageView_->setImage(relation.icon.empty() ? nullptr : gfx::Image::imageNamed(relation.icon));

  if (backgroundImageView_) showSecretPicture(backgroundImageView_, *secret);

  // The index path and the list are kept for the actions, which reach the row through the list.
  indexPath_ = indexPath;
  imageID_ = secret->colorID();
  if (contentLabel_) {
    // The font is set again before the text, so the height that layoutBand measures matches what
    // is shown.
    contentLabel_->setFont(ui::Font::systemFontOfSize(kContentFontSize));
    contentLabel_->setText(secret->content().value_or(""));
  }
  // This must follow the text, because the band's height comes from the text's height.
  layoutBand();

  secretInfo_ = secret;
  // The like state comes from the secret, and setIsLike plays its animation here too.
  setIsLike(secret->isFavor());
  homePageController_ = list;
  if (commentCountLabel_)
    commentCountLabel_->setText(counts == CountStyle::Shortened ? countText(secret->commentCount())
                                                                : std::to_string(secret->commentCount()));
  setLikeCount(secret->favorCount());
  if (originLabel_) originLabel_->setText(relation.text);
}

void QMHomePageCell::layoutBand() {
  // Without the label or the band, the layout stays as the nib has it.
  if (!contentLabel_ || !buttonBackgroundView_) return;
  const double textHeight = static_cast<double>(contentLabel_->getAttributedStringHeight());
  gfx::Rect band = buttonBackgroundView_->frame();
  band.size.height = textHeight + kBandPadding;
  // The band grows upward from a fixed bottom: text 60 high gives a band 110 high whose top sits
  // at kCardHeight − 160.
  band.origin.y = kCardHeight - band.size.height - kBandBottomMargin;
  buttonBackgroundView_->setFrame(band);
  if (backgroundChangeView_) {
    gfx::Rect gradient = backgroundChangeView_->frame();
    // The gradient's height becomes the band's top, so a gradient starting at 0 ends where the
    // band begins.
    gradient.size.height = band.origin.y;
    backgroundChangeView_->setFrame(gradient);
    // drawRect fills the whole bounds, so the new height needs a redraw.
    backgroundChangeView_->setNeedsDisplay();
  }
}
