// ui::TableView: a scrolling list of rows in sections (plain or grouped), filled by a data
// source and steered by a delegate as the platform does.
//
// What it asks, and when: reloadData (and the first layout) asks the data source for the
// sections, the rows of each and the titles, and the delegate for every row's height; cells
// are asked only for the rows inside the visible part of the table (the bounds), as they come
// into view, and rows leaving it are announced (did end displaying) and their cells go to the
// reuse pool of their identifier. Every change of the content offset updates the visible rows at
// once, so a simulated drag displays each row it passes. Row and section updates (insert, delete,
// reload, alone or between beginUpdates and endUpdates) are checked against the data source's new
// counts, keep the cells of the rows that stay, and are recorded with their animation in
// updateHistory().
//
// Ownership: held by shared_ptr; data source and delegate are held weakly; the table owns its
// visible cells, header and footer views and the reuse pool. Threads: main thread only.
// Failure: where the platform raises on an inconsistent update or a data source that gives no
// cell, the table logs the fault and carries on sound (it reloads everything, or shows an empty
// cell); index paths out of range are ignored or answered with nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view_cell.h"

namespace ui {

class TableView;

// The platform's "not found" index.
inline constexpr int64_t NSNotFound = std::numeric_limits<int64_t>::max();
// The magnifying-glass entry of a section index.
inline constexpr const char* UITableViewIndexSearch = "{search}";

struct IndexPath {
  int64_t section = 0;
  int64_t row = 0;

  static IndexPath indexPathForRow(int64_t row, int64_t section) { return {section, row}; }
  friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

enum class TableViewStyle { Plain = 0, Grouped = 1 };
enum class TableViewRowAnimation { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6, Automatic = 100 };
enum class TableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1, SingleLineEtched = 2 };

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int64_t numberOfSectionsInTableView(TableView& /*tableView*/) { return 1; }
  virtual int64_t tableViewNumberOfRowsInSection(TableView& tableView, int64_t section) = 0;
  virtual std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
  virtual std::optional<std::string> tableViewTitleForHeaderInSection(TableView& /*tableView*/, int64_t /*section*/) {
    return std::nullopt;
  }
  virtual std::optional<std::string> tableViewTitleForFooterInSection(TableView& /*tableView*/, int64_t /*section*/) {
    return std::nullopt;
  }
  // The section index down the side; empty for none.
  virtual std::vector<std::string> sectionIndexTitlesForTableView(TableView& /*tableView*/) { return {}; }
  // The section a tap on index title (at index) goes to; NSNotFound (or any section that does
  // not exist) scrolls nowhere.
  virtual int64_t tableViewSectionForSectionIndexTitle(TableView& /*tableView*/, const std::string& /*title*/,
                                                       int64_t index) {
    return index;
  }
  virtual bool tableViewCanEditRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) { return true; }
  // Swiping a row to delete is offered only when the data source answers true here (it
  // implements commitEditingStyle).
  virtual bool respondsToCommitEditingStyle() const { return false; }
  virtual void tableViewCommitEditingStyle(TableView& /*tableView*/, TableViewCellEditingStyle /*style*/,
                                           const IndexPath& /*indexPath*/) {}
};

// Every method is optional. The optional answers: none means "not implemented", and the table
// uses its own default (rowHeight, sectionHeaderHeight, the title views, "Delete").
class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual std::optional<double> tableViewHeightForRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
    return std::nullopt;
  }
  virtual std::optional<double> tableViewHeightForHeaderInSection(TableView& /*tableView*/, int64_t /*section*/) {
    return std::nullopt;
  }
  virtual std::optional<double> tableViewHeightForFooterInSection(TableView& /*tableView*/, int64_t /*section*/) {
    return std::nullopt;
  }
  virtual ViewPtr tableViewViewForHeaderInSection(TableView& /*tableView*/, int64_t /*section*/) { return nullptr; }
  virtual ViewPtr tableViewViewForFooterInSection(TableView& /*tableView*/, int64_t /*section*/) { return nullptr; }
  virtual void tableViewWillDisplayCell(TableView& /*tableView*/, TableViewCell& /*cell*/, const IndexPath& /*indexPath*/) {}
  virtual void tableViewDidEndDisplayingCell(TableView& /*tableView*/, TableViewCell& /*cell*/,
                                             const IndexPath& /*indexPath*/) {}
  // The row to select instead, or none to select nothing.
  virtual std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& indexPath) {
    return indexPath;
  }
  virtual void tableViewDidSelectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
  virtual void tableViewDidDeselectRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
  virtual TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(TableView& /*tableView*/,
                                                                           const IndexPath& /*indexPath*/) {
    return TableViewCellEditingStyle::Delete;
  }
  virtual std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
      TableView& /*tableView*/, const IndexPath& /*indexPath*/) {
    return std::nullopt;
  }
  virtual void tableViewWillBeginEditingRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
  virtual void tableViewDidEndEditingRowAtIndexPath(TableView& /*tableView*/, const IndexPath& /*indexPath*/) {}
};

