/*
 * Implements a scrolling list. The data source's counts and the delegate's heights become cached
 * per-section offsets: section top, header height, row tops and footer height. That cache answers
 * every rectangle and hit query and sets the content size. layoutVisible loads the model when
 * needed, then updateVisible adds cells and section views for what meets the bounds and hands
 * leaving cells to a per-identifier reuse pool. A reload only raises a flag, so it can be asked
 * for inside data-source callbacks and is picked up by the running pass. Selection, the swiped row
 * and editing state live here and are pushed onto cells as they appear.
 */
#include "platform/ui/table_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/log.h"
#include "platform/ui/label.h"
#include "platform/graphics/context.h"
#include "platform/graphics/path.h"
#include "platform/ui/font.h"
#include "platform/ui/text_drawing.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(TableView, ScrollView, "UITableView")

namespace {

// A data source that never dequeues would otherwise grow the pool without end.
constexpr size_t kMaxPooledCellsPerIdentifier = 64;
// Bounds the reload-and-retry loop in layoutVisible, so a data source that asks to reload on every
// pass cannot spin forever; after 8 rounds the pass ends with the flag still set for the next one.
constexpr int kMaxLayoutRounds = 8;

// Negative, zero, NaN and infinite heights all become 0, so one bad delegate answer cannot make
// later offsets non-finite or move rows upward.
double sanitizedHeight(double h) { return std::isfinite(h) && h > 0 ? h : 0; }

std::string describePath(const IndexPath& p) {
  return "row " + std::to_string(p.row) + " in section " + std::to_string(p.section);
}

}  // namespace

// Grouped tables default to 10-point section headers and footers, plain ones to 22.
TableView::TableView(const gfx::Rect& frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Grouped ? 10 : 22),
      sectionFooterHeight_(style == TableViewStyle::Grouped ? 10 : 22) {
  // A list can always be pulled, however few its rows.
  setAlwaysBounceVertical(true);
}

TableView::~TableView() = default;

void TableView::setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource) {
  dataSource_ = dataSource;
  // On a table that has already loaded, a new data source means a full reload at the next layout;
  // before the first load nothing needs discarding, because loadModel runs anyway.
  reloadRequested_ = loaded_;
  setNeedsLayout();
}

void TableView::setDelegate(const std::shared_ptr<TableViewDelegate>& delegate) {
  tableDelegate_ = delegate;
  ScrollView::setDelegate(delegate);
  reloadRequested_ = loaded_;
  setNeedsLayout();
}

// --- Geometry settings: a loaded table lays its rows out again at once.

void TableView::setRowHeight(double h) { setLayoutHeight(rowHeight_, h); }

void TableView::setSectionHeaderHeight(double h) { setLayoutHeight(sectionHeaderHeight_, h); }

void TableView::setSectionFooterHeight(double h) { setLayoutHeight(sectionFooterHeight_, h); }

// The three default-height setters share this: negative or non-finite values are ignored, and a
// loaded table recomputes all offsets at once, so rectangle queries made right after the setter
// see the new height.
void TableView::setLayoutHeight(double& field, double h) {
  if (!std::isfinite(h) || h < 0) return;
  field = h;
  if (loaded_) {
    computeLayout();
    layoutVisible();
  }
}

void TableView::setTableHeaderView(ViewPtr view) {
  if (tableHeaderView_ == view) return;
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_) addSubview(tableHeaderView_);
  // The header's height shifts every section down, so a loaded table recomputes section tops; an
  // unloaded one needs only the fixed views placed and the content size set.
  if (loaded_) {
    computeLayout();
    layoutVisible();
  } else {
    placeTableViews();
  }
}

void TableView::setTableFooterView(ViewPtr view) {
  if (tableFooterView_ == view) return;
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_) addSubview(tableFooterView_);
  // The footer sits below the last section and moves nothing else, so placing the fixed views is
  // enough.
  placeTableViews();
}

void TableView::setBackgroundView(ViewPtr view) { installBackgroundView(*this, backgroundView_, std::move(view)); }

