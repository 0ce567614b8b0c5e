// SetHeadImageViewController: the screen on which the user frames a picture as the Pemo head
// picture. The picture lies under a fixed square (DestRectView) between two shaded bars; the user
// moves and zooms it and taps Choose; the screen cuts the framed square (at most 640 × 640) and
// hands it to its delegate, which uploads it and answers through setViewControllerResponse. The
// outcome shows in a toast; after a success the toast's end tells the delegate didCancelled.
//
// Ownership: held by shared_ptr by its host; the delegate is not owned. Threads: main thread only;
// its timers and the toast run on ns::Clock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/image.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view_controller.h"
#include "src/sdk/pemo/headpic/ui_notify_view.h"
#include "src/sdk/pemo/window/rz_ui_view_controller_pro.h"

class APIResponse;
class SetHeadImageViewController;

// The editor's delegate. Both messages are optional: the editor sends one only when responds()
// says the delegate takes it.
class setHeadImageDelegate {
 public:
  enum class Selector { didFinishedSetUserLocalPic, didCancelled };
  virtual ~setHeadImageDelegate() = default;
  virtual bool responds(Selector /*selector*/) const { return false; }
  // The request number of the upload it started, or -1 when it could start none.
  virtual int32_t didFinishedSetUserLocalPic(SetHeadImageViewController& /*controller*/,
                                             const gfx::ImagePtr& /*image*/, const std::string& /*fileName*/) {
    return -1;
  }
  // The screen is finished (cancelled, or done after a success).
  virtual bool didCancelled(int32_t /*seq*/) { return true; }
};

// The white 1-point frame of the square.
class DestRectView : public ui::View {
  NS_DECLARE_CLASS(DestRectView)
 public:
  using ui::View::View;
  void drawRect(const gfx::Rect& rect) override;
};

// The kit's picture "name.png": from its resource bundle, else among the application's named
// pictures; nullptr when there is none.
gfx::ImagePtr RZBundleImage(const std::string& name);

// stringByVAVIRUTruncateWithDotAtLimit:string:: a unit up to U+00FF costs 1, any other 2; a text
// over the budget keeps the units before the last one that fitted and gains "…". A cut never
// splits a surrogate pair.
std::string stringByVAVIRUTruncateWithDotAtLimit(size_t limit, const std::string& text);

