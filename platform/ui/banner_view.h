// ui::BannerView: the advertising banner a settings screen shows. Headless: when it comes into a
// window it asks the fake ad service, whose answer a test sets (an ad by default), and tells its
// delegate on the next pass of the main loop that an ad loaded or that none came (with the
// error). A test may also deliver either event by hand.
//
// Ownership: held by shared_ptr; the delegate is held weakly. Threads: main thread only.
#pragma once

#include <memory>

#include "platform/foundation/error.h"
#include "platform/ui/view.h"

namespace ui {

class BannerView;

inline constexpr const char* kADErrorDomain = "ADErrorDomain";
// The platform's codes: no ad to show, and the service unreachable.
inline constexpr int64_t kADErrorInventoryUnavailable = 3;
inline constexpr int64_t kADErrorServerFailure = 2;

// Every method is optional.
class BannerViewDelegate {
 public:
  virtual ~BannerViewDelegate() = default;
  virtual void bannerViewDidLoadAd(BannerView& /*banner*/) {}
  virtual void bannerViewDidFailToReceiveAdWithError(BannerView& /*banner*/, const ns::ErrorPtr& /*error*/) {}
};

class BannerView : public View {
  NS_DECLARE_CLASS(BannerView)
 public:
  static constexpr double kHeight = 50;

  BannerView();
  explicit BannerView(const gfx::Rect& frame);

  // What banners that come into a window hear: an ad (nullptr), or this error.
  static void setNextAnswerForTesting(ns::ErrorPtr error);
  static void resetForTesting();

  std::shared_ptr<BannerViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<BannerViewDelegate>& d) { delegate_ = d; }
  bool isBannerLoaded() const { return loaded_; }

  // The two events, as the ad service would send them.
  void deliverAd();
  void failToReceiveAd(const ns::ErrorPtr& error);

  void didMoveToWindow() override;
  void drawRect(const gfx::Rect& rect) override;

 private:
  std::weak_ptr<BannerViewDelegate> delegate_;
  bool loaded_ = false;
  bool asked_ = false;
};

}  // namespace ui
