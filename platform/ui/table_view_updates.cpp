// Row and section updates of the table view: checked against the data source's new counts,
// keeping the cells, selection and swipe of the rows that stay.
#include <algorithm>
#include <map>

#include "platform/foundation/log.h"
#include "platform/ui/table_view.h"

namespace ui {

namespace {

// Where an item at old ends up after removing deleted (old numbering) and inserting inserted
// (new numbering); none when it was deleted.
std::optional<int64_t> mapIndex(int64_t old, const std::set<int64_t>& deleted, const std::set<int64_t>& inserted) {
  // Example: old 5, deleted {1,3}, inserted {0,4}. Two deletions lie below 5, giving 3. Insert 0
  // is at or below 3, giving 4. Insert 4 is at or below 4, giving 5. The item lands at 5.
  if (deleted.count(old)) return std::nullopt;
  int64_t pos = old - static_cast<int64_t>(std::distance(deleted.begin(), deleted.lower_bound(old)));
  for (int64_t at : inserted) {
    if (at > pos) break;
    ++pos;
  }
  return pos;
}

// Walks the paths from the first one in the section for as long as they stay in that section, and
// collects their rows.
std::set<int64_t> rowsIn(const std::set<IndexPath>& paths, int64_t section) {
  std::set<int64_t> rows;
  for (auto it = paths.lower_bound({section, std::numeric_limits<int64_t>::min()});
       it != paths.end() && it->section == section; ++it) {
    rows.insert(it->row);
  }
  return rows;
}

std::string describeUpdatePath(const IndexPath& p) {
  return "row " + std::to_string(p.row) + " in section " + std::to_string(p.section);
}

}  // namespace

bool TableView::Batch::empty() const {
  return deletedSections.empty() && insertedSections.empty() && reloadedSections.empty() && deletedRows.empty() &&
         insertedRows.empty() && reloadedRows.empty();
}

// --- Updates

void TableView::record(Update update) { history_.push_back(std::move(update)); }

void TableView::beginUpdates() { ++updateDepth_; }

// An unmatched end is ignored. Nested begins apply only when the outermost block ends, so all
// their changes are checked as one batch.
void TableView::endUpdates() {
  if (updateDepth_ == 0) return;
  if (--updateDepth_ > 0) return;
  Batch batch = std::move(pending_);
  pending_ = Batch();
  applyBatch(std::move(batch));
}

// Every mutator records to history_ and merges into pending_. Outside a begin/end block it applies
// at once on its own, with pending_ left empty.
void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  record({Update::Kind::InsertRows, paths, {}, animation});
  pending_.insertedRows.insert(paths.begin(), paths.end());
  if (updateDepth_ == 0) applyBatch(std::exchange(pending_, Batch()));
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  record({Update::Kind::DeleteRows, paths, {}, animation});
  pending_.deletedRows.insert(paths.begin(), paths.end());
  if (updateDepth_ == 0) applyBatch(std::exchange(pending_, Batch()));
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
  record({Update::Kind::ReloadRows, paths, {}, animation});
  pending_.reloadedRows.insert(paths.begin(), paths.end());
  if (updateDepth_ == 0) applyBatch(std::exchange(pending_, Batch()));
}

void TableView::insertSections(const std::vector<int64_t>& sections, TableViewRowAnimation animation) {
  record({Update::Kind::InsertSections, {}, sections, animation});
  pending_.insertedSections.insert(sections.begin(), sections.end());
  if (updateDepth_ == 0) applyBatch(std::exchange(pending_, Batch()));
}

void TableView::deleteSections(const std::vector<int64_t>& sections, TableViewRowAnimation animation) {
  record({Update::Kind::DeleteSections, {}, sections, animation});
  pending_.deletedSections.insert(sections.begin(), sections.end());
  if (updateDepth_ == 0) applyBatch(std::exchange(pending_, Batch()));
}

void TableView::reloadSections(const std::vector<int64_t>& sections, TableViewRowAnimation animation) {
  record({Update::Kind::ReloadSections, {}, sections, animation});
  pending_.reloadedSections.insert(sections.begin(), sections.end());
  if (updateDepth_ == 0) applyBatch(std::exchange(pending_, Batch()));
}