std::optional<gfx::EdgeInsets> TableView::separatorInsetForRowAtIndexPath(const IndexPath& indexPath) const {
  if (!validRow(indexPath)) return std::nullopt;
  // A cell's own inset wins, but only while the row is on screen; rows without a visible cell
  // report the table-wide inset.
  if (auto cell = cellForRowAtIndexPath(indexPath); cell && cell->separatorInset()) return cell->separatorInset();
  return separatorInset_;
}

// --- The model

int64_t TableView::numberOfRowsInSection(int64_t section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  // The row count is the length of the cached heights, which loadModel sized from the data source;
  // it changes only on a reload.
  return static_cast<int64_t>(sections_[static_cast<size_t>(section)].rowHeights.size());
}

bool TableView::validRow(const IndexPath& p) const {
  return p.row >= 0 && p.row < numberOfRowsInSection(p.section);
}

void TableView::loadModel() {
  loaded_ = true;
  sections_.clear();
  indexTitles_.clear();
  if (auto ds = dataSource()) {
    // Negative counts from the data source count as 0; row heights start at 0 and are filled in by
    // computeLayout.
    int64_t count = std::max<int64_t>(0, ds->numberOfSectionsInTableView(*this));
    sections_.resize(static_cast<size_t>(count));
    for (int64_t s = 0; s < count; ++s) {
      int64_t rows = std::max<int64_t>(0, ds->tableViewNumberOfRowsInSection(*this, s));
      sections_[static_cast<size_t>(s)].rowHeights.assign(static_cast<size_t>(rows), 0);
    }
    indexTitles_ = ds->sectionIndexTitlesForTableView(*this);
  }
  computeLayout();
}

void TableView::computeLayout() {
  auto ds = dataSource();
  auto d = delegate();
  auto titled = [](const std::optional<std::string>& title) { return title && !title->empty(); };
  // Sections start below the table header: a 44-point header puts section 0's top at 44.
  double y = tableHeaderView_ ? sanitizedHeight(tableHeaderView_->frame().height()) : 0;
  for (size_t i = 0; i < sections_.size(); ++i) {
    auto s = static_cast<int64_t>(i);
    Section& section = sections_[i];
    section.top = y;
    // A delegate height wins; without one, a grouped table always gets the default header, while a
    // plain one gets it only for a non-empty title.
    std::optional<double> header = d ? d->tableViewHeightForHeaderInSection(*this, s) : std::nullopt;
    if (!header) {
      bool show = style_ == TableViewStyle::Grouped || (ds && titled(ds->tableViewTitleForHeaderInSection(*this, s)));
      header = show ? sectionHeaderHeight_ : 0;
    }
    section.headerHeight = sanitizedHeight(*header);
    section.rowTops.resize(section.rowHeights.size());
    double rows = 0;
    for (size_t r = 0; r < section.rowHeights.size(); ++r) {
      std::optional<double> h =
          d ? d->tableViewHeightForRowAtIndexPath(*this, {s, static_cast<int64_t>(r)}) : std::nullopt;
      // Row tops are relative to the end of the section header: rows of 44, 60 and 44 get tops 0,
      // 44 and 104, and rowsHeight is 148.
      section.rowTops[r] = rows;
      section.rowHeights[r] = sanitizedHeight(h.value_or(rowHeight_));
      rows += section.rowHeights[r];
    }
    section.rowsHeight = rows;
    std::optional<double> footer = d ? d->tableViewHeightForFooterInSection(*this, s) : std::nullopt;
    if (!footer) {
      bool show = style_ == TableViewStyle::Grouped || (ds && titled(ds->tableViewTitleForFooterInSection(*this, s)));
      footer = show ? sectionFooterHeight_ : 0;
    }
    section.footerHeight = sanitizedHeight(*footer);
    // The next section starts right after this one's footer, with no gap between sections.
    y += section.headerHeight + section.rowsHeight + section.footerHeight;
  }
  placeTableViews();
}