class SetHeadImageViewController : public ui::ViewController,
                                   public ui::ScrollViewDelegate,
                                   public RZUiViewControllerPro {
  NS_DECLARE_CLASS(SetHeadImageViewController)
 public:
  static constexpr double kSquareSide = 320;
  static constexpr double kInnerSide = 318;
  static constexpr double kMaxImageArea = 4194304;
  static constexpr double kMaxImageSide = 2048;
  static constexpr double kMaxCutSide = 640;
  static constexpr size_t kNickBudget = 24;
  static constexpr const char* kRetryTitle = "重试";
  static constexpr const char* kNetworkText = "网络有问题，检查一下网络再重试:)";
  static constexpr const char* kSuccessText = "设置成功";
  static constexpr const char* kFailureText = "设置出错了，请重新登录再尝试下呢:)";

  SetHeadImageViewController();
  ~SetHeadImageViewController() override;

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override { return 1u << 1; }
  bool shouldAutorotate() const override { return false; }
  void didReceiveMemoryWarning() { cancelBtnClick(); }

  void setImage(const gfx::ImagePtr& image);
  void setNick(const std::optional<std::string>& nick);
  // RZUiViewControllerPro.
  bool responds(RZUiViewControllerPro::Selector) const override { return true; }
  bool setViewControllerData(const ns::Value& data) override;
  bool setViewControllerResponse(const ns::Value& response) override;
  void setUserHeadPicResponse(const std::shared_ptr<APIResponse>& response);

  void cancelBtnClick();
  void selectBtnClick();
  void onTimer();
  void onTimerNotifyView();
  void onClickApp();

  // The picture's size after the cap (a longest side of 2048 when it holds more than 2048²).
  static gfx::Size cappedSize(gfx::Size size);
  static gfx::Size ajustDisplaySize(gfx::Size size);
  // The framed square in the picture's points, clipped to the picture.
  static gfx::Rect cutRect(double zoom, gfx::Point offset, double topBarHeight, gfx::Size imageSize);
  static gfx::ImagePtr imageWithImage(const gfx::ImagePtr& image, gfx::Size size);
  static gfx::ImagePtr getSubImage(const gfx::ImagePtr& image, const gfx::Rect& rect);

  std::shared_ptr<setHeadImageDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<setHeadImageDelegate>& d) { delegate_ = d; }
  const std::optional<std::string>& nick() const { return nick_; }
  const std::optional<std::string>& fileName() const { return fileName_; }
  void setFileName(std::optional<std::string> name) { fileName_ = std::move(name); }
  const std::optional<std::string>& appId() const { return appId_; }
  void setAppId(std::optional<std::string> id) { appId_ = std::move(id); }
  const std::shared_ptr<ns::Timer>& timer() const { return timer_; }
  const std::shared_ptr<ui::ActivityIndicatorView>& activityView() const { return activityView_; }

  // What the screen shows, for its host and tests.
  const gfx::ImagePtr& image() const { return image_; }
  int32_t seq() const { return seq_; }
  bool isSetUserPic() const { return isSetUserPic_; }
  const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
  const std::shared_ptr<ui::Label>& nickLabel() const { return nickLabel_; }
  const std::shared_ptr<ui::ImageView>& pemoImage() const { return pemoImage_; }
  const std::shared_ptr<ui::View>& topView() const { return topView_; }
  const std::shared_ptr<ui::BarButtonItem>& selectBtn() const { return selectBtn_; }
  const std::shared_ptr<ui::BarButtonItem>& cancelBtn() const { return cancelBtn_; }
  const std::shared_ptr<UINotifyView>& notify() const { return notify_; }

  // ui::ScrollViewDelegate.
  ui::ViewPtr viewForZoomingInScrollView(ui::ScrollView&) override { return headImage_; }
  void scrollViewWillBeginDragging(ui::ScrollView&) override;

 private:
  void resetImage();
  void layoutNick();
  void showNotify(const gfx::ImagePtr& image, const std::optional<std::string>& text);
  void removeNotifyView();
  void stopNotify();
  void startSpinner();
  void stopSpinner();
  void setChooseEnabled(bool enabled);
  void setChooseTitle(const std::string& title);
  void report(const char* action, bool timed) const;
  // The framed square (or, for the retry, the centre square), capped at 640 × 640.
  gfx::ImagePtr framedImage() const;
  gfx::ImagePtr centreImage() const;
  void scheduleTimer(double interval, void (SetHeadImageViewController::*action)());
  std::shared_ptr<SetHeadImageViewController> self();

  std::shared_ptr<ui::ScrollView> scrollView_;
  std::shared_ptr<ui::ImageView> headImage_;
  std::shared_ptr<DestRectView> destRectView_;
  std::shared_ptr<ui::View> topView_;
  std::shared_ptr<ui::View> bottomView_;
  std::shared_ptr<ui::Label> nickLabel_;
  std::shared_ptr<ui::ImageView> pemoImage_;
  std::shared_ptr<ui::View> toolbar_;
  std::shared_ptr<ui::Button> cancelButton_;
  std::shared_ptr<ui::Button> selectButton_;
  std::shared_ptr<ui::BarButtonItem> cancelBtn_;
  std::shared_ptr<ui::BarButtonItem> selectBtn_;
  std::shared_ptr<ui::Label> lable_;
  std::shared_ptr<UINotifyView> notify_;
  gfx::ImagePtr image_;
  bool isCancelled_ = false;
  bool isSetUserPic_ = false;
  bool lastControllerStatusBarHidden_ = false;
  int32_t seq_ = -1;
  double enterTime_ = 0;
  double clickTime_ = 0;
  std::optional<std::string> nick_;
  std::optional<std::string> fileName_;
  std::optional<std::string> appId_;
  std::shared_ptr<ui::ActivityIndicatorView> activityView_;
  std::shared_ptr<ns::Timer> timer_;
  std::weak_ptr<setHeadImageDelegate> delegate_;
};
