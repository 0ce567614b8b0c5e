/*
 * Runs the home feed's guide cell, a paged strip of question cards with one card per QMSecretInfo.
 * awakeFromNib finds the nib's scroll view, page control and two buttons by tag, keeps them and
 * wires their events. setGuidesArray then builds each page from a picture, a grey shade and the
 * question text. Page changes, from the control or from a swipe, update sourceType_ and secretID_
 * for the current page. friendAnswerAction hands those values to the share sheet, along with a
 * capture of the cell's content.
 */
#include "src/guide/qm_home_guide_cell.h"

#include "platform/ui/font.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/card/qm_home_page_cell.h"
#include "src/postsecret/qm_post_secret_view_controller.h"
#include "src/postsecret/qm_sns_view.h"
#include "src/uikit/grv_image_view.h"
#include "src/uikit/qm_screen_capture.h"
#include "src/uikit/st_label.h"

NS_DEFINE_CLASS(QMHomeGuideCell, ui::TableViewCell)

namespace {

constexpr double kShareThumbScale = 0.5;
constexpr double kQuestionTop = 50;
constexpr double kQuestionHeight = 190;
constexpr double kQuestionFontSize = 20;

}  // namespace

QMHomeGuideCell::QMHomeGuideCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier) {
  // Registers awakeFromNib by name on the class once per process, so it can be called by name on
  // any instance.
  static const bool named = [] {
    staticClass().addMethod("awakeFromNib", [](ns::Object& self, const ns::Array&) {
      static_cast<QMHomeGuideCell&>(self).awakeFromNib();
      return ns::Value();
    });
    return true;
  }();
  (void)named;
}

void QMHomeGuideCell::registerNibClasses() {
  staticClass();
  ui::ScrollView::staticClass();
  ui::PageControl::staticClass();
  STLabel::staticClass();
}

void QMHomeGuideCell::awakeFromNib() {
  // The parts are moved into the content view first, because the tag lookups below search
  // contentView.
  ui::moveNibPartsIntoContentView(*this);
  auto content = contentView();
  // A missing or differently typed tagged view gives null, and each use below checks for it.
  auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(content->viewWithTag(kScrollViewTag));
  auto pages = std::dynamic_pointer_cast<ui::PageControl>(content->viewWithTag(kPageControlTag));
  auto publish = std::dynamic_pointer_cast<ui::Button>(content->viewWithTag(kPublishButtonTag));
  auto answer = std::dynamic_pointer_cast<ui::Button>(content->viewWithTag(kFriendButtonTag));
  contentScrollView_ = scroll;
  pageControl_ = pages;
  publishButton_ = publish;
  friendButton_ = answer;

  auto self = std::static_pointer_cast<QMHomeGuideCell>(shared_from_this());
  std::weak_ptr<QMHomeGuideCell> weak = self;
  if (scroll) {
    // The aliasing constructor shares the cell's own ownership count while pointing at its
    // delegate side.
    scroll->setDelegate(std::shared_ptr<ui::ScrollViewDelegate>(self, this));
    scroll->setPagingEnabled(true);
    // A tap on the status bar scrolls the feed, not the strip.
    scroll->setScrollsToTop(false);
  }
  // The handlers capture the cell weakly, so the controls do not keep it alive.
  if (pages)
    pages->addTarget(
        this, [weak](ui::Control&) { if (auto me = weak.lock()) me->pageChange(); }, ui::UIControlEventValueChanged);
  if (publish)
    publish->addTarget(
        this, [weak](ui::Control&) { if (auto me = weak.lock()) me->publishAction(); },
        ui::UIControlEventTouchUpInside);
  if (answer)
    answer->addTarget(
        this, [weak](ui::Control&) { if (auto me = weak.lock()) me->friendAnswerAction(); },
        ui::UIControlEventTouchUpInside);
}

