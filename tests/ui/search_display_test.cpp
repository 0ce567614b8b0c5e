/*
 * Exercises a search display controller that lays a results table over a view controller while
 * text is typed into its search bar. Picker serves as data source and delegate of both its main
 * table and the results table, telling them apart by the results-table pointer it keeps from the
 * did-load callback; each reload request refilters its names by substring, and every controller
 * callback is logged in order. The fixture must load the view before wiring, since the table and
 * controller only exist after viewDidLoad, and lays out the main table last.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/keyboard.h"
#include "platform/ui/responder.h"
#include "platform/ui/search_display_controller.h"
#include "tests/support/main_loop.h"

namespace {

using gfx::Rect;
using ui::IndexPath;
using ui::TableView;

// A picker in the manner of the contact screens: one list of names, searched by a search bar on
// the same data source, answering for both tables.
class Picker : public ui::ViewController,
               public ui::TableViewDataSource,
               public ui::TableViewDelegate,
               public ui::SearchDisplayDelegate {
 public:
  // The table fills the controller's view, the search bar becomes its header, and the controller
  // is built around that bar with this controller as the one whose contents it covers.
  void viewDidLoad() override {
    table = std::make_shared<TableView>(view()->bounds());
    view()->addSubview(table);
    auto bar = std::make_shared<ui::SearchBar>(Rect(0, 0, 320, 44));
    table->setTableHeaderView(bar);
    search = ui::SearchDisplayController::initWithSearchBar(bar, std::static_pointer_cast<ViewController>(self()));
  }
  void wire() {
    // The delegates are set as shared pointers, which needs the object to be owned by a
    // shared_ptr, as the fixture's picker is.
    auto me = std::dynamic_pointer_cast<Picker>(self());
    table->setDataSource(me);
    table->setDelegate(me);
    search->setDelegate(me);
    search->setSearchResultsDataSource(me);
    search->setSearchResultsDelegate(me);
  }

  // Until the results table loads, resultsTable is null, so every table counts as the main one.
  bool isResults(TableView& t) const { return &t == resultsTable; }
  int64_t tableViewNumberOfRowsInSection(TableView& t, int64_t) override {
    return static_cast<int64_t>((isResults(t) ? results : names).size());
  }
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(TableView& t, const IndexPath& p) override {
    auto cell = t.dequeueReusableCellWithIdentifier("Contact");
    if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "Contact");
    const auto& list = isResults(t) ? results : names;
    cell->textLabel()->setText(list[static_cast<size_t>(p.row)]);
    return cell;
  }
  void tableViewDidSelectRowAtIndexPath(TableView& t, const IndexPath& p) override {
    chosen.push_back((isResults(t) ? results : names)[static_cast<size_t>(p.row)]);
  }

  bool searchDisplayControllerShouldReloadTableForSearchString(ui::SearchDisplayController&,
                                                               const std::string& text) override {
    // Filtering runs even when a reload is declined, so results always match the latest text; the
    // return value only decides whether the results table reloads. For example "li" keeps "li lei"
    // and "lily".
    events.push_back("filter " + text);
    results.clear();
    for (const auto& n : names) {
      if (n.find(text) != std::string::npos) results.push_back(n);
    }
    return reloadResults;
  }
  void searchDisplayControllerWillBeginSearch(ui::SearchDisplayController&) override { events.push_back("begin"); }
  void searchDisplayControllerDidEndSearch(ui::SearchDisplayController&) override { events.push_back("end"); }
  void searchDisplayControllerDidLoadSearchResultsTableView(ui::SearchDisplayController&, TableView& t) override {
    events.push_back("load");
    // Held without ownership; only its address is ever compared.
    resultsTable = &t;
  }
  void searchDisplayControllerDidShowSearchResultsTableView(ui::SearchDisplayController&, TableView&) override {
    events.push_back("show");
  }
  void searchDisplayControllerWillHideSearchResultsTableView(ui::SearchDisplayController&, TableView&) override {
    // The pickers reload their main table so marks made in the results show there.
    events.push_back("hide");
    table->reloadData();
  }

  std::shared_ptr<ViewController> self() { return std::static_pointer_cast<ViewController>(shared_from_this()); }

  std::vector<std::string> names{"li lei", "han meimei", "lily", "zhang san"};
  std::vector<std::string> results, chosen, events;
  bool reloadResults = true;
  std::shared_ptr<TableView> table;
  const TableView* resultsTable = nullptr;
  std::shared_ptr<ui::SearchDisplayController> search;
};

class SearchDisplayTest : public qmtest::MainLoopTest {
 protected:
  SearchDisplayTest() {
    // Calling view() loads it, which runs viewDidLoad and creates table and search.
    picker->view();
    picker->wire();
    picker->table->layoutIfNeeded();
  }
  ~SearchDisplayTest() override { ui::Responder::resetForTesting(); }

  // Reads the labels of visible cells, so it shows what a table last loaded, not the current
  // results vector.
  std::vector<std::string> shownIn(TableView& t) {
    std::vector<std::string> out;
    for (const auto& cell : t.visibleCells()) out.push_back(cell->textLabel()->text());
    return out;
  }

  std::shared_ptr<Picker> picker = std::make_shared<Picker>();
};

TEST_F(SearchDisplayTest, TypedTextReloadsTheResultsTableOnTheSameDataSource) {
  auto bar = picker->search->searchBar();
  ASSERT_TRUE(bar->becomeFirstResponder());
  EXPECT_TRUE(picker->search->isActive());
  EXPECT_TRUE(ui::isKeyboardVisible());
  // Beginning a search alone adds no results table; the first text does.
  EXPECT_FALSE(picker->search->isShowingSearchResults()) << "no results table before any text";

  bar->insertText("li");
  EXPECT_TRUE(picker->search->isShowingSearchResults());
  auto results = picker->search->searchResultsTableView();
  EXPECT_EQ(picker->view(), results->superview()) << "over the contents";
  EXPECT_EQ((std::vector<std::string>{"li lei", "lily"}), shownIn(*results));
  EXPECT_EQ(4u, shownIn(*picker->table).size()) << "the main table keeps its rows";

  // "lil" leaves only "lily", which tapping row 0 of the results table picks through isResults.
  bar->insertText("l");
  EXPECT_EQ((std::vector<std::string>{"lily"}), shownIn(*results));
  EXPECT_TRUE(results->simulateTapOnRow({0, 0}));
  EXPECT_EQ((std::vector<std::string>{"lily"}), picker->chosen);

  // Three deletes take "lil" to "li", "l" and empty; the empty text hides the results without a
  // filter call, as the event log shows.
  bar->deleteBackward();
  bar->deleteBackward();
  bar->deleteBackward();
  EXPECT_FALSE(picker->search->isShowingSearchResults()) << "empty text hides the results";
  EXPECT_EQ(nullptr, results->superview());
  EXPECT_TRUE(picker->search->isActive()) << "still searching";

  bar->insertText("zh");
  bar->pressCancelButton();
  EXPECT_FALSE(picker->search->isActive());
  EXPECT_EQ("", bar->text());
  EXPECT_FALSE(bar->isFirstResponder());
  EXPECT_FALSE(ui::isKeyboardVisible());
  // Typing "zh" after the empty text filters and shows the results again; cancelling then hides
  // them and ends the search.
  EXPECT_EQ((std::vector<std::string>{"begin", "load", "filter li", "show", "filter lil", "filter li", "filter l", "hide",
                                      "filter zh", "show", "hide", "end"}),
            picker->events);
}

TEST_F(SearchDisplayTest, TheDelegateMayDeclineAReload) {
  auto bar = picker->search->searchBar();
  bar->becomeFirstResponder();
  bar->insertText("li");
  auto results = picker->search->searchResultsTableView();
  // Declining from here on, results becomes just "lily" while the table keeps its earlier two
  // rows.
  picker->reloadResults = false;
  bar->insertText("ly");
  EXPECT_EQ((std::vector<std::string>{"lily"}), picker->results);
  EXPECT_EQ((std::vector<std::string>{"li lei", "lily"}), shownIn(*results)) << "the table was not reloaded";
  // Deactivating, animated, removes the results table.
  picker->search->setActive(false, true);
  EXPECT_FALSE(picker->search->isShowingSearchResults());
}

}  // namespace