void TableView::placeTableViews() {
  double width = bounds().size.width;
  double y = 0;
  if (tableHeaderView_) {
    gfx::Rect f = tableHeaderView_->frame();
    // The table header is always stretched to the table's width at the top; only its own height is
    // kept.
    tableHeaderView_->setFrame(gfx::Rect(0, 0, width, f.size.height));
    y = sanitizedHeight(f.size.height);
  }
  // With sections, the footer goes after the last section, whose top already includes the table
  // header; with none it goes right below the header.
  if (!sections_.empty()) {
    const Section& last = sections_.back();
    y = last.top + last.headerHeight + last.rowsHeight + last.footerHeight;
  }
  if (tableFooterView_) {
    gfx::Rect f = tableFooterView_->frame();
    tableFooterView_->setFrame(gfx::Rect(0, y, width, f.size.height));
    y += sanitizedHeight(f.size.height);
  }
  if (backgroundView_) backgroundView_->setFrame(bounds());
  // The content height adds header, sections and footer, and the content width always follows the
  // bounds.
  setContentSize({width, y});
}

// --- Rectangles

gfx::Rect TableView::rectForSection(int64_t section) const {
  // Out-of-range sections give the null rectangle rather than an empty one, which callers can test
  // with isNull.
  if (section < 0 || section >= numberOfSections()) return gfx::Rect::null();
  const Section& s = sections_[static_cast<size_t>(section)];
  return gfx::Rect(0, s.top, bounds().size.width, s.headerHeight + s.rowsHeight + s.footerHeight);
}

gfx::Rect TableView::rectForHeaderInSection(int64_t section) const {
  if (section < 0 || section >= numberOfSections()) return gfx::Rect::null();
  const Section& s = sections_[static_cast<size_t>(section)];
  return gfx::Rect(0, s.top, bounds().size.width, s.headerHeight);
}

gfx::Rect TableView::rectForFooterInSection(int64_t section) const {
  if (section < 0 || section >= numberOfSections()) return gfx::Rect::null();
  const Section& s = sections_[static_cast<size_t>(section)];
  return gfx::Rect(0, s.top + s.headerHeight + s.rowsHeight, bounds().size.width, s.footerHeight);
}

gfx::Rect TableView::rectForRowAtIndexPath(const IndexPath& p) const {
  if (!validRow(p)) return gfx::Rect::null();
  const Section& s = sections_[static_cast<size_t>(p.section)];
  auto r = static_cast<size_t>(p.row);
  return gfx::Rect(0, s.top + s.headerHeight + s.rowTops[r], bounds().size.width, s.rowHeights[r]);
}

std::vector<IndexPath> TableView::indexPathsForRowsInRect(const gfx::Rect& rect) const {
  std::vector<IndexPath> out;
  if (rect.isNull()) return out;
  gfx::Rect area = rect.standardized();
  double minY = area.minY(), maxY = area.maxY();
  for (size_t i = 0; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    double first = s.top + s.headerHeight;
    // Sections wholly above the rectangle are skipped, and the scan stops at the first section
    // that starts below it, since sections are stored from top to bottom.
    if (first + s.rowsHeight < minY) continue;
    if (s.top > maxY) break;
    // The first row whose bottom is below minY.
    size_t r = 0;
    if (!s.rowTops.empty()) {
      // upper_bound finds the first row starting past minY, so the row before it is the one
      // covering minY: with tops 0, 44 and 88, first at 100 and minY at 150, the offset 50 lands
      // before 88 and the scan starts at row 1.
      auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), minY - first);
      r = it == s.rowTops.begin() ? 0 : static_cast<size_t>(it - s.rowTops.begin()) - 1;
    }
    for (; r < s.rowTops.size(); ++r) {
      double top = first + s.rowTops[r], h = s.rowHeights[r];
      // For a rectangle with height, rows starting at or below its bottom end the scan.
      if (top > maxY || (top == maxY && maxY > minY)) break;
      // A row of no height still counts while its place is in view.
      bool inside = h > 0 ? (top < maxY && top + h > minY) : (top >= minY && top < maxY);
      if (inside) out.push_back({static_cast<int64_t>(i), static_cast<int64_t>(r)});
    }
  }
  return out;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(gfx::Point point) const {
  // The probe is 0.001 tall rather than 0 so that a point on a row's top edge passes the strict
  // overlap test; contains then rejects points outside the row, such as an x beyond the width.
  for (const auto& p : indexPathsForRowsInRect(gfx::Rect(point.x, point.y, 0, 0.001))) {
    if (rectForRowAtIndexPath(p).contains(point)) return p;
  }
  return std::nullopt;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated) {
  if (!validRow(indexPath)) return;
  gfx::Rect r = rectForRowAtIndexPath(indexPath);
  double h = bounds().size.height;
  double y;
  switch (position) {
    // None scrolls only as far as needed to reveal the row; the other positions compute an offset
    // and clamp it to the scrollable range, so rows near the end cannot be pulled past the
    // content's end.
    case TableViewScrollPosition::None: scrollRectToVisible(r, animated); return;
    case TableViewScrollPosition::Top: y = r.minY(); break;
    case TableViewScrollPosition::Middle: y = r.midY() - h / 2; break;
    case TableViewScrollPosition::Bottom: y = r.maxY() - h; break;
  }
  // For a 500-point-tall table, a 44-point row at 1000 asked for Middle gives 1022 - 250 = 772,
  // which is then clamped.
  y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset({contentOffset().x, y}, animated);
}

