/*
 * Builds the detail sheet's parallax header and moves it as a table scrolls. initWithFrame makes a
 * clipped, clear view that holds the given picture view at 320 by 320 points and a centred white
 * label. When the header is placed in a view, didMoveToSuperview subscribes to the table's content
 * offset through a weak pointer and sets the table's top inset. Each offset change then runs
 * updateSubViewsWithScrollOffset. observed_ and observation_ are shared by didMoveToSuperview and
 * stopObserving, and stopObserving runs both from the destructor and on removal from the
 * superview.
 */
#include "src/detail/qm_header_view.h"

#include <algorithm>

#include "platform/ui/font.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"

NS_DEFINE_CLASS(QMHeaderView, ui::View)

namespace {

constexpr double kPictureSide = 320;
constexpr double kLabelSideMargin = 40;
constexpr double kLabelFontSize = 20;
constexpr int64_t kLabelLines = 10;
// The picture sinks by the header's half height less this, at the end of the rise.
constexpr double kPictureSinkMargin = 60;

}  // namespace

std::shared_ptr<QMHeaderView> QMHeaderView::initWithFrame(const gfx::Rect& frame,
                                                          std::shared_ptr<ui::ImageView> backImageView,
                                                          const std::string& contentString) {
  auto header = std::make_shared<QMHeaderView>(frame);
  header->setBackgroundColor(gfx::Color::clearColor());
  header->setClipsToBounds(true);
  header->backImageView_ = std::move(backImageView);
  if (header->backImageView_) {
    header->backImageView_->setFrame({{0, 0}, {kPictureSide, kPictureSide}});
    header->addSubview(header->backImageView_);
  }
  const double width = ui::Screen::mainScreen()->bounds().size.width - kLabelSideMargin;
  auto label = std::make_shared<ui::Label>(gfx::Rect{{0, 0}, {width, kPictureSide}});
  label->setCenter({frame.size.width / 2, frame.size.height / 2});
  label->setBackgroundColor(gfx::Color::clearColor());
  label->setTextColor(gfx::Color::whiteColor());
  label->setFont(ui::Font::systemFontOfSize(kLabelFontSize));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setNumberOfLines(kLabelLines);
  label->setText(contentString);
  header->contentLabel_ = label;
  header->addSubview(label);
  return header;
}

QMHeaderView::~QMHeaderView() { stopObserving(); }

void QMHeaderView::didMoveToSuperview() {
  if (!superview()) {
    stopObserving();
    return;
  }
  if (auto controller = viewController()) {
    if (auto navigation = controller->navigationController()) navigation->setNavigationBarHidden(false);
  }
  auto table = scrollView();
  if (!table) return;
  // Subscribes only when the table differs from the one already observed, so a move between
  // superviews keeps a single observation. The top inset below is still set on every move.
  if (observed_.lock() != table) {
    stopObserving();
    std::weak_ptr<QMHeaderView> weak = std::static_pointer_cast<QMHeaderView>(shared_from_this());
    observation_ = table->addContentOffsetObserver(this, [weak](gfx::Point, gfx::Point offset) {
      if (auto self = weak.lock()) self->updateSubViewsWithScrollOffset(offset);
    });
    observed_ = table;
  }
  gfx::EdgeInsets inset = table->contentInset();
  inset.top = frame().size.height - kBarsHeight;
  table->setContentInset(inset);
}

void QMHeaderView::stopObserving() {
  if (auto table = observed_.lock()) table->removeContentOffsetObserver(observation_);
  observed_.reset();
}

void QMHeaderView::updateSubViewsWithScrollOffset(gfx::Point offset) {
  auto table = scrollView();
  const double inset = table ? table->contentInset().top : frame().size.height - kBarsHeight;
  const double start = -inset;
  const double end = kEndOffset;
  // Clamps the offset into start..end. With a 320-point header the inset is 256, so start is -256
  // and end is -60. An offset of -300 gives y -256 and a header origin y of 0. An offset of -158
  // gives an origin of -98 and a progress of 0.5, so the picture sits 50 points down.
  const double y = offset.y < start ? start : std::min(offset.y, end);

  gfx::Rect header = frame();
  header.origin.y = -y - inset;
  setFrame(header);

  if (!backImageView_ || end == start) return;
  // 1 at rest, 0 where the header stops rising.
  const double progress = 1 - (y - start) / (end - start);
  gfx::Rect picture = backImageView_->frame();
  picture.origin = {0, (1 - progress) * (header.size.height * 0.5 - kPictureSinkMargin)};
  backImageView_->setFrame(picture);
}
