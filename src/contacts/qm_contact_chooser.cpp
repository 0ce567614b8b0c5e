/*
 * Holds the chooser screen that both contact choosers build on. setUpChooser wires the bar, the
 * search bar and both tables to this object, and loadContacts fills sections_. One set of
 * data-source answers serves the nib's table and the search results table, told apart by address
 * in isMainTable. Taps toggle contacts in chosenArray_, while subclasses veto additions through
 * mayChooseMore and hear every toggle through choiceDidChange.
 */
#include "src/contacts/qm_contact_chooser.h"

#include <algorithm>

#include "platform/ui/font.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/screen.h"
#include "src/global/qm_global.h"
#include "src/contacts/qm_contacts_list_cell.h"
#include "src/signup/qm_account_screen.h"
#include "src/uikit/grv_color.h"

NS_DEFINE_CLASS(QMContactChooser, ui::ViewController)

namespace {

constexpr double kButtonCornerRadius = 5;
constexpr double kSearchBarHeight = 44;
// Serves as the band's height, its label's height, and the header height whenever a section has a
// title.
constexpr double kHeaderHeight = 22;

}  // namespace

QMContactChooser::QMContactChooser(std::string nibName) : ui::ViewController(std::move(nibName)) {
  // The function-local static runs this registration on the first construction of any chooser, so
  // the nib loader can set contactsListTableView_ through the named setter.
  static const bool named = [] {
    QMAccountScreen::addOutlet(staticClass(), "setContactsListTableView:", &QMContactChooser::contactsListTableView_);
    return true;
  }();
  (void)named;
}

void QMContactChooser::setUpChooser(const std::string& confirmTitle, gfx::Size confirmSize,
                                    std::function<void()> confirm) {
  // shared_from_this needs the chooser to be owned by a shared_ptr already, so this must run after
  // construction, as viewDidLoad does; the weak pointer keeps the cancel button from holding the
  // chooser alive.
  std::weak_ptr<QMContactChooser> weak = std::static_pointer_cast<QMContactChooser>(shared_from_this());
  leftButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  leftButton_->setTitle(std::string("取消"), ui::UIControlStateNormal);
  leftButton_->setTitleColor(gfx::Color::whiteColor(), ui::UIControlStateNormal);
  leftButton_->layer()->setCornerRadius(kButtonCornerRadius);
  leftButton_->sizeToFit();
  leftButton_->addTarget(
      this, [weak](ui::Control&) { if (auto me = weak.lock()) me->cancel(); }, ui::UIControlEventTouchUpInside);
  navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(leftButton_));

  rightButton_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
  rightButton_->setFrame({{0, 0}, confirmSize});
  rightButton_->setTitle(confirmTitle, ui::UIControlStateNormal);
  rightButton_->setTitleColor(gfx::Color::whiteColor(), ui::UIControlStateNormal);
  rightButton_->titleLabel()->setFont(ui::Font::systemFontOfSize(14));
  rightButton_->setBackgroundColor(GRVColor::colorWithHex(kConfirmColor));
  rightButton_->layer()->setCornerRadius(kButtonCornerRadius);
  // The closure owns confirm; a null function makes the tap do nothing.
  rightButton_->addTarget(
      this, [confirm = std::move(confirm)](ui::Control&) { if (confirm) confirm(); }, ui::UIControlEventTouchUpInside);
  navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(rightButton_));

  auto title = ui::Button::buttonWithType(ui::ButtonType::Custom);
  title->setTitle(std::string(kTitle), ui::UIControlStateNormal);
  title->setTitleColor(gfx::Color::whiteColor(), ui::UIControlStateNormal);
  title->sizeToFit();
  navigationItem()->setTitleView(title);

  auto table = contactsListTableView();
  // Without the nib's table the bar is still built, but no search bar, data source or delegate is
  // attached.
  if (!table) return;
  table->setTableFooterView(std::make_shared<ui::View>());
  table->setSectionIndexBackgroundColor(gfx::Color::clearColor());
  searchBar_ = std::make_shared<ui::SearchBar>(
      gfx::Rect{{0, 0}, {ui::Screen::mainScreen()->bounds().size.width, kSearchBarHeight}});
  table->setTableHeaderView(searchBar_);
  auto me = std::static_pointer_cast<QMContactChooser>(shared_from_this());
  // The chooser is the search controller's delegate and results source too, so every table answer
  // below must handle both tables.
  searchController_ = ui::SearchDisplayController::initWithSearchBar(searchBar_, me);
  searchController_->setDelegate(me);
  searchController_->setSearchResultsDataSource(me);
  searchController_->setSearchResultsDelegate(me);
  table->setDataSource(me);
  table->setDelegate(me);
}

void QMContactChooser::loadContacts(bool withNew) {
  auto contacts = QMGlobal::shareInstance()->getContactsList();
  // A failed read gives empty sections: no index, one empty section.
  sections_ = QMContactSections(contacts.value_or(std::vector<Contact>{}), withNew);
}

void QMContactChooser::viewDidAppear(bool) {
  // Only the first appearance resets the scroll; later ones, such as after searching, keep the
  // reader's place.
  if (appeared_) return;
  appeared_ = true;
  // The list starts at its top, the search bar showing under the navigation bar.
  if (auto table = contactsListTableView()) table->setContentOffset({0, -table->contentInset().top});
}