// --- Visible rows

void TableView::layoutSubviews() {
  placeTableViews();
  layoutVisible();
}

void TableView::contentOffsetDidChange() {
  // The bounds move with the offset, so the visible rows are recomputed; the strip and background
  // are re-framed to stay put on screen.
  if (loaded_) layoutVisible();
  if (indexView_) placeSectionIndex();
  if (backgroundView_) backgroundView_->setFrame(bounds());
}

void TableView::reloadData() {
  // The reload is deferred: pending batch updates are dropped, and layoutVisible, or the pass
  // already running, does the work.
  reloadRequested_ = true;
  pending_ = Batch();
  layoutVisible();
}

void TableView::layoutVisible() {
  // The pass already running sees any reload asked for meanwhile.
  if (inLayout_) return;
  // Holds a strong reference so that a callback which drops the last owner cannot destroy the
  // table mid-pass; shared_from_this requires the table to be owned by a shared_ptr.
  auto keep = shared_from_this();
  inLayout_ = true;
  for (int round = 0; round < kMaxLayoutRounds; ++round) {
    if (reloadRequested_) {
      reloadRequested_ = false;
      closeSwipe();
      // The visible map is moved out before cells end display, so delegate callbacks see no
      // visible cells and every cell returns to the pool for the reload's first layout.
      auto shown = std::move(visible_);
      visible_.clear();
      for (auto& [path, cell] : shown) endDisplaying(path, cell);
      removeSectionViews();
      selected_.clear();
      // Clearing loaded_ makes the next step rebuild sections and heights from the data source.
      loaded_ = false;
    }
    if (!loaded_) loadModel();
    updateVisible();
    // Another round runs only when a callback in this round asked to reload again.
    if (!reloadRequested_) break;
  }
  inLayout_ = false;
  placeSectionIndex();
}

namespace {

// The index strip: its titles one under the other, centred in the strip's height; the search
// symbol drawn as a magnifying glass.
class SectionIndexView : public View {
 public:
  // The strip's fixed width and each title's slot height, in points.
  static constexpr double kWidth = 16;
  static constexpr double kEntryHeight = 16;

  std::vector<std::string> titles;
  gfx::Color color = gfx::Color::rgba(0, 122 / 255.0, 1, 1);
  std::optional<gfx::Color> background;

  void drawRect(const gfx::Rect&) override {
    gfx::Context* context = gfx::currentContext();
    if (!context) return;
    const gfx::Rect area = bounds();
    if (background) {
      context->setFillColor(*background);
      context->fillRect(area);
    }
    // Titles are centred as a block: 10 titles in a 400-point strip take 160 points and start at
    // 120; when they do not fit, they start at the top and run past the bottom.
    const double top = std::max(0.0, (area.size.height - kEntryHeight * static_cast<double>(titles.size())) / 2);
    const Font font = Font::boldSystemFontOfSize(11);
    for (size_t i = 0; i < titles.size(); ++i) {
      const gfx::Rect slot{{0, top + kEntryHeight * static_cast<double>(i)}, {area.size.width, kEntryHeight}};
      if (titles[i] == UITableViewIndexSearch) {
        context->setStrokeColor(color);
        context->setLineWidth(1.3);
        const double cx = slot.midX() - 1, cy = slot.midY() - 1;
        context->strokePath(gfx::Path::ellipseInRect({{cx - 3.5, cy - 3.5}, {7, 7}}));
        gfx::Path handle;
        handle.moveTo({cx + 2.5, cy + 2.5});
        handle.lineTo({cx + 5, cy + 5});
        context->strokePath(handle);
        continue;
      }
      // The text is nudged down one point within its slot.
      const gfx::Rect text{{slot.origin.x, slot.origin.y + 1}, slot.size};
      drawText(*context, titles[i], font, color, text, TextAlignment::Center, 1);
    }
  }
};

}  // namespace

