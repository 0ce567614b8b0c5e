/*
 * Runs a search over a contents view from its bar's events. The bar calls barBeganEditing and
 * barTextChanged, which activate the search. They build the results table lazily and either reload
 * it and lay it over the contents view, or remove it when the text is empty. setActive(false)
 * reverses this: it hides the results, clears the text, resigns the bar and drops the cancel
 * button. The active_ and showing_ flags make repeated transitions into no-ops.
 */
#include "platform/ui/search_display_controller.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(SearchDisplayController, ns::Object, "UISearchDisplayController")

std::shared_ptr<SearchDisplayController> SearchDisplayController::initWithSearchBar(
    const std::shared_ptr<SearchBar>& searchBar, const std::shared_ptr<ViewController>& contentsController) {
  // Made with make_shared so that the shared_from_this calls in later methods have an owner; a
  // null bar is replaced by a fresh one.
  auto controller = std::make_shared<SearchDisplayController>();
  controller->searchBar_ = searchBar ? searchBar : std::make_shared<SearchBar>();
  controller->contents_ = contentsController;
  // The bar links back only weakly; this link is how bar events reach barBeganEditing and
  // barTextChanged.
  controller->searchBar_->displayController_ = controller;
  return controller;
}

void SearchDisplayController::setSearchResultsDataSource(const std::shared_ptr<TableViewDataSource>& d) {
  resultsDataSource_ = d;
  // An existing table is rewired at once; a table not yet built picks the value up when it is
  // made.
  if (resultsTable_) resultsTable_->setDataSource(d);
}

void SearchDisplayController::setSearchResultsDelegate(const std::shared_ptr<TableViewDelegate>& d) {
  resultsDelegate_ = d;
  if (resultsTable_) resultsTable_->setDelegate(d);
}

std::shared_ptr<TableView> SearchDisplayController::searchResultsTableView() {
  if (resultsTable_) return resultsTable_;
  gfx::Rect frame;
  // Without a live contents controller the table starts with an empty frame; showResults sizes it
  // later.
  if (auto contents = searchContentsController()) frame = contents->view()->bounds();
  resultsTable_ = std::make_shared<TableView>(frame, TableViewStyle::Plain);
  resultsTable_->setDataSource(resultsDataSource_.lock());
  resultsTable_->setDelegate(resultsDelegate_.lock());
  auto keep = shared_from_this();
  if (auto d = delegate()) d->searchDisplayControllerDidLoadSearchResultsTableView(*this, *resultsTable_);
  return resultsTable_;
}

void SearchDisplayController::setActive(bool active, bool animated) {
  (void)animated;
  // Repeat calls do nothing.
  if (active == active_) return;
  auto keep = shared_from_this();
  auto d = delegate();
  if (active) {
    if (d) d->searchDisplayControllerWillBeginSearch(*this);
    // Set before becomeFirstResponder, because the bar's begin-editing callback checks active_ and
    // would otherwise start the search again.
    active_ = true;
    searchBar_->setShowsCancelButton(true);
    if (!searchBar_->isFirstResponder()) searchBar_->becomeFirstResponder();
    if (d) d->searchDisplayControllerDidBeginSearch(*this);
    return;
  }
  if (d) d->searchDisplayControllerWillEndSearch(*this);
  hideResults();
  // setText skips the change callbacks, so clearing the text does not reach barTextChanged and
  // restart the search.
  searchBar_->setText({});
  searchBar_->resignFirstResponder();
  searchBar_->setShowsCancelButton(false);
  active_ = false;
  if (d) d->searchDisplayControllerDidEndSearch(*this);
}

void SearchDisplayController::barBeganEditing() {
  if (!active_) setActive(true);
}

void SearchDisplayController::barTextChanged() {
  auto keep = shared_from_this();
  if (!active_) setActive(true);
  // A copy, so the string checked and passed to the delegate stays fixed even if a callback edits
  // the bar.
  const std::string text = searchBar_->text();
  // Empty text hides the results rather than showing an empty table.
  if (text.empty()) {
    hideResults();
    return;
  }
  auto table = searchResultsTableView();
  auto d = delegate();
  // For example, with no delegate, typing reloads; a delegate returning false keeps the old rows,
  // but the table is still shown.
  if (!d || d->searchDisplayControllerShouldReloadTableForSearchString(*this, text)) table->reloadData();
  showResults();
}

void SearchDisplayController::showResults() {
  if (showing_) return;
  auto table = searchResultsTableView();
  auto d = delegate();
  if (d) d->searchDisplayControllerWillShowSearchResultsTableView(*this, *table);
  if (auto contents = searchContentsController()) {
    auto host = contents->view();
    // Sized to the host's current bounds each time it is shown, not only when it is made.
    table->setFrame(host->bounds());
    host->addSubview(table);
  }
  showing_ = true;
  if (d) d->searchDisplayControllerDidShowSearchResultsTableView(*this, *table);
}

void SearchDisplayController::hideResults() {
  // Nothing to remove if the table was never shown or never built.
  if (!showing_ || !resultsTable_) return;
  auto keep = shared_from_this();
  // The local copy keeps the table alive across the delegate calls.
  auto table = resultsTable_;
  auto d = delegate();
  if (d) d->searchDisplayControllerWillHideSearchResultsTableView(*this, *table);
  table->removeFromSuperview();
  showing_ = false;
  if (d) d->searchDisplayControllerDidHideSearchResultsTableView(*this, *table);
}

}  // namespace ui
