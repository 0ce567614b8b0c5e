// QMColorChosenView: the background picker that slides up in place of the keyboard on the compose
// screen. Pages of 5 x 3 thumbnails named by the bundle's "backgroundID" list, a page control, and
// a tick over the chosen one; a tap tells the delegate the full background and its number
// (thumbnail index + 1).
//
// Ownership: shared_ptr, as every view; the delegate is held weakly. Threads: main thread only.
// Failure: a missing or malformed list gives a picker without thumbnails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/button.h"
#include "platform/ui/page_control.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"

class QMColorChosenView;

class QMColorChosenViewDelegate {
 public:
  virtual ~QMColorChosenViewDelegate() = default;
  virtual void QMcolorChosenView(QMColorChosenView& view, const gfx::ImagePtr& image, int32_t imageID) = 0;
};

class QMColorChosenView : public ui::View, public ui::ScrollViewDelegate {
  NS_DECLARE_CLASS(QMColorChosenView)
 public:
  static constexpr int kColumns = 5;
  static constexpr int kRows = 3;
  static constexpr int kPerPage = kColumns * kRows;
  static constexpr int kThumbnailTagBase = 100;
  static constexpr double kThumbnailSide = 61;
  static constexpr double kThumbnailStep = 63;

  // Builds everything (call once the view is held by a shared_ptr).
  static std::shared_ptr<QMColorChosenView> make(const gfx::Rect& frame);
  QMColorChosenView() = default;
  explicit QMColorChosenView(const gfx::Rect& frame) : ui::View(frame) {}

  std::shared_ptr<QMColorChosenViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<QMColorChosenViewDelegate>& d) { delegate_ = d; }
  int32_t currentChosenIndex() const { return currentChosenIndex_; }
  // Marks thumbnail index with the tick.
  void setCurrentChosenIndex(int32_t index);
  const std::shared_ptr<ui::Button>& checkButton() const { return checkButton_; }
  const std::shared_ptr<ui::ScrollView>& contentScrollView() const { return contentScrollView_; }
  const std::shared_ptr<ui::PageControl>& myPageControl() const { return myPageControl_; }
  const std::vector<std::string>& smallImages() const { return small_; }
  const std::vector<std::string>& largeImages() const { return large_; }

  // A thumbnail tapped.
  void colorChosenAction(ui::Control& sender);
  void pageChanged(ui::Control& sender);
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

 private:
  void build();
  std::shared_ptr<ui::View> thumbnail(int32_t index) const;

  std::shared_ptr<ui::ScrollView> contentScrollView_;
  std::shared_ptr<ui::PageControl> myPageControl_;
  std::weak_ptr<QMColorChosenViewDelegate> delegate_;
  std::shared_ptr<ui::Button> checkButton_;
  int32_t currentChosenIndex_ = 0;
  std::vector<std::string> small_;
  std::vector<std::string> large_;
};