void TableView::applyBatch(Batch b) {
  if (b.empty()) return;
  // A batch with only empty sets returns before this, so an empty update never triggers a reload.
  if (!loaded_ || inLayout_) {
    // Nothing shown yet to keep, or a data source updating from inside a callback: start over.
    reloadData();
    return;
  }
  // Holds the table alive while data-source callbacks run, since they may drop the last other
  // owner.
  auto keep = shared_from_this();
  std::vector<int64_t> oldCounts;
  for (int64_t s = 0; s < numberOfSections(); ++s) oldCounts.push_back(numberOfRowsInSection(s));
  std::vector<int64_t> newCounts;
  auto ds = dataSource();
  // While this is set, an update made by the data source from inside these calls reloads the table
  // instead of re-entering the diff.
  inLayout_ = true;
  if (ds) {
    // Negative section or row counts from the data source are treated as zero.
    int64_t count = std::max<int64_t>(0, ds->numberOfSectionsInTableView(*this));
    for (int64_t s = 0; s < count; ++s) newCounts.push_back(std::max<int64_t>(0, ds->tableViewNumberOfRowsInSection(*this, s)));
  }
  inLayout_ = false;

  // The platform raises on any of these; the table reloads instead, so it matches the data.
  auto oldN = static_cast<int64_t>(oldCounts.size()), newN = static_cast<int64_t>(newCounts.size());
  std::string fault;
  // Only the first problem found is kept for the log message.
  auto fail = [&](std::string why) {
    if (fault.empty()) fault = std::move(why);
  };
  for (const auto* set : {&b.deletedSections, &b.reloadedSections}) {
    for (int64_t s : *set) {
      if (s < 0 || s >= oldN) fail("section " + std::to_string(s) + " does not exist");
    }
  }
  for (int64_t s : b.insertedSections) {
    if (s < 0 || s >= newN) fail("inserted section " + std::to_string(s) + " is out of range");
  }
  // Example: 3 old sections, with {1} deleted and {0,2} inserted, must leave 3 − 1 + 2 = 4
  // sections.
  int64_t expectedSections = oldN - static_cast<int64_t>(b.deletedSections.size()) +
                             static_cast<int64_t>(b.insertedSections.size());
  // Skipped once a fault exists, so a bad section index is reported rather than the count mismatch
  // it causes.
  if (fault.empty() && newN != expectedSections) {
    fail(std::to_string(newN) + " sections after the update, " + std::to_string(expectedSections) + " expected");
  }
  for (const auto* set : {&b.deletedRows, &b.reloadedRows}) {
    for (const IndexPath& p : *set) {
      if (p.section < 0 || p.section >= oldN || p.row < 0 || p.row >= oldCounts[static_cast<size_t>(p.section)])
        fail(describeUpdatePath(p) + " does not exist");
    }
  }
  for (const IndexPath& p : b.insertedRows) {
    if (p.section < 0 || p.section >= newN || p.row < 0 || p.row >= newCounts[static_cast<size_t>(p.section)])
      fail("inserted " + describeUpdatePath(p) + " is out of range");
  }
  std::map<int64_t, int64_t> sectionMap;  // old section -> new, for the sections that stay
  if (fault.empty()) {
    for (int64_t s = 0; s < oldN; ++s) {
      auto to = mapIndex(s, b.deletedSections, b.insertedSections);
      if (!to) continue;
      sectionMap[s] = *to;
      if (b.reloadedSections.count(s)) continue;
      // Example: old section 2 had 5 rows, with rows {0,3} deleted and {1} inserted in its new
      // index, so the data source must now report 4. Reloaded sections are exempt because their
      // rows are rebuilt.
      int64_t expected = oldCounts[static_cast<size_t>(s)] - static_cast<int64_t>(rowsIn(b.deletedRows, s).size()) +
                         static_cast<int64_t>(rowsIn(b.insertedRows, *to).size());
      if (newCounts[static_cast<size_t>(*to)] != expected) {
        fail("section " + std::to_string(*to) + " has " + std::to_string(newCounts[static_cast<size_t>(*to)]) +
             " rows after the update, " + std::to_string(expected) + " expected");
      }
    }
  }
  // Any fault drops the diff: the whole table reloads, and selection and cells are not carried
  // over.
  if (!fault.empty()) {
    ns::logf("TableView: invalid update (%s); reloading all rows", fault.c_str());
    reloadData();
    return;
  }

  // Reloaded or deleted rows, and rows of reloaded or deleted sections, have no new path. Their
  // cells and selection are dropped so they get rebuilt.
  auto mapPath = [&](const IndexPath& p) -> std::optional<IndexPath> {
    if (b.reloadedSections.count(p.section) || b.deletedRows.count(p) || b.reloadedRows.count(p)) return std::nullopt;
    auto section = sectionMap.find(p.section);
    if (section == sectionMap.end()) return std::nullopt;
    auto row = mapIndex(p.row, rowsIn(b.deletedRows, p.section), rowsIn(b.insertedRows, section->second));
    if (!row) return std::nullopt;
    return IndexPath{section->second, *row};
  };

  inLayout_ = true;
  // A swiped row that goes away is closed. One that stays follows its row to its new path.
  if (swiped_ && !mapPath(*swiped_)) closeSwipe();
  if (swiped_) swiped_ = mapPath(*swiped_);
  std::set<IndexPath> selected;
  for (const auto& p : selected_) {
    if (auto to = mapPath(p)) selected.insert(*to);
  }
  selected_ = std::move(selected);
  std::map<IndexPath, std::shared_ptr<TableViewCell>> kept;
  std::vector<std::pair<IndexPath, std::shared_ptr<TableViewCell>>> gone;
  // Visible cells that keep a row are re-keyed without being recreated. The rest get endDisplaying
  // only after visible_ no longer holds them.
  for (auto& [path, cell] : visible_) {
    if (auto to = mapPath(path)) {
      kept[*to] = cell;
    } else {
      gone.emplace_back(path, cell);
    }
  }
  visible_ = std::move(kept);
  for (auto& [path, cell] : gone) endDisplaying(path, cell);
  removeSectionViews();
  sections_.assign(newCounts.size(), Section());
  // Row heights restart at zero for every section. computeLayout then fills them from the new
  // counts.
  for (size_t s = 0; s < newCounts.size(); ++s) sections_[s].rowHeights.assign(static_cast<size_t>(newCounts[s]), 0);
  indexTitles_ = ds ? ds->sectionIndexTitlesForTableView(*this) : std::vector<std::string>();
  computeLayout();
  inLayout_ = false;
  // Runs outside inLayout_, so cells it asks the data source for can make ordinary updates.
  layoutVisible();
}

}  // namespace ui