void TableView::placeSectionIndex() {
  // Without titles the strip is removed entirely; it is made again on the next call that has
  // titles.
  if (indexTitles_.empty()) {
    if (indexView_) indexView_->removeFromSuperview();
    indexView_.reset();
    return;
  }
  auto strip = std::dynamic_pointer_cast<SectionIndexView>(indexView_);
  if (!strip) {
    strip = std::make_shared<SectionIndexView>();
    strip->setBackgroundColor(gfx::Color::clearColor());
    strip->setUserInteractionEnabled(false);
    indexView_ = strip;
  }
  strip->titles = indexTitles_;
  if (sectionIndexColor_) strip->color = *sectionIndexColor_;
  strip->background = sectionIndexBackgroundColor_;
  const gfx::Rect area = bounds();
  // Pinned to the right edge of the bounds, which follow the scroll offset, so the strip keeps its
  // place while rows scroll.
  strip->setFrame({{area.maxX() - SectionIndexView::kWidth, area.minY()}, {SectionIndexView::kWidth, area.size.height}});
  if (strip->superview().get() != this) addSubview(strip);
  // Brought to the front on every call, since cells and section views added since then would
  // otherwise cover it.
  bringSubviewToFront(strip);
  strip->setNeedsDisplay();
}

void TableView::endDisplaying(const IndexPath& indexPath, const std::shared_ptr<TableViewCell>& cell) {
  cell->removeFromSuperview();
  // The cell's back-link is cleared before the delegate hears of it, so a cell out of view no
  // longer points at this table.
  cell->tableView_.reset();
  if (auto d = delegate()) d->tableViewDidEndDisplayingCell(*this, *cell, indexPath);
  enqueue(cell);
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
  // Cells without a reuse identifier are dropped rather than pooled; a cell already in the pool is
  // not added twice, so it cannot be dequeued for two rows.
  if (cell->reuseIdentifier().empty()) return;
  auto& pool = pool_[cell->reuseIdentifier()];
  if (pool.size() >= kMaxPooledCellsPerIdentifier || std::find(pool.begin(), pool.end(), cell) != pool.end()) return;
  pool.push_back(cell);
}

void TableView::removeSectionViews() {
  for (auto& [section, view] : headers_) view->removeFromSuperview();
  for (auto& [section, view] : footers_) view->removeFromSuperview();
  headers_.clear();
  footers_.clear();
}

ViewPtr TableView::makeSectionView(int64_t section, bool header) {
  auto d = delegate();
  // A delegate view comes first; otherwise a non-empty title becomes a label (bold 17 for headers,
  // 14 for footers), and failing both, an empty view fills the section's space.
  ViewPtr view = d ? (header ? d->tableViewViewForHeaderInSection(*this, section)
                             : d->tableViewViewForFooterInSection(*this, section))
                   : nullptr;
  if (view) return view;
  std::optional<std::string> title;
  if (auto ds = dataSource()) {
    title = header ? ds->tableViewTitleForHeaderInSection(*this, section)
                   : ds->tableViewTitleForFooterInSection(*this, section);
  }
  if (title && !title->empty()) {
    auto label = std::make_shared<Label>();
    label->setFont(header ? Font::boldSystemFontOfSize(17) : Font::systemFontOfSize(14));
    label->setText(*title);
    return label;
  }
  return std::make_shared<View>();
}

