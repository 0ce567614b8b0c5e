// ui::SearchDisplayController: searching a list from its search bar. Editing the bar makes the
// search active; each change of its text asks the delegate whether to reload the results table
// for the new search string, and the results table (a plain table on the results data source
// and delegate, usually the screen that owns the list) shows over the contents controller's view
// while the text is not empty. Cancelling, or setActive(false), hides the results table, clears
// the bar and ends the search; every showing and hiding of the results is told to the delegate.
//
// Ownership: made with initWithSearchBar and held by shared_ptr (typically by the screen); it
// keeps the search bar and the results table; the contents controller, the delegate and the
// results data source and delegate are held weakly. Threads: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/search_bar.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace ui {

class SearchDisplayController;

// Every method is optional.
class SearchDisplayDelegate {
 public:
  virtual ~SearchDisplayDelegate() = default;
  virtual void searchDisplayControllerWillBeginSearch(SearchDisplayController& /*controller*/) {}
  virtual void searchDisplayControllerDidBeginSearch(SearchDisplayController& /*controller*/) {}
  virtual void searchDisplayControllerWillEndSearch(SearchDisplayController& /*controller*/) {}
  virtual void searchDisplayControllerDidEndSearch(SearchDisplayController& /*controller*/) {}
  virtual void searchDisplayControllerDidLoadSearchResultsTableView(SearchDisplayController& /*controller*/,
                                                                    TableView& /*tableView*/) {}
  virtual void searchDisplayControllerWillShowSearchResultsTableView(SearchDisplayController& /*controller*/,
                                                                     TableView& /*tableView*/) {}
  virtual void searchDisplayControllerDidShowSearchResultsTableView(SearchDisplayController& /*controller*/,
                                                                    TableView& /*tableView*/) {}
  virtual void searchDisplayControllerWillHideSearchResultsTableView(SearchDisplayController& /*controller*/,
                                                                     TableView& /*tableView*/) {}
  virtual void searchDisplayControllerDidHideSearchResultsTableView(SearchDisplayController& /*controller*/,
                                                                    TableView& /*tableView*/) {}
  // Whether the results table reloads for the new text.
  virtual bool searchDisplayControllerShouldReloadTableForSearchString(SearchDisplayController& /*controller*/,
                                                                       const std::string& /*searchString*/) {
    return true;
  }
};

class SearchDisplayController : public ns::Object {
  NS_DECLARE_CLASS(SearchDisplayController)
 public:
  static std::shared_ptr<SearchDisplayController> initWithSearchBar(
      const std::shared_ptr<SearchBar>& searchBar, const std::shared_ptr<ViewController>& contentsController);

  const std::shared_ptr<SearchBar>& searchBar() const { return searchBar_; }
  std::shared_ptr<ViewController> searchContentsController() const { return contents_.lock(); }

  std::shared_ptr<SearchDisplayDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SearchDisplayDelegate>& d) { delegate_ = d; }
  std::shared_ptr<TableViewDataSource> searchResultsDataSource() const { return resultsDataSource_.lock(); }
  void setSearchResultsDataSource(const std::shared_ptr<TableViewDataSource>& d);
  std::shared_ptr<TableViewDelegate> searchResultsDelegate() const { return resultsDelegate_.lock(); }
  void setSearchResultsDelegate(const std::shared_ptr<TableViewDelegate>& d);

  // Made on first use (the delegate hears did-load).
  std::shared_ptr<TableView> searchResultsTableView();
  // The results table is over the contents.
  bool isShowingSearchResults() const { return showing_; }

  bool isActive() const { return active_; }
  void setActive(bool active) { setActive(active, false); }
  void setActive(bool active, bool animated);

  SearchDisplayController() = default;

 private:
  friend class SearchBar;
  void barBeganEditing();
  void barTextChanged();
  void showResults();
  void hideResults();

  std::shared_ptr<SearchBar> searchBar_;
  std::weak_ptr<ViewController> contents_;
  std::weak_ptr<SearchDisplayDelegate> delegate_;
  std::weak_ptr<TableViewDataSource> resultsDataSource_;
  std::weak_ptr<TableViewDelegate> resultsDelegate_;
  std::shared_ptr<TableView> resultsTable_;
  bool active_ = false;
  bool showing_ = false;
};

}  // namespace ui
