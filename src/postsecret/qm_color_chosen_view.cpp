/*
 * Builds the background picker in two steps: make constructs the view, then calls build. build
 * needs shared_from_this for the scroll delegate and for the weak captures in the button handlers,
 * so it cannot run inside the constructor. It reads the "small" and "large" name lists from the
 * bundle's "backgroundID" property list and lays the small names out as tagged thumbnail buttons
 * across paged scroll content. It adds the tick button last. A thumbnail tap turns its tag back
 * into an index, moves the tick and gives the delegate the large image. The page control and the
 * scroll view keep each other on the same page.
 */
#include "src/postsecret/qm_color_chosen_view.h"

#include "platform/foundation/bundle.h"
#include "platform/ui/screen.h"

NS_DEFINE_CLASS(QMColorChosenView, ui::View)

namespace {

// Returns the strings of the array stored under key and skips entries that are not strings. A
// missing key or a value that is not an array gives an empty list.
std::vector<std::string> namesAt(const ns::Value& list, const char* key) {
  std::vector<std::string> names;
  const ns::Value entry = list[ns::Value(key)];
  if (const ns::Array* array = entry.asArray()) {
    for (const ns::Value& name : *array) {
      if (const std::string* text = name.asString()) names.push_back(*text);
    }
  }
  return names;
}

}  // namespace

std::shared_ptr<QMColorChosenView> QMColorChosenView::make(const gfx::Rect& frame) {
  auto view = std::make_shared<QMColorChosenView>(frame);
  view->build();
  return view;
}

void QMColorChosenView::build() {
  setBackgroundColor(gfx::Color::whiteColor());
  const gfx::Size size = bounds().size;
  contentScrollView_ = std::make_shared<ui::ScrollView>(gfx::Rect{{0, 0}, size});
  contentScrollView_->setPagingEnabled(true);
  contentScrollView_->setShowsHorizontalScrollIndicator(false);
  contentScrollView_->setDelegate(std::static_pointer_cast<QMColorChosenView>(shared_from_this()));
  addSubview(contentScrollView_);

  myPageControl_ = std::make_shared<ui::PageControl>(gfx::Rect{{0, size.height - 30}, {size.width, 30}});
  myPageControl_->setCurrentPageIndicatorTintColor(gfx::Color::rgba(101 / 255.0, 101 / 255.0, 101 / 255.0));
  myPageControl_->setPageIndicatorTintColor(gfx::Color::rgba(195 / 255.0, 195 / 255.0, 195 / 255.0));
  myPageControl_->setHidesForSinglePage(true);
  std::weak_ptr<QMColorChosenView> weak = std::static_pointer_cast<QMColorChosenView>(shared_from_this());
  // The handlers hold the view weakly, so a control that outlives the view does nothing instead of
  // keeping it alive.
  myPageControl_->addTarget(this, [weak](ui::Control& sender) {
    if (auto me = weak.lock()) me->pageChanged(sender);
  }, ui::UIControlEventValueChanged);
  addSubview(myPageControl_);

  const ns::Value list = ns::Bundle::mainBundle()->propertyListForResource("backgroundID");
  small_ = namesAt(list, "small");
  large_ = namesAt(list, "large");
  const auto count = static_cast<int32_t>(small_.size());
  // Pages round up. For example, 16 thumbnails give 16 / 15 = 1 page plus 1 for the remainder, so
  // 2 pages, while 0 thumbnails give 0 pages.
  const int32_t pages = count / kPerPage + (count % kPerPage != 0 ? 1 : 0);
  contentScrollView_->setContentSize({size.width * pages, size.height});
  myPageControl_->setNumberOfPages(pages);

  const double screenWidth = ui::Screen::mainScreen()->bounds().size.width;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t page = i / kPerPage;
    const int32_t j = i % kPerPage;
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    // For example, index 22 is on page 1 at slot 7, which is column 2 and row 1, so its frame
    // starts at screenWidth + 2 + 126, 2 + 63. Pages are offset by the screen's width while the
    // content is sized by the view's own width, so the layout holds when the view is as wide as
    // the screen.
    button->setFrame({{page * screenWidth + 2 + kThumbnailStep * (j % kColumns), 2 + kThumbnailStep * (j / kColumns)},
                      {kThumbnailSide, kThumbnailSide}});
    button->setImage(gfx::Image::imageNamed(small_[i]), ui::UIControlStateNormal);
    // The tag carries the index offset by kThumbnailTagBase, which lets thumbnail and
    // colorChosenAction map between tag and index.
    button->setTag(kThumbnailTagBase + i);
    button->setAccessibilityLabel("背景 " + std::to_string(i + 1));
    button->addTarget(this, [weak](ui::Control& sender) {
      if (auto me = weak.lock()) me->colorChosenAction(sender);
    }, ui::UIControlEventTouchUpInside);
    contentScrollView_->addSubview(button);
  }

  // Added after the thumbnails so it draws above them. It stays hidden until setCurrentChosenIndex
  // or a tap places it.
  checkButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  checkButton_->setHidden(true);
  checkButton_->setImage(gfx::Image::imageNamed("check.png"), ui::UIControlStateNormal);
  checkButton_->setContentEdgeInsets({8, 8, 8, 8});
  checkButton_->setFrame({{21, 21}, {41, 41}});
  checkButton_->setAccessibilityLabel("已选");
  contentScrollView_->addSubview(checkButton_);
}

std::shared_ptr<ui::View> QMColorChosenView::thumbnail(int32_t index) const {
  return contentScrollView_ ? contentScrollView_->viewWithTag(kThumbnailTagBase + index) : nullptr;
}

void QMColorChosenView::setCurrentChosenIndex(int32_t index) {
  // The index is stored even when no thumbnail carries it; in that case the tick stays where it
  // was.
  currentChosenIndex_ = index;
  auto chosen = thumbnail(index);
  if (!chosen || !checkButton_) return;
  checkButton_->setFrame(chosen->frame());
  checkButton_->setHidden(false);
}

void QMColorChosenView::colorChosenAction(ui::Control& sender) {
  // The index is taken from the tag and checked against the large list, the one it indexes. For
  // example, tag 103 gives index 3, and the delegate receives number 4.
  const int64_t index = sender.tag() - kThumbnailTagBase;
  if (index < 0 || index >= static_cast<int64_t>(large_.size())) return;
  checkButton_->setFrame(sender.frame());
  checkButton_->setHidden(false);
  currentChosenIndex_ = static_cast<int32_t>(index);
  auto image = gfx::Image::imageNamed(large_[static_cast<size_t>(index)]);
  if (auto d = delegate()) d->QMcolorChosenView(*this, image, static_cast<int32_t>(index + 1));
}

void QMColorChosenView::pageChanged(ui::Control&) {
  // For example, page 2 of a 320-wide view scrolls to x = 640.
  const double x = static_cast<double>(myPageControl_->currentPage()) * contentScrollView_->bounds().size.width;
  ui::View::animateWithDuration(0.3, [this, x] { contentScrollView_->setContentOffset({x, 0}); });
}

void QMColorChosenView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  const double width = scrollView.bounds().size.width;
  if (width <= 0) return;
  // The division truncates, so an offset of 639 on a 320-wide view still reports page 1.
  myPageControl_->setCurrentPage(static_cast<int64_t>(scrollView.contentOffset().x / width));
}