void TableView::updateVisible() {
  gfx::Rect area = bounds();
  std::vector<IndexPath> wanted;
  std::set<int64_t> wantedHeaders, wantedFooters;
  // A table with no area wants nothing, so every cell and section view is sent away.
  if (area.size.height > 0 && area.size.width > 0) {
    wanted = indexPathsForRowsInRect(area);
    for (int64_t s = 0; s < numberOfSections(); ++s) {
      gfx::Rect header = rectForHeaderInSection(s), footer = rectForFooterInSection(s);
      if (header.size.height > 0 && header.intersects(area)) wantedHeaders.insert(s);
      if (footer.size.height > 0 && footer.intersects(area)) wantedFooters.insert(s);
    }
  }
  std::set<IndexPath> wantedSet(wanted.begin(), wanted.end());

  // Rows that left go first, so their cells can serve the rows that arrive.
  std::vector<std::pair<IndexPath, std::shared_ptr<TableViewCell>>> leaving;
  // Leaving cells are gathered first and ended after the loop, because endDisplaying calls the
  // delegate, which could otherwise change visible_ during the iteration.
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (wantedSet.count(it->first)) {
      ++it;
    } else {
      leaving.emplace_back(it->first, it->second);
      it = visible_.erase(it);
    }
  }
  for (auto& [path, cell] : leaving) endDisplaying(path, cell);
  // A reload asked for while cells left ends this pass early; layoutVisible then runs another
  // round.
  if (reloadRequested_) return;

  auto place = [&](std::map<int64_t, ViewPtr>& views, const std::set<int64_t>& want, bool header) {
    for (auto it = views.begin(); it != views.end();) {
      if (want.count(it->first)) {
        ++it;
      } else {
        it->second->removeFromSuperview();
        it = views.erase(it);
      }
    }
    for (int64_t s : want) {
      // operator[] makes an empty slot for a newly wanted section, filled by makeSectionView;
      // views already present keep their instance and are only re-framed.
      ViewPtr& view = views[s];
      if (!view) {
        view = makeSectionView(s, header);
        addSubview(view);
      }
      view->setFrame(header ? rectForHeaderInSection(s) : rectForFooterInSection(s));
    }
  };
  place(headers_, wantedHeaders, true);
  place(footers_, wantedFooters, false);

  auto self = std::static_pointer_cast<TableView>(shared_from_this());
  for (const IndexPath& path : wanted) {
    if (reloadRequested_) return;
    gfx::Rect rect = rectForRowAtIndexPath(path);
    // Rows already shown keep their cell and are only re-framed, since section tops may have
    // moved.
    if (auto it = visible_.find(path); it != visible_.end()) {
      it->second->setFrame(rect);
      continue;
    }
    auto ds = dataSource();
    std::shared_ptr<TableViewCell> cell = ds ? ds->tableViewCellForRowAtIndexPath(*this, path) : nullptr;
    if (!cell) {
      // The platform stops the application here; an empty row keeps the list usable.
      ns::logf("TableView: the data source gave no cell for %s", describePath(path).c_str());
      cell = std::make_shared<TableViewCell>();
    }
    // If the data source asked for a reload or the row no longer exists, the cell is not installed
    // and this pass stops.
    if (reloadRequested_ || !validRow(path)) return;
    cell->tableView_ = self;
    cell->ensureContentView();
    cell->setFrame(rect);
    // Selection, editing and swipe state are applied to every newly shown cell, because a reused
    // cell may carry another row's state.
    cell->setSelected(selected_.count(path) > 0, false);
    cell->setEditing(editing_, false);
    cell->showingDeleteConfirmation_ = swiped_ == path;
    if (cell->superview().get() != this) {
      // Cells go at the bottom of the subview stack, just above the background view when there is
      // one, so section views and the index strip stay above them.
      insertSubviewAtIndex(cell, backgroundView_ ? 1 : 0);
    }
    visible_[path] = cell;
    if (auto d = delegate()) d->tableViewWillDisplayCell(*this, *cell, path);
  }
}