class TableView : public ScrollView {
  NS_DECLARE_CLASS(TableView)
 public:
  using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;

  // One recorded update, as the caller asked for it.
  struct Update {
    enum class Kind { InsertRows, DeleteRows, ReloadRows, InsertSections, DeleteSections, ReloadSections };
    Kind kind;
    std::vector<IndexPath> indexPaths;  // the row updates
    std::vector<int64_t> sections;      // the section updates
    TableViewRowAnimation animation;
  };

  explicit TableView(const gfx::Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain);
  ~TableView() override;

  TableViewStyle style() const { return style_; }
  std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(const std::shared_ptr<TableViewDataSource>& dataSource);
  std::shared_ptr<TableViewDelegate> delegate() const { return tableDelegate_.lock(); }
  // Also the scroll view's delegate.
  void setDelegate(const std::shared_ptr<TableViewDelegate>& delegate);

  // --- Geometry of rows
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double h);
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double h);
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double h);
  ViewPtr tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(ViewPtr view);
  ViewPtr tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(ViewPtr view);
  ViewPtr backgroundView() const { return backgroundView_; }
  void setBackgroundView(ViewPtr view);

  // --- Separators and the section index (kept for the screens that set them)
  TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewCellSeparatorStyle s) { separatorStyle_ = s; }
  std::optional<gfx::Color> separatorColor() const { return separatorColor_; }
  void setSeparatorColor(std::optional<gfx::Color> c) { separatorColor_ = std::move(c); }
  // 15 points on the left by default.
  gfx::EdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(gfx::EdgeInsets insets) { separatorInset_ = insets; }
  // The inset the separator under a row is drawn with: its cell's own, else the table's.
  std::optional<gfx::EdgeInsets> separatorInsetForRowAtIndexPath(const IndexPath& indexPath) const;
  std::optional<gfx::Color> sectionIndexBackgroundColor() const { return sectionIndexBackgroundColor_; }
  void setSectionIndexBackgroundColor(std::optional<gfx::Color> c) { sectionIndexBackgroundColor_ = std::move(c); }
  std::optional<gfx::Color> sectionIndexColor() const { return sectionIndexColor_; }
  void setSectionIndexColor(std::optional<gfx::Color> c) { sectionIndexColor_ = std::move(c); }

  // --- Data
  // Forgets the visible rows (each announced as ended), the selection and the swipe, asks the
  // data source and the delegate again and shows the rows now visible.
  void reloadData();
  // As the table last heard them from the data source.
  int64_t numberOfSections() const { return static_cast<int64_t>(sections_.size()); }
  int64_t numberOfRowsInSection(int64_t section) const;
  std::vector<std::string> sectionIndexTitles() const { return indexTitles_; }
  // The strip that shows the index titles (nullptr while there are none).
  ViewPtr sectionIndexView() const { return indexView_; }

  // --- Cells and reuse
  // A cell from the pool of identifier (after prepareForReuse), or nullptr when the pool is empty.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  // As above, but makes a cell with the factory registered for identifier when the pool is
  // empty; nullptr (and a log line) when none is registered.
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                   const IndexPath& indexPath);
  // The stand-in of registering a nib or class: factory makes the cells of identifier (their
  // reuse identifier is set to it). A null factory removes the registration.
  void registerCellFactory(const std::string& identifier, CellFactory factory);
  // Cells waiting in the pool of identifier.
  size_t reusableCellCount(const std::string& identifier) const;

  // The visible cells, top to bottom, and their rows.
  std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  // The cell showing indexPath, or nullptr when that row is not visible.
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath) const;
  std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
  // Visible header or footer view of section, or nullptr.
  ViewPtr headerViewForSection(int64_t section) const;
  ViewPtr footerViewForSection(int64_t section) const;

  // --- Geometry (content coordinates); a null rectangle for what does not exist.
  gfx::Rect rectForSection(int64_t section) const;
  gfx::Rect rectForHeaderInSection(int64_t section) const;
  gfx::Rect rectForFooterInSection(int64_t section) const;
  gfx::Rect rectForRowAtIndexPath(const IndexPath& indexPath) const;
  std::optional<IndexPath> indexPathForRowAtPoint(gfx::Point point) const;
  std::vector<IndexPath> indexPathsForRowsInRect(const gfx::Rect& rect) const;
  void scrollToRowAtIndexPath(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

  // --- Updates (row index paths: deletions and reloads in the old numbering, insertions in the
  // new; the same for sections).
  void beginUpdates();
  void endUpdates();
  void insertRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  void deleteRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  void reloadRowsAtIndexPaths(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  void insertSections(const std::vector<int64_t>& sections, TableViewRowAnimation animation);
  void deleteSections(const std::vector<int64_t>& sections, TableViewRowAnimation animation);
  void reloadSections(const std::vector<int64_t>& sections, TableViewRowAnimation animation);
  const std::vector<Update>& updateHistory() const { return history_; }
  void clearUpdateHistory() { history_.clear(); }

  // --- Selection
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool a) { allowsSelection_ = a; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool a) { allowsMultipleSelection_ = a; }
  bool allowsSelectionDuringEditing() const { return allowsSelectionDuringEditing_; }
  void setAllowsSelectionDuringEditing(bool a) { allowsSelectionDuringEditing_ = a; }
  std::optional<IndexPath> indexPathForSelectedRow() const;
  std::vector<IndexPath> indexPathsForSelectedRows() const { return {selected_.begin(), selected_.end()}; }
  // By code: no delegate calls, as on the platform.
  void selectRowAtIndexPath(const IndexPath& indexPath, bool animated, TableViewScrollPosition position);
  void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);

  // --- Editing
  bool isEditing() const { return editing_; }
  void setEditing(bool editing) { setEditing(editing, false); }
  void setEditing(bool editing, bool animated);
  // The row whose delete confirmation shows after a swipe, if any, and its button's title.
  std::optional<IndexPath> deleteConfirmationIndexPath() const { return swiped_; }
  const std::string& deleteConfirmationTitle() const { return swipeTitle_; }

  // --- Driving it (tests and the cells' touches)
  // A tap on the row: closes an open delete confirmation (and does nothing else), or selects the
  // row through the delegate (will select, deselection of the previous row, did select). Whether
  // a row was selected.
  bool simulateTapOnRow(const IndexPath& indexPath);
  // A swipe across the row: shows its delete confirmation when the data source takes deletions,
  // the row may be edited and its editing style is delete. Whether it shows.
  bool simulateSwipeToDelete(const IndexPath& indexPath);
  // The confirmation button: the data source commits the deletion. The confirmation stays until
  // the row is deleted or reloaded, the data reloaded, or the row tapped. False when none shows.
  bool simulateTapOnDeleteConfirmation();
  // A tap on the index title at index: the data source's section for it, after scrolling that
  // section to the top when it exists; none when index is outside the index.
  std::optional<int64_t> simulateTapOnSectionIndex(size_t index);

  void layoutSubviews() override;

 protected:
  void contentOffsetDidChange() override;

 private:
  struct Section {
    double top = 0;
    double headerHeight = 0;
    double footerHeight = 0;
    std::vector<double> rowTops;  // relative to the section's first row
    std::vector<double> rowHeights;
    double rowsHeight = 0;
  };
  struct Batch {
    std::set<int64_t> deletedSections, insertedSections, reloadedSections;
    std::set<IndexPath> deletedRows, insertedRows, reloadedRows;
    bool empty() const;
  };

  // Sets one of the default heights (ignored when not a finite, non-negative number).
  void setLayoutHeight(double& field, double h);
  void loadModel();
  void computeLayout();
  void layoutVisible();
  void updateVisible();
  void endDisplaying(const IndexPath& indexPath, const std::shared_ptr<TableViewCell>& cell);
  void enqueue(const std::shared_ptr<TableViewCell>& cell);
  void removeSectionViews();
  ViewPtr makeSectionView(int64_t section, bool header);
  void record(Update update);
  void applyBatch(Batch batch);
  bool validRow(const IndexPath& indexPath) const;
  void closeSwipe();
  void placeTableViews();
  // The section index along the right edge of the visible part, over the rows.
  void placeSectionIndex();

  TableViewStyle style_;
  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> tableDelegate_;
  double rowHeight_ = 44;
  double sectionHeaderHeight_;
  double sectionFooterHeight_;
  ViewPtr tableHeaderView_;
  ViewPtr tableFooterView_;
  ViewPtr backgroundView_;
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  std::optional<gfx::Color> separatorColor_;
  gfx::EdgeInsets separatorInset_{0, 15, 0, 0};
  std::optional<gfx::Color> sectionIndexBackgroundColor_;
  std::optional<gfx::Color> sectionIndexColor_;

  bool loaded_ = false;
  std::vector<Section> sections_;
  std::vector<std::string> indexTitles_;
  ViewPtr indexView_;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::map<int64_t, ViewPtr> headers_;
  std::map<int64_t, ViewPtr> footers_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> pool_;
  std::map<std::string, CellFactory> factories_;

  std::set<IndexPath> selected_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  bool allowsSelectionDuringEditing_ = false;
  bool editing_ = false;
  std::optional<IndexPath> swiped_;
  std::string swipeTitle_;

  int updateDepth_ = 0;
  Batch pending_;
  std::vector<Update> history_;
  bool inLayout_ = false;
  bool reloadRequested_ = false;
};

}  // namespace ui