ui::ViewPtr QMContactChooser::tableViewViewForHeaderInSection(ui::TableView& tableView, int64_t section) {
  const auto title = tableViewTitleForHeaderInSection(tableView, section);
  // Returns no view when there is no title, which holds for every search-results section and for
  // the "新" section.
  if (!title) return nullptr;
  auto band = std::make_shared<ui::View>(gfx::Rect{{0, 0}, {tableView.bounds().size.width, kHeaderHeight}});
  band->setBackgroundColor(GRVColor::colorWithHex("f0f1f4"));
  auto label = std::make_shared<ui::Label>(gfx::Rect{{14, 0}, {200, kHeaderHeight}});
  label->setFont(ui::Font::boldSystemFontOfSize(14));
  label->setTextColor(GRVColor::colorWithHex("8a8f99"));
  label->setText(*title);
  band->addSubview(label);
  return band;
}

std::optional<double> QMContactChooser::tableViewHeightForHeaderInSection(ui::TableView& tableView, int64_t section) {
  // A titleless section gets height 0, so no empty band shows.
  return tableViewTitleForHeaderInSection(tableView, section) ? std::optional<double>(kHeaderHeight) : std::optional<double>(0);
}

void QMContactChooser::cancel() { dismissViewControllerAnimated(true); }

// Replaces the results wholesale; they keep list order as sections_.search returns them.
void QMContactChooser::filterContentForSearchText(const std::string& text) { resultArray_ = sections_.search(text); }

bool QMContactChooser::isChosen(const Contact& contact) const {
  // Compares shared pointers, so two contact objects with the same number are chosen separately.
  return std::find(chosenArray_.begin(), chosenArray_.end(), contact) != chosenArray_.end();
}

bool QMContactChooser::isMainTable(const ui::TableView& tableView) const {
  // Any table other than the outlet's is treated as the search results.
  return contactsListTableView().get() == &tableView;
}

QMContactChooser::Contact QMContactChooser::contactAt(ui::TableView& tableView, const ui::IndexPath& indexPath) const {
  if (isMainTable(tableView)) return sections_.contactAt(indexPath.section, indexPath.row);
  // A results row outside resultArray_ yields a null contact, and callers skip it.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int64_t>(resultArray_.size())) return nullptr;
  return resultArray_[static_cast<size_t>(indexPath.row)];
}

int64_t QMContactChooser::numberOfSectionsInTableView(ui::TableView& tableView) {
  // Search results always form a single section.
  return isMainTable(tableView) ? sections_.numberOfSections() : 1;
}

int64_t QMContactChooser::tableViewNumberOfRowsInSection(ui::TableView& tableView, int64_t section) {
  if (!isMainTable(tableView)) return static_cast<int64_t>(resultArray_.size());
  return static_cast<int64_t>(sections_.contactsInSection(section).size());
}

std::shared_ptr<ui::TableViewCell> QMContactChooser::tableViewCellForRowAtIndexPath(ui::TableView& tableView,
                                                                                      const ui::IndexPath& indexPath) {
  auto cell = QMContactsListCell::dequeue(tableView);
  if (auto contact = contactAt(tableView, indexPath)) cell->show(*contact, isChosen(contact));
  return cell;
}

std::optional<std::string> QMContactChooser::tableViewTitleForHeaderInSection(ui::TableView& tableView, int64_t section) {
  if (!isMainTable(tableView)) return std::nullopt;
  return sections_.headerTitle(section);
}

std::vector<std::string> QMContactChooser::sectionIndexTitlesForTableView(ui::TableView& tableView) {
  if (!isMainTable(tableView)) return {};
  return sections_.indexTitles();
}

int64_t QMContactChooser::tableViewSectionForSectionIndexTitle(ui::TableView& tableView, const std::string&,
                                                               int64_t index) {
  // For example, index 0 (the search symbol) has no section, so the list scrolls to
  // kSearchBarOffset to reveal the search bar, and NSNotFound stops the table from scrolling
  // itself; index 3 returns section 2.
  const auto section = sections_.sectionForIndexTitle(index);
  if (section) return *section;
  tableView.setContentOffset({0, kSearchBarOffset});
  return ui::NSNotFound;
}

std::optional<double> QMContactChooser::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return QMContactsListCell::kHeight;
}

void QMContactChooser::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  auto contact = contactAt(tableView, indexPath);
  if (!contact) return;
  // The cell is null when the row is off screen; the choice still changes, and isChosen marks it
  // when the row is next filled.
  auto cell = std::dynamic_pointer_cast<QMContactsListCell>(tableView.cellForRowAtIndexPath(indexPath));
  if (isChosen(contact)) {
    // isChosen has just found the contact, so this find cannot return end.
    chosenArray_.erase(std::find(chosenArray_.begin(), chosenArray_.end(), contact));
    if (cell) cell->setChosen(false);
  } else if (mayChooseMore()) {
    chosenArray_.push_back(contact);
    if (cell) cell->setChosen(true);
  }
  // Fires even when mayChooseMore refused, with the choice unchanged.
  choiceDidChange();
}

bool QMContactChooser::searchDisplayControllerShouldReloadTableForSearchString(ui::SearchDisplayController&,
                                                                              const std::string& searchString) {
  // Returning true makes the search controller reload its results table after every change of
  // text.
  filterContentForSearchText(searchString);
  return true;
}

void QMContactChooser::searchDisplayControllerWillHideSearchResultsTableView(ui::SearchDisplayController&,
                                                                            ui::TableView&) {
  // Marks made among the results show in the list too.
  if (auto table = contactsListTableView()) table->reloadData();
}
