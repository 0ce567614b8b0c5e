// QMPostSecretViewController: the compose screen the write button (and the guide cell's publish)
// presents inside a new navigation controller. The user writes 5 to 110 characters over one of
// the fifteen bundle backgrounds or over a square photo from the camera or the library; publishing
// uploads the photo first, then posts the secret with the current city and coordinates, and the
// screen dismisses itself.
//
// Starts on a random background (ns::Random). The background picker and the keyboard share the
// area under the tool bar. Every server reply arrives on the main thread; replies hold the screen
// until they run. Main thread only. Failure: a failed upload or post leaves text and background
// as they were, so publishing again retries; an expired login removes the token and keeps the
// screen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/value.h"
#include "platform/graphics/image.h"
#include "platform/ui/action_sheet.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/image_view.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view_controller.h"
#include "src/bean/qm_request_inputs.h"
#include "src/postsecret/qm_color_chosen_view.h"
#include "src/uikit/ph_text_view.h"

class QMPostSecretViewController : public ui::ViewController,
                                   public ui::TextViewDelegate,
                                   public ui::ScrollViewDelegate,
                                   public ui::ActionSheetDelegate,
                                   public ui::ImagePickerControllerDelegate,
                                   public ui::AlertViewDelegate,
                                   public QMColorChosenViewDelegate {
  NS_DECLARE_CLASS(QMPostSecretViewController)

 public:
  static constexpr const char* kNibName = "QMPostSecretViewController";
  static constexpr int32_t kBackgroundCount = 15;
  // Typing stops at this UTF-16 location; a text that reaches kCutLength is cut to kKeptLength.
  static constexpr size_t kTypingLimit = 100;
  static constexpr size_t kCutLength = 102;
  static constexpr size_t kKeptLength = 100;
  static constexpr int64_t kMaxLineBreaks = 5;
  static constexpr double kMaxTextHeight = 206.0;
  static constexpr size_t kMinLength = 5;
  static constexpr size_t kMaxLength = 110;
  static constexpr double kPickerHeight = 216;
  static constexpr double kLayoutDuration = 0.2;
  static constexpr double kDismissDelay = 1.2;
  static constexpr int64_t kLoginExpiredTag = 99999;
  static constexpr const char* kTooShort = "秘密不能少于5个字哟！";
  static constexpr const char* kTooLong = "秘密最多不能超过110字";
  static constexpr const char* kPostFailed = "发表秘密失败，请重新尝试";
  static constexpr const char* kPosted = "成功发表秘密";

  QMPostSecretViewController();
  ~QMPostSecretViewController() override;

  void viewDidLoad() override;

  // --- What the user does
  void closeAction();
  void publishAction();
  void takePhotoAction(ui::Control& sender);
  void chooseColorAction(ui::Control& sender);
  void tipAction(ui::Control& sender);

  // --- Layout of the area under the tool bar
  void adjustAllViews(gfx::Size covering);
  void showColorChosenView();
  void hiddenColorChosenView();
  void adjustTextViewTextColor();
  // image drawn at scale 1 into size × factor.
  static gfx::ImagePtr scaleImage(const gfx::ImagePtr& image, double factor);
  // The square a picked picture becomes: its shorter side scaled to side, then the square at the
  // camera's window (y = 64 × 1.5 of the screen) or the middle for the library. A square reaching
  // past the scaled picture keeps what lies inside it.
  static gfx::ImagePtr squarePicture(const gfx::ImagePtr& image, bool fromCamera, double screenWidth);

  // --- Delegates
  bool textView(ui::TextView& textView, ns::utf16::Range range, const std::string& replacement) override;
  void textViewDidChange(ui::TextView& textView) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void actionSheetClickedButtonAtIndex(ui::ActionSheet& actionSheet, int64_t buttonIndex) override;
  void imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
                                                          const ui::PickedMedia& info) override;
  void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
  void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int64_t buttonIndex) override;
  void QMcolorChosenView(QMColorChosenView& view, const gfx::ImagePtr& image, int32_t imageID) override;

  // --- State, for the screen's tests
  const std::shared_ptr<QMPostSecretInfo>& postSecretInfo() const { return postSecretInfo_; }
  const std::optional<ns::Data>& pictureData() const { return pictureData_; }
  const std::shared_ptr<QMColorChosenView>& colorChosenView() const { return colorChosenView_; }
  const std::shared_ptr<ui::ImagePickerController>& imagePicker() const { return imagePicker_; }
  bool isShowKeyboardOrView() const { return isShowKeyboardOrView_; }
  std::shared_ptr<PHTextView> contentTextView() const { return contentTextView_.lock(); }
  std::shared_ptr<ui::ScrollView> contentScrollView() const { return contentScrollView_.lock(); }
  std::shared_ptr<ui::ImageView> backgroundImageView() const { return backgroundImageView_.lock(); }
  std::shared_ptr<ui::View> middleView() const { return middleView_.lock(); }
  std::shared_ptr<ui::View> maskView() const { return maskView_.lock(); }
  std::shared_ptr<ui::Button> switchBackgroundButton() const { return switchBackgroundButton_.lock(); }

 private:
  std::shared_ptr<QMPostSecretViewController> self();
  static void registerNibMembers();
  void observeKeyboard(bool willChange, bool willHide);
  void stopObservingKeyboard(bool willChange, bool willHide);
  void keyboardWillChange(const ns::Notification& notification);
  void keyboardWillHide(const ns::Notification& notification);
  void restingLayout();
  void layoutTextView();
  void setBackground(const gfx::ImagePtr& image);
  void post();
  void postDidFinish(int32_t status);
  void dismissScreen();

  std::weak_ptr<ui::ScrollView> contentScrollView_;
  std::weak_ptr<ui::ImageView> backgroundImageView_;
  std::weak_ptr<PHTextView> contentTextView_;
  std::weak_ptr<ui::View> middleView_;
  std::weak_ptr<ui::Button> switchBackgroundButton_;
  std::weak_ptr<ui::View> maskView_;

  gfx::Rect scrollRestFrame_;
  gfx::Rect toolBarRestFrame_;
  gfx::Rect textRestFrame_;
  bool isShowKeyboardOrView_ = false;
  double previousHeight_ = 0;

  std::shared_ptr<QMColorChosenView> colorChosenView_;
  std::shared_ptr<QMPostSecretInfo> postSecretInfo_;
  std::optional<ns::Data> pictureData_;
  std::shared_ptr<ui::ImagePickerController> imagePicker_;
  ns::ObserverId willChangeObserver_{};
  ns::ObserverId willHideObserver_{};
  bool observingWillChange_ = false;
  bool observingWillHide_ = false;
};