// --- Cells and reuse

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  auto it = pool_.find(identifier);
  if (it == pool_.end() || it->second.empty()) return nullptr;
  auto cell = it->second.back();
  it->second.pop_back();
  // These flags are cleared before prepareForReuse, so an override sees a reset cell; the pool
  // returns the most recently hidden cell first.
  cell->selected_ = false;
  cell->highlighted_ = false;
  cell->showingDeleteConfirmation_ = false;
  cell->prepareForReuse();
  return cell;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                            const IndexPath& indexPath) {
  // The pool is tried first and the registered factory only when it is empty; a made cell without
  // an identifier takes this one, so it can be pooled later.
  if (auto cell = dequeueReusableCellWithIdentifier(identifier)) return cell;
  auto factory = factories_.find(identifier);
  std::shared_ptr<TableViewCell> cell = factory != factories_.end() ? factory->second() : nullptr;
  if (!cell) {
    ns::logf("TableView: no cell can be made for identifier \"%s\" (%s)", identifier.c_str(),
             describePath(indexPath).c_str());
    // With no factory this gives nullptr, and updateVisible then falls back to a blank cell for
    // the row.
    return nullptr;
  }
  if (cell->reuseIdentifier_.empty()) cell->reuseIdentifier_ = identifier;
  return cell;
}

void TableView::registerCellFactory(const std::string& identifier, CellFactory factory) {
  // An empty factory unregisters the identifier.
  if (factory) {
    factories_[identifier] = std::move(factory);
  } else {
    factories_.erase(identifier);
  }
}

size_t TableView::reusableCellCount(const std::string& identifier) const {
  auto it = pool_.find(identifier);
  return it == pool_.end() ? 0 : it->second.size();
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
  std::vector<std::shared_ptr<TableViewCell>> out;
  for (const auto& [path, cell] : visible_) out.push_back(cell);
  return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> out;
  for (const auto& [path, cell] : visible_) out.push_back(path);
  return out;
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const {
  auto it = visible_.find(indexPath);
  return it == visible_.end() ? nullptr : it->second;
}

// Matches by identity, so a cell that is not on screen gives nullopt even if it once showed a row.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
  for (const auto& [path, shown] : visible_) {
    if (shown.get() == &cell) return path;
  }
  return std::nullopt;
}

ViewPtr TableView::headerViewForSection(int64_t section) const {
  auto it = headers_.find(section);
  return it == headers_.end() ? nullptr : it->second;
}

ViewPtr TableView::footerViewForSection(int64_t section) const {
  auto it = footers_.find(section);
  return it == footers_.end() ? nullptr : it->second;
}

// --- Selection

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  // With several rows selected, the first in the set's order is returned.
  if (selected_.empty()) return std::nullopt;
  return *selected_.begin();
}

