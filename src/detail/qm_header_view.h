// QMHeaderView: the detail sheet's parallax header. It holds the secret's picture and follows the
// comment table's scrolling: while the table is pulled down from its rest the header stays at
// the top; as the table scrolls up the header rises with it until the offset reaches kEndOffset,
// and the picture sinks inside it by up to half the header less 60 points (it clips).
//
// Placed into a view, it shows its controller's navigation bar, starts observing the table's
// content offset and gives the table a top inset of its height less 64 points; the observation
// ends when it leaves its superview or is destroyed, whichever comes first. The controller and
// the table are held weakly. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/observer_list.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"

class QMHeaderView : public ui::View {
  NS_DECLARE_CLASS(QMHeaderView)
 public:
  // Where the header stops rising.
  static constexpr double kEndOffset = -60;
  // What the table's top inset leaves of the header (the height of a navigation bar and the
  // status bar).
  static constexpr double kBarsHeight = 64;

  QMHeaderView() = default;
  explicit QMHeaderView(const gfx::Rect& frame) : ui::View(frame) {}
  // initWithFrame:backgroundImage:contentString:…: the picture's view goes to (0, 0) at
  // 320 by 320 points; contentString is the text of the header's own label.
  static std::shared_ptr<QMHeaderView> initWithFrame(const gfx::Rect& frame, std::shared_ptr<ui::ImageView> backImageView,
                                                     const std::string& contentString);
  ~QMHeaderView() override;

  std::shared_ptr<ui::ViewController> viewController() const { return viewController_.lock(); }
  void setViewController(const std::shared_ptr<ui::ViewController>& controller) { viewController_ = controller; }
  std::shared_ptr<ui::ScrollView> scrollView() const { return scrollView_.lock(); }
  void setScrollView(const std::shared_ptr<ui::ScrollView>& scrollView) { scrollView_ = scrollView; }
  const std::shared_ptr<ui::ImageView>& backImageView() const { return backImageView_; }
  const std::shared_ptr<ui::Label>& contentLabel() const { return contentLabel_; }

  // Places the header and the picture for the table's offset y.
  void updateSubViewsWithScrollOffset(gfx::Point offset);

  void didMoveToSuperview() override;

 private:
  void stopObserving();

  std::weak_ptr<ui::ViewController> viewController_;
  std::weak_ptr<ui::ScrollView> scrollView_;
  std::shared_ptr<ui::ImageView> backImageView_;
  std::shared_ptr<ui::Label> contentLabel_;
  // The table observed, with the observation's id, while the header is in a view.
  std::weak_ptr<ui::ScrollView> observed_;
  ns::ObserverId observation_{};
};
