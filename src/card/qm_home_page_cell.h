// QMHomePageCell: one secret as a full-width card in the two feeds and the notification list: its
// background picture under a darkening gradient, its text on a band, the relation label that says
// how the anonymous author is linked to the reader, and the comment and like counts.
//
// The card is loaded from the nib "QMHomePageCell" (first object, reuse identifier
// "QMHomePageCellIdeitfity"); its parts are found by their tags when the nib wakes it, since a
// nib connects outlets to its owner (the list) and not to the card. fillWithSecret carries the
// rules every list fills a card by. From the card the reader likes a secret, opens it, and with
// the more button or a left swipe slides in the action panel (share, "@TA", remove, report).
// Opening and removing are done by the list, and only by the lists that show secrets
// (QMSecretCardList); the server's answers to a like or a report are not looked at.
//
// Held by its table; the list and the secret are held weakly. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/alert_view.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizers.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "src/bean/qm_secret_info.h"
#include "src/card/qm_more_function_view.h"
#include "src/uikit/st_label.h"

// The darkening gradient over the card's picture.
class QMBackgroundChangeView : public ui::View {
  NS_DECLARE_CLASS(QMBackgroundChangeView)
 public:
  QMBackgroundChangeView() = default;
  void drawRect(const gfx::Rect& rect) override;
};

// What a card asks of the list that shows it.
class QMSecretCardList {
 public:
  virtual ~QMSecretCardList() = default;
  virtual void goToPostDetailViewControllerWithIndexPath(const ui::IndexPath& indexPath, bool showKeyboard) = 0;
  virtual void deleteSecretWithIndexPath(const ui::IndexPath& indexPath) = 0;
};

class QMHomePageCell : public ui::TableViewCell, public QMMoreFunctionViewDelegate, public ui::AlertViewDelegate {
  NS_DECLARE_CLASS(QMHomePageCell)
 public:
  static constexpr const char* kReuseIdentifier = "QMHomePageCellIdeitfity";
  static constexpr const char* kNibName = "QMHomePageCell";
  static constexpr double kCardHeight = 370;
  // The sparks of the like button's burst.
  static constexpr const char* kLikeParticleImage = "like_particle.png";
  // The nib's tags of the card's parts.
  enum Tag : int64_t {
    kBackgroundImageTag = 1,
    kContentLabelTag,
    kOriginLabelTag,
    kRelationImageTag,
    kOperationButtonTag,
    kCommentButtonTag,
    kLikeButtonTag,
    kCommentCountTag,
    kLikeCountTag,
    kButtonBackgroundTag,
    kBackgroundChangeTag,
    kNotificationButtonTag,
  };
  // How the comment count is written: the feeds shorten thousands, the notification list does not.
  enum class CountStyle { Shortened, Plain };

  QMHomePageCell();

  // The count as the cards write it: "%d" below 1000, else "%dk+" of whole thousands.
  static std::string countText(int64_t count);
  // The relation text and icon of a secret's kind; empty for kinds that show none.
  struct Relation {
    std::string text;
    std::string icon;
  };
  static Relation relationOf(const QMSecretInfo& secret);
  // Shows the secret's picture in view: a built-in background by its colorID (1 to 15), else the
  // photo at pictureURL, faded in over the placeholder "l1.jpg" once it has loaded.
  static void showSecretPicture(const std::shared_ptr<ui::ImageView>& view, const QMSecretInfo& secret);
  // controller as a list that opens and removes secrets: only the lists that show secrets are.
  static QMSecretCardList* secretListOf(const std::shared_ptr<ui::ViewController>& controller);

  // Fills the card from secret, for the list at indexPath.
  void fillWithSecret(const std::shared_ptr<QMSecretInfo>& secret, const ui::IndexPath& indexPath,
                      const std::shared_ptr<ui::ViewController>& list, CountStyle counts);

  void awakeFromNib();
  // Closes the action panel if one is open (the lists call it when the card leaves the screen).
  void moreFunctionViewDismiss();
  static constexpr int64_t kMoreFunctionViewTag = QMMoreFunctionView::kTag;

  // --- What the reader does on the card
  void likeAction();
  void commentAction();
  // Opens the panel, or closes the one that is open.
  void operationAction();
  void swipeAction(ui::SwipeGestureRecognizerDirection direction);

