// QMContactChooser: what the "@Ta" picker and the invitation chooser share: a screen whose nib
// holds the table (outlet "contactsListTableView"), a navigation bar with "取消" on the left, a
// green confirm button on the right and the title "选择联系人", a search bar over the list, and the
// address book read once when the view loads and listed by QMContactSections.
//
// The same answers serve the list and the search results table (one plain section of results).
// Tapping a row toggles it in the choice (chosenArray: by identity, in the order chosen), which
// both tables show; a screen may refuse a further choice (mayChooseMore) and hears every change
// (choiceDidChange). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/search_display_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "src/contacts/qm_contact_sections.h"

class QMContactChooser : public ui::ViewController,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate,
                         public ui::SearchDisplayDelegate {
  NS_DECLARE_CLASS(QMContactChooser)
 public:
  using Contact = QMContactSections::Contact;
  static constexpr const char* kTitle = "选择联系人";
  static constexpr const char* kConfirmColor = "45c01a";
  // Where the search bar shows under the navigation bar.
  static constexpr double kSearchBarOffset = -64;

  explicit QMContactChooser(std::string nibName);

  // Closes the chooser's navigation controller.
  void cancel();
  void filterContentForSearchText(const std::string& text);

  std::shared_ptr<ui::TableView> contactsListTableView() const { return contactsListTableView_.lock(); }
  const std::shared_ptr<ui::SearchBar>& searchBar() const { return searchBar_; }
  const std::shared_ptr<ui::SearchDisplayController>& searchController() const { return searchController_; }
  const std::shared_ptr<ui::Button>& rightButton() const { return rightButton_; }
  const std::shared_ptr<ui::Button>& leftButton() const { return leftButton_; }
  const QMContactSections& sections() const { return sections_; }
  const std::vector<Contact>& resultArray() const { return resultArray_; }
  const std::vector<Contact>& chosenArray() const { return chosenArray_; }
  bool isChosen(const Contact& contact) const;

  void viewDidAppear(bool animated) override;

  // --- Both tables
  int64_t numberOfSectionsInTableView(ui::TableView& tableView) override;
  int64_t tableViewNumberOfRowsInSection(ui::TableView& tableView, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) override;
  std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView& tableView, int64_t section) override;
  std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView& tableView) override;
  int64_t tableViewSectionForSectionIndexTitle(ui::TableView& tableView, const std::string& title,
                                               int64_t index) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& tableView,
                                                         const ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  bool searchDisplayControllerShouldReloadTableForSearchString(ui::SearchDisplayController& controller,
                                                               const std::string& searchString) override;
  void searchDisplayControllerWillHideSearchResultsTableView(ui::SearchDisplayController& controller,
                                                             ui::TableView& tableView) override;
  // A section's header: its title on a light band.
  ui::ViewPtr tableViewViewForHeaderInSection(ui::TableView& tableView, int64_t section) override;
  std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& tableView, int64_t section) override;

 protected:
  // The bar, the table's footer, index and search bar; confirm is the right button's action.
  void setUpChooser(const std::string& confirmTitle, gfx::Size confirmSize, std::function<void()> confirm);
  // Reads the address book into the sections (withNew: the invitation chooser's).
  void loadContacts(bool withNew);
  virtual bool mayChooseMore() { return true; }
  virtual void choiceDidChange() {}

  QMContactSections sections_;
  std::vector<Contact> resultArray_;
  std::vector<Contact> chosenArray_;
  std::weak_ptr<ui::TableView> contactsListTableView_;
  std::shared_ptr<ui::Button> rightButton_;
  std::shared_ptr<ui::Button> leftButton_;

 private:
  bool isMainTable(const ui::TableView& tableView) const;
  Contact contactAt(ui::TableView& tableView, const ui::IndexPath& indexPath) const;

  std::shared_ptr<ui::SearchBar> searchBar_;
  std::shared_ptr<ui::SearchDisplayController> searchController_;
  bool appeared_ = false;
};