void TableView::selectRowAtIndexPath(const IndexPath& indexPath, bool animated, TableViewScrollPosition position) {
  if (!validRow(indexPath)) return;
  if (!allowsMultipleSelection_) {
    // Iterates a copy, because deselecting erases from selected_; unlike a tap, this sends no
    // delegate callbacks.
    for (const auto& other : std::set<IndexPath>(selected_)) {
      if (other != indexPath) deselectRowAtIndexPath(other, animated);
    }
  }
  selected_.insert(indexPath);
  if (auto cell = cellForRowAtIndexPath(indexPath)) cell->setSelected(true, animated);
  if (position != TableViewScrollPosition::None) scrollToRowAtIndexPath(indexPath, position, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
  // A row that is not selected is ignored, and its cell is left alone.
  if (!selected_.erase(indexPath)) return;
  if (auto cell = cellForRowAtIndexPath(indexPath)) cell->setSelected(false, animated);
}

bool TableView::simulateTapOnRow(const IndexPath& indexPath) {
  if (!validRow(indexPath)) return false;
  auto keep = shared_from_this();
  // A tap while a delete button shows only closes it and selects nothing, whichever row was
  // tapped.
  if (swiped_) {
    closeSwipe();
    return false;
  }
  if (!allowsSelection_ || (editing_ && !allowsSelectionDuringEditing_)) return false;
  auto d = delegate();
  // The delegate may redirect the selection to another row or cancel it with nullopt; a redirected
  // path is checked again.
  std::optional<IndexPath> target = d ? d->tableViewWillSelectRowAtIndexPath(*this, indexPath) : indexPath;
  if (!target || !validRow(*target)) return false;
  // With multiple selection, tapping a selected row deselects it and returns false.
  if (allowsMultipleSelection_ && selected_.count(*target)) {
    deselectRowAtIndexPath(*target, false);
    if (d) d->tableViewDidDeselectRowAtIndexPath(*this, *target);
    return false;
  }
  if (!allowsMultipleSelection_) {
    // Each other row's deselection is reported to the delegate before the new row's didSelect.
    for (const auto& other : std::set<IndexPath>(selected_)) {
      if (other == *target) continue;
      deselectRowAtIndexPath(other, false);
      if (d) d->tableViewDidDeselectRowAtIndexPath(*this, other);
    }
  }
  selected_.insert(*target);
  // Only a cell on screen is updated; an off-screen row gets its selected state when its cell is
  // laid out.
  if (auto cell = cellForRowAtIndexPath(*target)) cell->setSelected(true, false);
  if (d) d->tableViewDidSelectRowAtIndexPath(*this, *target);
  return true;
}

// --- Editing

void TableView::setEditing(bool editing, bool animated) {
  if (editing_ == editing) return;
  auto keep = shared_from_this();
  // Any open swipe is closed first, since swipe-to-delete is refused while editing.
  closeSwipe();
  editing_ = editing;
  // Iterates a copy of the map, because a cell's setEditing could change the visible rows.
  for (auto& [path, cell] : std::map(visible_)) cell->setEditing(editing, animated);
}

void TableView::closeSwipe() {
  if (!swiped_) return;
  IndexPath path = *swiped_;
  // Cleared before the delegate is told, so a callback that reads the state or swipes again sees
  // no swipe open.
  swiped_.reset();
  swipeTitle_.clear();
  if (auto cell = cellForRowAtIndexPath(path)) cell->showingDeleteConfirmation_ = false;
  if (auto d = delegate()) d->tableViewDidEndEditingRowAtIndexPath(*this, path);
}

bool TableView::simulateSwipeToDelete(const IndexPath& indexPath) {
  if (!validRow(indexPath) || editing_) return false;
  auto keep = shared_from_this();
  auto ds = dataSource();
  // A swipe is offered only when the data source can commit edits and allows this row; without a
  // delegate the style counts as Delete.
  if (!ds || !ds->respondsToCommitEditingStyle() || !ds->tableViewCanEditRowAtIndexPath(*this, indexPath)) return false;
  auto d = delegate();
  auto style = d ? d->tableViewEditingStyleForRowAtIndexPath(*this, indexPath) : TableViewCellEditingStyle::Delete;
  if (style != TableViewCellEditingStyle::Delete) return false;
  // Swiping the row that is already open succeeds without repeating the callbacks.
  if (swiped_ == indexPath) return true;
  closeSwipe();
  std::optional<std::string> title =
      d ? d->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*this, indexPath) : std::nullopt;
  if (d) d->tableViewWillBeginEditingRowAtIndexPath(*this, indexPath);
  // The delegate's will-begin callback may change the table, so the row is checked again before it
  // is recorded.
  if (!validRow(indexPath)) return false;
  swiped_ = indexPath;
  swipeTitle_ = title.value_or("Delete");
  if (auto cell = cellForRowAtIndexPath(indexPath)) cell->showingDeleteConfirmation_ = true;
  return true;
}

bool TableView::simulateTapOnDeleteConfirmation() {
  if (!swiped_) return false;
  auto keep = shared_from_this();
  IndexPath path = *swiped_;
  // Only forwards the commit; the swipe stays recorded here until closeSwipe, which a reload also
  // calls.
  if (auto ds = dataSource()) ds->tableViewCommitEditingStyle(*this, TableViewCellEditingStyle::Delete, path);
  return true;
}

// --- Section index

std::optional<int64_t> TableView::simulateTapOnSectionIndex(size_t index) {
  if (index >= indexTitles_.size()) return std::nullopt;
  auto keep = shared_from_this();
  auto ds = dataSource();
  if (!ds) return std::nullopt;
  std::string title = indexTitles_[index];
  // The data source maps the title to a section; an out-of-range answer is still returned but
  // scrolls nothing.
  int64_t section = ds->tableViewSectionForSectionIndexTitle(*this, title, static_cast<int64_t>(index));
  if (section >= 0 && section < numberOfSections()) {
    // Scrolls so the section's header is at the top, clamped to the scrollable range.
    double y = std::clamp(rectForSection(section).minY(), minimumContentOffset().y, maximumContentOffset().y);
    setContentOffset({contentOffset().x, y});
  }
  return section;
}

}  // namespace ui
