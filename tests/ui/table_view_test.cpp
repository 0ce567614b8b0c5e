/*
 * Tests a table view's cell management and editing: it asks only for visible rows and reuses their
 * cells, displays every row a flick passes, survives a reload from inside cellForRow, applies
 * batched row and section updates, falls back to a reload on updates the data source contradicts,
 * and handles section-index taps, heights, headers, separator insets, selection, swipe to delete
 * and cell factories. Rows is the data source and delegate over a vector of string sections; it
 * records every path asked, displayed, ended and committed plus selection events, and its onCell,
 * onDisplay and onCommit hooks let a test act from inside a callback. expectConsistent is the
 * shared check after changes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/log.h"
#include "platform/ui/responder.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Point;
using gfx::Rect;
using ui::IndexPath;
using ui::TableView;
using ui::TableViewCell;

// For example numbered("r", 3) gives r0, r1, r2.
std::vector<std::string> numbered(const std::string& prefix, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// A list of texts in sections, as a screen would keep its rows; it also records what the table
// asked and told.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  int64_t numberOfSectionsInTableView(TableView&) override { return static_cast<int64_t>(sections.size()); }
  int64_t tableViewNumberOfRowsInSection(TableView&, int64_t s) override {
    // A section past the end answers 0 rows rather than indexing out of range.
    return s < static_cast<int64_t>(sections.size()) ? static_cast<int64_t>(sections[static_cast<size_t>(s)].size()) : 0;
  }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& p) override {
    // Logged before the hook and before giveNoCell, so asked holds every request, even ones
    // answered with no cell.
    asked.push_back(p);
    if (onCell) onCell(table, p);
    if (giveNoCell) return nullptr;
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
      cell = std::make_shared<TableViewCell>(ui::TableViewCellStyle::Default, "Cell");
      // made counts only newly built cells, so it measures how often the table had nothing to
      // reuse.
      ++made;
    }
    cell->textLabel()->setText(text(p));
    return cell;
  }
  std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int64_t s) override {
    if (s < static_cast<int64_t>(headerTitles.size())) return headerTitles[static_cast<size_t>(s)];
    return std::nullopt;
  }
  std::vector<std::string> sectionIndexTitlesForTableView(TableView&) override { return indexTitles; }
  int64_t tableViewSectionForSectionIndexTitle(TableView& table, const std::string& title, int64_t index) override {
    // The contact pickers' rule: the search symbol shows the search bar and names no section.
    if (title == ui::UITableViewIndexSearch) {
      table.setContentOffset({0, -64});
      return ui::NSNotFound;
    }
    // Index titles begin with the search symbol, so title index 1 ("A") maps to section 0.
    return index - 1;
  }
  // False makes swipe to delete refuse, as the swipe test checks first.
  bool respondsToCommitEditingStyle() const override { return commits; }
  void tableViewCommitEditingStyle(TableView& table, ui::TableViewCellEditingStyle, const IndexPath& p) override {
    committed.push_back(p);
    if (onCommit) onCommit(table, p);
  }

  std::optional<double> tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& p) override {
    // Rows with no entry fall back to the table's own height, 44 in these tests.
    if (auto it = heights.find(p); it != heights.end()) return it->second;
    return std::nullopt;
  }
  void tableViewWillDisplayCell(TableView& table, TableViewCell& cell, const IndexPath& p) override {
    displayed.push_back(p);
    if (!giveNoCell) {
      // Catches a reused cell displayed before it was filled for its new row.
      EXPECT_EQ(text(p), cell.textLabel()->text()) << "displayed with another row's content";
    }
    if (onDisplay) onDisplay(table, p);
  }
  void tableViewDidEndDisplayingCell(TableView&, TableViewCell& cell, const IndexPath& p) override {
    ended.push_back(p);
    endedTexts.push_back(cell.textLabel()->text());
  }
  std::optional<IndexPath> tableViewWillSelectRowAtIndexPath(TableView&, const IndexPath& p) override {
    events.push_back("willSelect " + text(p));
    if (refuseSelection) return std::nullopt;
    return p;
  }
  void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& p) override { events.push_back("select " + text(p)); }
  void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath& p) override {
    events.push_back("deselect " + text(p));
  }
  std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(TableView&,
                                                                                        const IndexPath& p) override {
    // rfind at position 0 is a prefix test: rows whose text starts with "me" get the first title,
    // all others the second.
    return text(p).rfind("me", 0) == 0 ? "删除" : "举报";
  }
  void tableViewDidEndEditingRowAtIndexPath(TableView&, const IndexPath& p) override {
    events.push_back("endEditing " + std::to_string(p.row));
  }

  std::string text(const IndexPath& p) const {
    // Out-of-range paths read "?", so a comparison against a stale path fails instead of indexing
    // out of bounds.
    if (p.section < 0 || p.section >= static_cast<int64_t>(sections.size())) return "?";
    const auto& rows = sections[static_cast<size_t>(p.section)];
    return p.row >= 0 && p.row < static_cast<int64_t>(rows.size()) ? rows[static_cast<size_t>(p.row)] : "?";
  }

  std::vector<std::vector<std::string>> sections;
  std::vector<std::string> headerTitles;
  std::vector<std::string> indexTitles;
  // std::map needs IndexPath to be ordered.
  std::map<IndexPath, double> heights;
  bool commits = false;
  bool giveNoCell = false;
  bool refuseSelection = false;
  std::function<void(TableView&, const IndexPath&)> onCell;
  std::function<void(TableView&, const IndexPath&)> onDisplay;
  std::function<void(TableView&, const IndexPath&)> onCommit;

  int made = 0;
  std::vector<IndexPath> asked, displayed, ended, committed;
  std::vector<std::string> endedTexts, events;
};

class TableViewTest : public qmtest::MainLoopTest {
 protected:
  // Every test starts with one section of 100 rows, r0 to r99, unless it replaces it before
  // makeTable.
  TableViewTest() { rows->sections = {numbered("r", 100)}; }
  ~TableViewTest() override { ui::Responder::resetForTesting(); }

  // A 320 x 480 table on rows, laid out.
  std::shared_ptr<TableView> makeTable(ui::TableViewStyle style = ui::TableViewStyle::Plain) {
    auto t = std::make_shared<TableView>(Rect(0, 0, 320, 480), style);
    t->setDataSource(rows);
    t->setDelegate(rows);
    // Laying out before returning means tests see the first screen of rows already asked for.
    t->layoutIfNeeded();
    return t;
  }

  // Every visible cell shows its own row, and the table agrees with the data source.
  void expectConsistent(const TableView& t) {
    ASSERT_EQ(static_cast<int64_t>(rows->sections.size()), t.numberOfSections());
    for (size_t s = 0; s < rows->sections.size(); ++s) {
      EXPECT_EQ(static_cast<int64_t>(rows->sections[s].size()), t.numberOfRowsInSection(static_cast<int64_t>(s)));
    }
    // Each visible cell must show its own row text, sit at the rect the table computes for that
    // row and be a direct subview of the table.
    for (const auto& p : t.indexPathsForVisibleRows()) {
      auto cell = t.cellForRowAtIndexPath(p);
      ASSERT_TRUE(cell);
      EXPECT_EQ(rows->text(p), cell->textLabel()->text()) << "row " << p.row;
      EXPECT_EQ(t.rectForRowAtIndexPath(p), cell->frame());
      EXPECT_EQ(cell->superview().get(), &t);
    }
  }

  std::shared_ptr<Rows> rows = std::make_shared<Rows>();
};

TEST_F(TableViewTest, AsksOnlyForVisibleRowsAndReusesTheirCells) {
  auto table = makeTable();
  // 480 points of 44-point rows: rows 0 to 10 show (the last one in part).
  std::vector<IndexPath> first;
  for (int64_t r = 0; r <= 10; ++r) first.push_back({0, r});
  EXPECT_EQ(first, rows->asked);
  EXPECT_EQ(first, table->indexPathsForVisibleRows());
  // 100 rows of 44 points make 4400 of content height.
  EXPECT_EQ((gfx::Size{320, 4400}), table->contentSize());

  // Dragging 880 puts row 20 (20 x 44) at the top; 880 + 480 = 1360 reaches into row 30, which
  // spans 1320 to 1364.
  table->simulateDrag({0, 44 * 20});
  EXPECT_EQ((std::vector<IndexPath>{{0, 20}, {0, 30}}),
            (std::vector<IndexPath>{table->indexPathsForVisibleRows().front(), table->indexPathsForVisibleRows().back()}));
  // Reuse keeps new cells to at most 13 even though 31 rows were shown.
  EXPECT_LE(rows->made, 13) << "rows that scroll away give their cells to the rows that arrive";
  // Rows 0 to 30 make 31 requests, one per row.
  EXPECT_EQ(31u, rows->asked.size()) << "each row asked once as it came into view";
  expectConsistent(*table);
  // Every display is either ended or still visible, so no displayed cell goes unaccounted for.
  EXPECT_EQ(rows->ended.size() + table->visibleCells().size(), rows->displayed.size());
}

TEST_F(TableViewTest, ScrollingToTheEndDisplaysEveryRowUpToTheLast) {
  auto table = makeTable();
  // The flick stops at 4400 - 480 = 3920, the last row's bottom meeting the view's.
  table->simulateDrag({0, 2000}, {0, 8000});
  EXPECT_EQ((Point{0, 4400 - 480}), table->contentOffset());
  ASSERT_FALSE(rows->displayed.empty());
  EXPECT_EQ((IndexPath{0, 99}), rows->displayed.back());
  std::set<int64_t> shown;
  for (const auto& p : rows->displayed) shown.insert(p.row);
  // Collecting rows in a set checks that none of 0 to 99 was skipped between frames.
  EXPECT_EQ(100u, shown.size()) << "a flick displays every row it passes";
  EXPECT_EQ((IndexPath{0, 0}), rows->ended.front());
}

TEST_F(TableViewTest, LoadingMoreFromInsideCellForRowStaysConsistent) {
  rows->sections = {numbered("r", 20)};
  // The feeds' rule: asking for the third row from the end loads the next page (here at once).
  rows->onCell = [&](TableView& table, const IndexPath& p) {
    auto& list = rows->sections[0];
    // Asking for row 17 of 20 appends p20-0 to p20-19 and reloads; row 37 of 40 does it again; at
    // 60 the size check stops it.
    if (p.row == static_cast<int64_t>(list.size()) - 3 && list.size() < 60) {
      auto more = numbered("p" + std::to_string(list.size()) + "-", 20);
      list.insert(list.end(), more.begin(), more.end());
      // This reload runs while the table is still inside its own cellForRow request.
      table.reloadData();
    }
  };
  auto table = makeTable();
  table->simulateDrag({0, 4000}, {0, 9000});
  EXPECT_EQ(60, table->numberOfRowsInSection(0));
  EXPECT_EQ((IndexPath{0, 59}), table->indexPathsForVisibleRows().back());
  expectConsistent(*table);
}

TEST_F(TableViewTest, DeletingARowWithItsAnimationKeepsTheOtherCells) {
  auto table = makeTable();
  // Rows 0 to 10 are visible, so both cells exist before the delete.
  auto thirdRowCell = table->cellForRowAtIndexPath({0, 3});
  auto deletedCell = table->cellForRowAtIndexPath({0, 2});
  rows->asked.clear();
  rows->ended.clear();

  // The data source changes first so the counts agree when the table rechecks them.
  rows->sections[0].erase(rows->sections[0].begin() + 2);
  table->deleteRowsAtIndexPaths({{0, 2}}, ui::TableViewRowAnimation::Right);

  ASSERT_EQ(1u, table->updateHistory().size());
  EXPECT_EQ(TableView::Update::Kind::DeleteRows, table->updateHistory()[0].kind);
  EXPECT_EQ(ui::TableViewRowAnimation::Right, table->updateHistory()[0].animation);
  EXPECT_EQ((std::vector<IndexPath>{{0, 2}}), table->updateHistory()[0].indexPaths);
  EXPECT_EQ(99, table->numberOfRowsInSection(0));
  // Only the deleted row ends display; the other rows keep their cells.
  EXPECT_EQ((std::vector<IndexPath>{{0, 2}}), rows->ended);
  // After the shift old r11 becomes row 10 and slides into view, and the freed cell serves it.
  EXPECT_EQ(deletedCell, table->cellForRowAtIndexPath({0, 10})) << "its cell serves the row that came into view";
  EXPECT_EQ(thirdRowCell, table->cellForRowAtIndexPath({0, 2})) << "the row below moved up with its cell";
  EXPECT_EQ((std::vector<IndexPath>{{0, 10}}), rows->asked) << "only the row that came into view was asked";
  expectConsistent(*table);
}

TEST_F(TableViewTest, UpdatesMoveSelectionAndMixInsertDeleteReload) {
  auto table = makeTable();
  table->selectRowAtIndexPath({0, 5}, false, ui::TableViewScrollPosition::None);
  rows->asked.clear();

  // 100 rows, minus 1 deleted, plus 2 inserted gives 101. Old r5 moves to 5 - 1 + 2 = 6 and old r4
  // to 5, which is why its new text sits at index 5 while the reload names the pre-update row 4.
  rows->sections[0].erase(rows->sections[0].begin());                  // old row 0 goes
  rows->sections[0].insert(rows->sections[0].begin() + 1, {"n1", "n2"});  // new rows 1 and 2
  rows->sections[0][5] = "r4 again";                                     // old row 4, now row 5
  table->beginUpdates();
  table->deleteRowsAtIndexPaths({{0, 0}}, ui::TableViewRowAnimation::Fade);
  table->insertRowsAtIndexPaths({{0, 1}, {0, 2}}, ui::TableViewRowAnimation::Top);
  table->reloadRowsAtIndexPaths({{0, 4}}, ui::TableViewRowAnimation::Fade);
  EXPECT_EQ(100, table->numberOfRowsInSection(0)) << "nothing happens before endUpdates";
  table->endUpdates();

  EXPECT_EQ(3u, table->updateHistory().size());
  EXPECT_EQ(101, table->numberOfRowsInSection(0));
  // Only the two inserted rows and the reloaded one are asked for.
  EXPECT_EQ((std::vector<IndexPath>{{0, 1}, {0, 2}, {0, 5}}), rows->asked);
  EXPECT_EQ((IndexPath{0, 6}), table->indexPathForSelectedRow()) << "the selection moves with its row";
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 6})->isSelected());
  expectConsistent(*table);
}

TEST_F(TableViewTest, AnUpdateThatDoesNotMatchTheDataSourceReloadsInsteadOfCrashing) {
  struct Case {
    const char* name;
    std::function<void(Rows&)> change;
    std::function<void(TableView&)> update;
  };
  // Each case changes the data source or leaves it, then sends an update that contradicts it.
  const Case cases[] = {
      {"delete without removing the row", [](Rows&) {},
       [](TableView& t) { t.deleteRowsAtIndexPaths({{0, 1}}, ui::TableViewRowAnimation::Fade); }},
      {"insert past the end", [](Rows& r) { r.sections[0].push_back("x"); },
       [](TableView& t) { t.insertRowsAtIndexPaths({{0, 500}}, ui::TableViewRowAnimation::Fade); }},
      {"delete a section that does not exist", [](Rows&) {},
       [](TableView& t) { t.deleteSections({7}, ui::TableViewRowAnimation::Fade); }},
      {"reload a negative row", [](Rows&) {},
       [](TableView& t) { t.reloadRowsAtIndexPaths({{0, -1}}, ui::TableViewRowAnimation::Fade); }},
      {"rows removed but a section inserted", [](Rows& r) { r.sections[0].resize(50); },
       [](TableView& t) { t.insertSections({0}, ui::TableViewRowAnimation::Fade); }},
  };
  for (const auto& c : cases) {
    // A fresh data source and table per case, so one case's fallback cannot mask the next.
    rows->sections = {numbered("r", 100)};
    auto table = makeTable();
    // LogCapture collects log output while it lives, so the check sees only this case's messages.
    ns::LogCapture log;
    c.change(*rows);
    c.update(*table);
    EXPECT_TRUE(log.contains("invalid update")) << c.name;
    expectConsistent(*table);
  }
}

TEST_F(TableViewTest, SectionUpdatesRenumberTheSectionsThatStay) {
  rows->sections = {numbered("a", 3), numbered("b", 3), numbered("c", 3)};
  auto table = makeTable();
  auto cCell = table->cellForRowAtIndexPath({2, 0});
  // The data becomes b, c, d: a removed in front and a two-row d appended.
  rows->sections.erase(rows->sections.begin());
  rows->sections.insert(rows->sections.end(), numbered("d", 2));
  table->beginUpdates();
  table->deleteSections({0}, ui::TableViewRowAnimation::Left);
  table->insertSections({2}, ui::TableViewRowAnimation::Bottom);
  table->endUpdates();
  // Section c renumbers from 2 to 1 and keeps its cell.
  EXPECT_EQ(cCell, table->cellForRowAtIndexPath({1, 0}));
  expectConsistent(*table);
}

TEST_F(TableViewTest, SectionIndexTapMapsTitleToSection) {
  rows->sections = {numbered("a", 10), numbered("b", 10), numbered("c", 10), numbered("#", 10)};
  rows->headerTitles = {"A", "B", "C", "#"};
  rows->indexTitles = {ui::UITableViewIndexSearch, "A", "B", "C", "#"};
  auto table = makeTable();
  EXPECT_EQ(rows->indexTitles, table->sectionIndexTitles());

  struct Case {
    size_t index;
    std::optional<int64_t> section;
    double offsetY;
  };
  // A plain section with a title has a 22 header and ten 44 rows: 462 points.
  const double sectionHeight = 22 + 10 * 44;
  // "B" at 462 and "C" at 924 are section tops; "#" would start at 1386, but the content is 4 x
  // 462 = 1848, so it stops at 1848 - 480 = 1368. The unknown index leaves the -64 from the search
  // case before it.
  const Case cases[] = {
      {2, 1, sectionHeight},         // "B"
      {3, 2, 2 * sectionHeight},     // "C"
      {4, 3, 4 * sectionHeight - 480},  // "#": the end of the list is as far as it goes
      {0, ui::NSNotFound, -64},      // the search symbol shows the search bar, no section
      {9, std::nullopt, -64},        // no such title: nothing moves
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.section, table->simulateTapOnSectionIndex(c.index)) << "index " << c.index;
    EXPECT_EQ(c.offsetY, table->contentOffset().y) << "index " << c.index;
  }
  // At offset -64 section 0's header is on screen, while section 3's at 1386 lies past the visible
  // bottom at 416.
  ASSERT_TRUE(table->headerViewForSection(0));
  EXPECT_EQ("A", table->headerViewForSection(0)->outlineText());
  EXPECT_EQ(nullptr, table->headerViewForSection(3)) << "out of view";
}

TEST_F(TableViewTest, HeightsAndHeadersFollowStyleAndDelegate) {
  struct Case {
    ui::TableViewStyle style;
    std::vector<std::string> titles;
    double expectedHeader;
  };
  const Case cases[] = {
      {ui::TableViewStyle::Plain, {}, 0},       // plain: no title, no header
      {ui::TableViewStyle::Plain, {"A"}, 22},   // plain with a title
      {ui::TableViewStyle::Grouped, {}, 10},    // grouped always has one
  };
  for (const auto& c : cases) {
    rows->sections = {numbered("r", 2)};
    rows->headerTitles = c.titles;
    // Row 1 is 370 tall, so with header height h it spans h + 44 to h + 414 and point h + 100
    // falls in it; y 2000 lies past all content.
    rows->heights = {{{0, 1}, 370}};
    auto table = makeTable(c.style);
    EXPECT_EQ(c.expectedHeader, table->rectForHeaderInSection(0).height());
    EXPECT_EQ((Rect(0, c.expectedHeader + 44, 320, 370)), table->rectForRowAtIndexPath({0, 1}));
    EXPECT_EQ((IndexPath{0, 1}), table->indexPathForRowAtPoint({10, c.expectedHeader + 100}));
    EXPECT_EQ(std::nullopt, table->indexPathForRowAtPoint({10, 2000}));
  }

  auto header = std::make_shared<ui::View>(Rect(0, 0, 100, 44));
  auto table = makeTable();
  table->setTableHeaderView(header);
  // The table header is stretched to the table's 320 width and pushes row 0 down by its 44 height.
  EXPECT_EQ((Rect(0, 0, 320, 44)), header->frame()) << "the header spans the table";
  EXPECT_EQ(44, table->rectForRowAtIndexPath({0, 0}).minY());
  expectConsistent(*table);
}

TEST_F(TableViewTest, SeparatorInsetIsTheCellsOwnElseTheTables) {
  rows->sections = {numbered("r", 3)};
  auto table = makeTable();
  // Row 2's own zero inset wins over the table's; row 3 does not exist, so it has none.
  table->cellForRowAtIndexPath({0, 2})->setSeparatorInset(gfx::EdgeInsets{0, 0, 0, 0});
  // The table's default left inset is 15 here.
  EXPECT_EQ((gfx::EdgeInsets{0, 15, 0, 0}), table->separatorInsetForRowAtIndexPath({0, 0}));
  EXPECT_EQ((gfx::EdgeInsets{0, 0, 0, 0}), table->separatorInsetForRowAtIndexPath({0, 2}));
  EXPECT_EQ(std::nullopt, table->separatorInsetForRowAtIndexPath({0, 3}));
}

TEST_F(TableViewTest, TappingRowsSelectsThroughTheDelegate) {
  auto table = makeTable();
  EXPECT_TRUE(table->simulateTapOnRow({0, 1}));
  EXPECT_TRUE(table->simulateTapOnRow({0, 2}));
  // Selecting r2 deselects r1 after asking willSelect and before announcing select.
  EXPECT_EQ((std::vector<std::string>{"willSelect r1", "select r1", "willSelect r2", "deselect r1", "select r2"}),
            rows->events);
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());
  table->deselectRowAtIndexPath({0, 2}, true);
  EXPECT_EQ(std::nullopt, table->indexPathForSelectedRow());

  rows->events.clear();
  rows->refuseSelection = true;
  // Refusing in willSelect stops the selection and makes the tap report false.
  EXPECT_FALSE(table->simulateTapOnRow({0, 3}));
  EXPECT_EQ((std::vector<std::string>{"willSelect r3"}), rows->events);
  EXPECT_FALSE(table->simulateTapOnRow({0, 300})) << "no such row";

  // A finger on a cell in a window goes the same way.
  rows->refuseSelection = false;
  rows->events.clear();
  auto window = std::make_shared<ui::Window>(Rect(0, 0, 320, 568));
  window->makeKeyAndVisible();
  window->addSubview(table);
  // y = 4 x 44 + 10 = 186 falls in row 4, which spans 176 to 220.
  window->tap({100, 44 * 4 + 10});
  EXPECT_EQ((std::vector<std::string>{"willSelect r4", "select r4"}), rows->events);

  table->reloadData();
  EXPECT_EQ(std::nullopt, table->indexPathForSelectedRow()) << "reloading forgets the selection";
}

TEST_F(TableViewTest, SwipeToDeleteShowsTheDelegatesTitleAndCommits) {
  rows->sections = {{"me: mine", "someone: theirs", "me: another"}};
  auto table = makeTable();
  // commits is false, so the data source takes no deletions and the swipe fails.
  EXPECT_FALSE(table->simulateSwipeToDelete({0, 0})) << "the data source takes no deletions";

  rows->commits = true;
  ASSERT_TRUE(table->simulateSwipeToDelete({0, 1}));
  // "someone: theirs" does not start with "me", so it gets the second title.
  EXPECT_EQ("举报", table->deleteConfirmationTitle());
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->showingDeleteConfirmation());

  // Reporting keeps the row; reloading it closes the swipe.
  rows->onCommit = [](TableView& t, const IndexPath& p) { t.reloadRowsAtIndexPaths({p}, ui::TableViewRowAnimation::Right); };
  EXPECT_TRUE(table->simulateTapOnDeleteConfirmation());
  EXPECT_EQ((std::vector<IndexPath>{{0, 1}}), rows->committed);
  // Reloading the committed row closes the confirmation.
  EXPECT_EQ(std::nullopt, table->deleteConfirmationIndexPath());
  EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->showingDeleteConfirmation());

  // Deleting one's own row removes it and the swipe with it.
  ASSERT_TRUE(table->simulateSwipeToDelete({0, 2}));
  EXPECT_EQ("删除", table->deleteConfirmationTitle());
  rows->onCommit = [&](TableView& t, const IndexPath& p) {
    // Removing the row from the data before deleting it keeps the counts consistent.
    rows->sections[0].erase(rows->sections[0].begin() + p.row);
    t.deleteRowsAtIndexPaths({p}, ui::TableViewRowAnimation::Fade);
  };
  EXPECT_TRUE(table->simulateTapOnDeleteConfirmation());
  EXPECT_EQ(std::nullopt, table->deleteConfirmationIndexPath());
  // With no confirmation open, tapping it does nothing.
  EXPECT_FALSE(table->simulateTapOnDeleteConfirmation());
  expectConsistent(*table);

  // A tap elsewhere closes an open confirmation and selects nothing.
  ASSERT_TRUE(table->simulateSwipeToDelete({0, 0}));
  rows->events.clear();
  // The tap closes row 0's confirmation, reported as endEditing 0, and selects nothing.
  EXPECT_FALSE(table->simulateTapOnRow({0, 1}));
  EXPECT_EQ((std::vector<std::string>{"endEditing 0"}), rows->events);
  table->setEditing(true);
  // While the whole table edits, swipe is refused and each cell is in editing mode.
  EXPECT_FALSE(table->simulateSwipeToDelete({0, 0})) << "no swipe while the whole table edits";
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 0})->isEditing());
}

TEST_F(TableViewTest, CellFactoriesAndAMissingCell) {
  auto table = std::make_shared<TableView>(Rect(0, 0, 320, 480));
  int made = 0;
  // Factory registered under "Card"; made counts its calls.
  table->registerCellFactory("Card", [&] {
    ++made;
    return std::make_shared<TableViewCell>();
  });
  // The form with an index path builds a cell from the factory when none waits for reuse.
  auto cell = table->dequeueReusableCellWithIdentifier("Card", {0, 0});
  ASSERT_TRUE(cell);
  EXPECT_EQ("Card", cell->reuseIdentifier());
  EXPECT_EQ(1, made);
  {
    ns::LogCapture log;
    // An unregistered identifier gives null and puts the identifier in the log.
    EXPECT_EQ(nullptr, table->dequeueReusableCellWithIdentifier("Unknown", {0, 0}));
    EXPECT_TRUE(log.contains("Unknown"));
  }
  EXPECT_EQ(nullptr, table->dequeueReusableCellWithIdentifier("Card")) << "the plain form never makes one";

  rows->sections = {numbered("r", 3)};
  // Every row answers null; the table logs it and puts an empty cell in each place, so all three
  // rows still count as visible.
  rows->giveNoCell = true;
  ns::LogCapture log;
  auto shown = makeTable();
  EXPECT_TRUE(log.contains("gave no cell"));
  EXPECT_EQ(3u, shown->visibleCells().size()) << "an empty row stands in";
}

}  // namespace