void QMHomeGuideCell::setGuidesArray(const std::vector<std::shared_ptr<QMSecretInfo>>& guides) {
  // An empty list leaves the previous pages and guides as they were.
  if (guides.empty()) return;
  auto scroll = contentScrollView();
  auto pages = pageControl();
  if (!scroll || !pages) return;
  // Iterates a copy because removeFromSuperview changes the subview list; every subview in the
  // strip goes, not only the pages built here.
  for (const auto& page : std::vector<ui::ViewPtr>(scroll->subviews())) page->removeFromSuperview();
  guidesArray_ = guides;
  pages->setNumberOfPages(static_cast<int64_t>(guides.size()));

  const gfx::Size size = scroll->bounds().size;
  // One pixel less than the strip's height, so it never scrolls up and down.
  scroll->setContentSize({size.width * static_cast<double>(guides.size()), size.height - 1});
  // Reads the current page's type and id before the pages are built; a current page past the new
  // count leaves them unchanged.
  backgroundImageViewChangeWithIndex(pages->currentPage());

  for (size_t i = 0; i < guides.size(); ++i) {
    const QMSecretInfo& guide = *guides[i];
    // Page i starts at i times the strip width: in a 320-wide strip, page 2 starts at x = 640.
    const gfx::Rect frame{{size.width * static_cast<double>(i), 0}, size};
    auto picture = std::make_shared<ui::ImageView>(frame);
    // The bundled background shows until the URL's image loads, and stays when there is no URL.
    const auto background = gfx::Image::imageNamed(kPageBackground);
    picture->setImage(background);
    const std::string url = guide.pictureURL().value_or("");
    if (!url.empty()) {
      GRVImageView::setPlaceHolderImage(picture, background);
      GRVImageView::loadImageWithURLString(picture, url);
    }
    scroll->addSubview(picture);

    auto shade = std::make_shared<ui::View>(frame);
    // Each page has three layers in order: the picture, a half-transparent grey shade over it, and
    // the question on top.
    shade->setBackgroundColor(gfx::Color::rgba(51 / 255.0, 51 / 255.0, 51 / 255.0, 0.5));
    scroll->addSubview(shade);

    auto question = std::make_shared<STLabel>(
        gfx::Rect{{size.width * static_cast<double>(i), kQuestionTop}, {size.width, kQuestionHeight}});
    question->setBackgroundColor(gfx::Color::clearColor());
    question->setFont(ui::Font::systemFontOfSize(kQuestionFontSize));
    question->setTextColor(gfx::Color::whiteColor());
    question->setIsGuide(true);
    question->setText(guide.content().value_or(""));
    scroll->addSubview(question);
  }
}

void QMHomeGuideCell::backgroundImageViewChangeWithIndex(int64_t index) {
  // An out-of-range index leaves the previous type and id in place.
  if (index < 0 || index >= static_cast<int64_t>(guidesArray_.size())) return;
  const QMSecretInfo& guide = *guidesArray_[static_cast<size_t>(index)];
  sourceType_ = guide.type();
  secretID_ = guide.secretID();
}

void QMHomeGuideCell::pageChange() {
  auto scroll = contentScrollView();
  auto pages = pageControl();
  if (!scroll || !pages) return;
  const int64_t page = pages->currentPage();
  const double x = scroll->bounds().size.width * static_cast<double>(page);
  std::weak_ptr<QMHomeGuideCell> weak = std::static_pointer_cast<QMHomeGuideCell>(shared_from_this());
  // Type and id follow the page only once the scroll has finished, and only if the cell still
  // exists.
  ui::View::animateWithDuration(
      kPageChangeDuration, [scroll, x] { scroll->setContentOffset({x, 0}); },
      [weak, page](bool) {
        if (auto me = weak.lock()) me->backgroundImageViewChangeWithIndex(page);
      });
}

void QMHomeGuideCell::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  const double width = scrollView.bounds().size.width;
  if (width <= 0) return;
  // Truncation picks the page whose left edge is at or before the offset: 500 over 320 gives page
  // 1.
  const auto page = static_cast<int64_t>(scrollView.contentOffset().x / width);
  if (auto pages = pageControl()) pages->setCurrentPage(page);
  backgroundImageViewChangeWithIndex(page);
}

void QMHomeGuideCell::publishAction() {
  auto home = homeController();
  // Without a home controller, nothing is presented.
  if (!home) return;
  auto compose = std::make_shared<QMPostSecretViewController>();
  auto navigation = std::make_shared<ui::NavigationController>(compose);
  home->presentViewController(navigation, true);
}

void QMHomeGuideCell::friendAnswerAction() {
  auto home = homeController();
  auto navigation = home ? home->navigationController() : nullptr;
  auto pages = pageControl();
  if (!navigation || !pages) return;
  const int64_t page = pages->currentPage();
  // The current page must index the guides; otherwise no sheet is shown.
  if (page < 0 || page >= static_cast<int64_t>(guidesArray_.size())) return;
  auto sheet = std::make_shared<QMSNSView>(ui::Screen::mainScreen()->bounds());
  sheet->setCurrentController(home);
  sheet->setContent(guidesArray_[static_cast<size_t>(page)]->content().value_or(""));
  // A question's kind (3) makes the sheet link the question's page.
  sheet->setSourceType(sourceType_);
  // Captures the content view right before use, so the shared picture is the strip as it is now.
  screenCapture();
  sheet->setImage(shareImage_);
  // The thumbnail is the same capture at half scale.
  sheet->setThumbImage(QMHomePageCell::scaleImage(shareImage_, kShareThumbScale));
  sheet->setSecretID(secretID_);
  sheet->showInView(navigation->view());
}

// Each capture replaces the previous shareImage_.
void QMHomeGuideCell::screenCapture() { shareImage_ = QMScreenCapture::screenCapture(*contentView()); }
