/*
 * Makes a controller that creates a screen-sized table view of its chosen style and installs
 * itself on it as data source and delegate. It reloads the rows on the first appearance and, when
 * asked, deselects the selected row on every appearance. The refresh control is kept separately
 * and moved onto whichever table becomes the view.
 */
#include "platform/ui/table_view_controller.h"

#include "platform/ui/screen.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(TableViewController, ViewController, "UITableViewController")

TableViewController::TableViewController(TableViewStyle style) : style_(style) {}

TableViewController::TableViewController(std::string nibName, TableViewStyle style)
    : ViewController(std::move(nibName)), style_(style) {}

std::shared_ptr<TableView> TableViewController::tableView() { return std::dynamic_pointer_cast<TableView>(view()); }

void TableViewController::setTableView(const std::shared_ptr<TableView>& tableView) {
  if (tableView) {
    auto self = std::static_pointer_cast<TableViewController>(shared_from_this());
    // Aliasing constructors: each pointer shares the controller's ownership while pointing at its
    // data-source or delegate base.
    tableView->setDataSource(std::shared_ptr<TableViewDataSource>(self, static_cast<TableViewDataSource*>(this)));
    tableView->setDelegate(std::shared_ptr<TableViewDelegate>(self, static_cast<TableViewDelegate*>(this)));
    if (refreshControl_) tableView->addSubview(refreshControl_);
  }
  setView(tableView);
}

void TableViewController::setRefreshControl(std::shared_ptr<RefreshControl> control) {
  if (refreshControl_) refreshControl_->removeFromSuperview();
  refreshControl_ = std::move(control);
  // Before the view loads, setTableView adds the stored control instead.
  if (refreshControl_ && isViewLoaded()) view()->addSubview(refreshControl_);
}

void TableViewController::loadView() {
  setTableView(std::make_shared<TableView>(Screen::mainScreen()->bounds(), style_));
}

void TableViewController::viewWillAppear(bool animated) {
  auto table = tableView();
  if (!table) return;
  // Only the first appearance reloads; later ones keep the rows as they are.
  if (!reloaded_) {
    reloaded_ = true;
    table->reloadData();
  }
  if (clearsSelection_) {
    if (auto selected = table->indexPathForSelectedRow()) table->deselectRowAtIndexPath(*selected, animated);
  }
}

int64_t TableViewController::tableViewNumberOfRowsInSection(TableView&, int64_t) { return 0; }

std::shared_ptr<TableViewCell> TableViewController::tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) {
  return nullptr;
}

}  // namespace ui
