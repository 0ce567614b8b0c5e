// ui::TableViewController: a controller whose view is a table view, which it serves as data
// source and delegate. Subclasses override the data source and delegate methods they answer
// (no rows by default). Each time it is about to appear it deselects the selected row when
// clearsSelectionOnViewWillAppear, and it reloads the table the first time.
//
// Ownership: held by shared_ptr; its table view holds it weakly as data source and delegate.
// Threads: main thread only.
#pragma once

#include <memory>

#include "platform/ui/refresh_control.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace ui {

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
  NS_DECLARE_CLASS(TableViewController)
 public:
  explicit TableViewController(TableViewStyle style = TableViewStyle::Plain);
  // A table described by the nib (the screen's loadView builds it and sets the table view).
  TableViewController(std::string nibName, TableViewStyle style);

  // Loads the view on first use.
  std::shared_ptr<TableView> tableView();
  void setTableView(const std::shared_ptr<TableView>& tableView);
  TableViewStyle style() const { return style_; }
  bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
  void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelection_ = clears; }
  // Added to the table as its subview.
  const std::shared_ptr<RefreshControl>& refreshControl() const { return refreshControl_; }
  void setRefreshControl(std::shared_ptr<RefreshControl> control);

  void loadView() override;
  void viewWillAppear(bool animated) override;

  int64_t tableViewNumberOfRowsInSection(TableView& tableView, int64_t section) override;
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& tableView,
                                                                const IndexPath& indexPath) override;

 private:
  TableViewStyle style_;
  bool clearsSelection_ = true;
  bool reloaded_ = false;
  std::shared_ptr<RefreshControl> refreshControl_;
};

}  // namespace ui