  void moreFunctionViewWillDismiss(QMMoreFunctionView& view) override;
  // The "@Ta" explanation's button: on to the picker.
  void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int64_t buttonIndex) override;

  // --- The panel's actions
  void showSNSShareView() override;
  void showContactPickerView() override;
  void removeSecret() override;
  void reportSecret() override;
  void screenCapture();
  // image redrawn at scale times its width and height, at scale 1.
  static gfx::ImagePtr scaleImage(const gfx::ImagePtr& image, double scale);
  // Counts event (a card and a detail sheet each count their own), then lays the share sheet for
  // secret over controller's navigation screen with capture and its half-size thumbnail; nothing
  // opens without a secret or a controller.
  static void showShareSheet(const std::string& event, const gfx::ImagePtr& capture,
                             const std::shared_ptr<QMSecretInfo>& secret,
                             const std::shared_ptr<ui::ViewController>& controller);

  bool isShow() const { return isShow_; }
  const gfx::ImagePtr& screenCaptureImage() const { return screenCaptureImage_; }
  std::shared_ptr<ui::Button> operationButton() const { return operationButton_; }

  std::shared_ptr<ui::ImageView> backgroundImageView() const { return backgroundImageView_; }
  std::shared_ptr<STLabel> contentLabel() const { return contentLabel_; }
  std::shared_ptr<ui::Label> originLabel() const { return originLabel_; }
  std::shared_ptr<ui::ImageView> relationImageView() const { return relationImageView_; }
  std::shared_ptr<ui::Button> commentButton() const { return commentButton_; }
  std::shared_ptr<ui::Button> likeButton() const { return likeButton_; }
  std::shared_ptr<ui::Label> commentCountLabel() const { return commentCountLabel_; }
  std::shared_ptr<ui::Label> likeCountLabel() const { return likeCountLabel_; }
  std::shared_ptr<ui::View> buttonBackgroundView() const { return buttonBackgroundView_; }
  std::shared_ptr<ui::View> backgroundChangeView() const { return backgroundChangeView_; }
  // The notification list's badge in the card's corner; hidden in the feeds.
  std::shared_ptr<ui::Button> notificationButton() const { return notificationButton_; }

  std::shared_ptr<QMSecretInfo> secretInfo() const { return secretInfo_.lock(); }
  const std::optional<ui::IndexPath>& indexPath() const { return indexPath_; }
  std::shared_ptr<ui::ViewController> homePageController() const { return homePageController_.lock(); }
  int32_t imageID() const { return imageID_; }
  int64_t likeCount() const { return likeCount_; }
  void setLikeCount(int64_t count);
  bool isLike() const { return isLike_; }
  void setIsLike(bool like);

 private:
  template <class T>
  std::shared_ptr<T> part(Tag tag) const;
  void layoutBand();
  QMSecretCardList* secretList() const { return secretListOf(homePageController()); }
  std::shared_ptr<QMMoreFunctionView> openPanel();
  // The text, band and gradient that fade while the panel is open.
  std::vector<ui::ViewPtr> fadingParts() const;

  std::shared_ptr<ui::ImageView> backgroundImageView_;
  std::shared_ptr<STLabel> contentLabel_;
  std::shared_ptr<ui::Label> originLabel_;
  std::shared_ptr<ui::ImageView> relationImageView_;
  std::shared_ptr<ui::Button> operationButton_;
  std::shared_ptr<ui::Button> commentButton_;
  std::shared_ptr<ui::Button> likeButton_;
  std::shared_ptr<ui::Label> commentCountLabel_;
  std::shared_ptr<ui::Label> likeCountLabel_;
  std::shared_ptr<ui::View> buttonBackgroundView_;
  std::shared_ptr<ui::View> backgroundChangeView_;
  std::shared_ptr<ui::Button> notificationButton_;

  std::weak_ptr<QMSecretInfo> secretInfo_;
  std::optional<ui::IndexPath> indexPath_;
  std::weak_ptr<ui::ViewController> homePageController_;
  int32_t imageID_ = 0;
  int64_t likeCount_ = 0;
  bool isLike_ = false;
  bool isShow_ = false;
  gfx::ImagePtr screenCaptureImage_;
};
