// The contact choosers: the "@Ta" picker's sections, index and search over a fixture address
// book, its choice of at most five and the "/at.do" request the operator's server decrypts; the
// invitation chooser, the free invitation and its "/onekeyshare.do" request; the cards that add a
// number and invite; the address-book explanation's two answers.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/nib.h"
#include "src/global/qm_vendor_entry.h"
#include "src/homepage/contacts/qm_contact_sections.h"
#include "src/homepage/contacts/qm_contacts_list_cell.h"
#include "src/homepage/contacts/qm_contacts_list_view_controller.h"
#include "tests/app/launch_fixture.h"

namespace qmtest {
namespace {

dev::Person person(std::string name, std::vector<std::string> phones) {
  dev::Person p;
  p.firstName = std::move(name);
  for (auto& phone : phones) p.phones.push_back({dev::kPersonPhoneMobileLabel, std::move(phone)});
  return p;
}

class PickerTest : public LaunchTest {
 protected:
  PickerTest() {
    signIn();
    QMAnalytics::resetForTesting();
    QMContactsListViewController::staticClass();
    QMContactsListCell::staticClass();
    ui::TableView::staticClass();
  }

  // Address-book order on purpose: 阿明 before Abby, so a sorted section would differ.
  static void fillFixtureBook() {
    auto& book = dev::FakeAddressBook::shared();
    book.setAuthorizationStatus(dev::AuthorizationStatus::Authorized);
    book.setPeople({person("张三", {"13900000001"}), person("", {"13900000002"}), person("1号", {"13900000005"}),
                    person("李四", {"13900000003", "13900000004"}), person("阿明", {"13900000006"}),
                    person("Abby", {"13900000007"}), person("他爸", {"13900000008"})});
  }
  static void fillBookWithoutLetters() {
    auto& book = dev::FakeAddressBook::shared();
    book.setAuthorizationStatus(dev::AuthorizationStatus::Authorized);
    book.setPeople({person("", {"13900000002"}), person("1号", {"13900000005"})});
  }

  // The picker for secret 77, presented in its navigation controller from a plain screen.
  std::shared_ptr<QMContactsListViewController> presentPicker() {
    root_ = std::make_shared<ui::ViewController>();
    root_->view();
    auto picker = std::make_shared<QMContactsListViewController>();
    picker->setSecretID(77);
    picker->setSecretContent("一个秘密");
    root_->presentViewController(std::make_shared<ui::NavigationController>(picker), false);
    picker->view();
    return picker;
  }
  bool presented() const { return root_ && root_->presentedViewController() != nullptr; }

  static std::vector<std::string> names(const std::vector<QMContactSections::Contact>& contacts) {
    std::vector<std::string> found;
    for (const auto& contact : contacts) found.push_back(contact->name().value_or("") + "/" + contact->phone().value_or(""));
    return found;
  }
  // Taps the row showing phone in the main table.
  static void tapPhone(QMContactChooser& chooser, const std::string& phone) {
    auto table = chooser.contactsListTableView();
    const auto& sections = chooser.sections();
    for (int64_t s = 0; s < sections.numberOfSections(); ++s) {
      const auto& rows = sections.contactsInSection(s);
      for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r]->phone() == phone) {
          chooser.tableViewDidSelectRowAtIndexPath(*table, ui::IndexPath::indexPathForRow(static_cast<int64_t>(r), s));
          return;
        }
      }
    }
    ADD_FAILURE() << "no row shows " << phone;
  }
  void finishAnimations() {
    clock_->advance(2);
    ui::View::flushPendingPasses();
  }

  std::shared_ptr<ui::ViewController> root_;
};

TEST_F(PickerTest, SectionsFollowTheLettersInAddressBookOrderWithTheRestUnderHash) {
  fillFixtureBook();
  auto picker = presentPicker();
  const auto& sections = picker->sections();
  EXPECT_EQ(sections.indexTitles(),
            (std::vector<std::string>{ui::UITableViewIndexSearch, "A", "L", "T", "Z", "#"}));
  ASSERT_EQ(sections.numberOfSections(), 5);
  EXPECT_EQ(names(sections.contactsInSection(0)), (std::vector<std::string>{"阿明/13900000006", "Abby/13900000007"}));
  // One person with two numbers: two rows.
  EXPECT_EQ(names(sections.contactsInSection(1)), (std::vector<std::string>{"李四/13900000003", "李四/13900000004"}));
  EXPECT_EQ(names(sections.contactsInSection(4)), (std::vector<std::string>{"/13900000002", "1号/13900000005"}));
  auto table = picker->contactsListTableView();
  ASSERT_TRUE(table);
  EXPECT_EQ(picker->tableViewTitleForHeaderInSection(*table, 4), "#");
  EXPECT_EQ(table->sectionIndexTitles(), sections.indexTitles());

  // An empty name shows as a blank line over its number.
  auto cell = std::dynamic_pointer_cast<QMContactsListCell>(
      picker->tableViewCellForRowAtIndexPath(*table, ui::IndexPath::indexPathForRow(0, 4)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->nameLabel()->text(), " ");
  EXPECT_EQ(cell->phoneLabel()->text(), "13900000002");
  EXPECT_EQ(cell->chosenImageView()->image()->name(), "checkbox_normal.png");

  // The index: the search symbol shows the search bar and no section; a letter its section.
  table->setContentOffset({0, 300});
  EXPECT_EQ(picker->tableViewSectionForSectionIndexTitle(*table, ui::UITableViewIndexSearch, 0), ui::NSNotFound);
  EXPECT_EQ(table->contentOffset().y, -64);
  EXPECT_EQ(picker->tableViewSectionForSectionIndexTitle(*table, "L", 2), 1);
}

TEST_F(PickerTest, ABookWithoutLettersStillListsItsContactsUnderHash) {
  fillBookWithoutLetters();
  auto picker = presentPicker();
  EXPECT_EQ(picker->sections().indexTitles(), (std::vector<std::string>{ui::UITableViewIndexSearch, "#"}));
  ASSERT_EQ(picker->sections().numberOfSections(), 1);
  EXPECT_EQ(picker->sections().contactsInSection(0).size(), 2u);

  // And an empty book is an empty table.
  dev::FakeAddressBook::shared().setPeople({});
  auto empty = presentPicker();
  EXPECT_TRUE(empty->sections().indexTitles().empty());
  EXPECT_EQ(empty->tableViewNumberOfRowsInSection(*empty->contactsListTableView(), 0), 0);
}

TEST_F(PickerTest, SearchMatchesNamesInAnyCasePhoneticsExactlyAndNumbers) {
  fillFixtureBook();
  auto picker = presentPicker();
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"ab", {"Abby/13900000007"}},
      {"AB", {"Abby/13900000007", "他爸/13900000008"}},
      {"李", {"李四/13900000003", "李四/13900000004"}},
      {"0004", {"李四/13900000004"}},
      {"xyz", {}},
  };
  for (const auto& [text, expected] : cases) {
    picker->filterContentForSearchText(text);
    EXPECT_EQ(names(picker->resultArray()), expected) << text;
  }
}

TEST_F(PickerTest, AtMostFiveAreChosenAndTheChoiceShowsInBothTables) {
  fillFixtureBook();
  auto picker = presentPicker();
  for (const char* phone : {"13900000001", "13900000002", "13900000003", "13900000004", "13900000005"})
    tapPhone(*picker, phone);
  EXPECT_EQ(picker->rightButton()->currentTitle(), "完成(5/5)");
  tapPhone(*picker, "13900000006");
  EXPECT_EQ(toasts(), std::vector<std::string>{"最多可选5位好友"});
  EXPECT_EQ(picker->chosenArray().size(), 5u);
  EXPECT_EQ(picker->rightButton()->currentTitle(), "完成(5/5)");

  // Removing one makes room again.
  tapPhone(*picker, "13900000001");
  EXPECT_EQ(picker->rightButton()->currentTitle(), "完成(4/5)");
  tapPhone(*picker, "13900000006");
  EXPECT_EQ(picker->rightButton()->currentTitle(), "完成(5/5)");

  // A choice among the search results shows in the list once the search ends.
  tapPhone(*picker, "13900000002");
  picker->searchBar()->becomeFirstResponder();
  picker->searchBar()->insertText("Abby");
  auto results = picker->searchController()->searchResultsTableView();
  ASSERT_EQ(picker->resultArray().size(), 1u);
  picker->tableViewDidSelectRowAtIndexPath(*results, ui::IndexPath::indexPathForRow(0, 0));
  picker->searchController()->setActive(false);
  auto table = picker->contactsListTableView();
  auto abby = std::dynamic_pointer_cast<QMContactsListCell>(
      picker->tableViewCellForRowAtIndexPath(*table, ui::IndexPath::indexPathForRow(1, 0)));
  ASSERT_TRUE(abby);
  EXPECT_EQ(abby->nameLabel()->text(), "Abby");
  EXPECT_EQ(abby->chosenImageView()->image()->name(), "checkbox_chosen.png");
}

TEST_F(PickerTest, ConfirmingWithNothingChosenClosesAndSendsNothing) {
  fillFixtureBook();
  auto picker = presentPicker();
  picker->chosenAction();
  finishAnimations();
  EXPECT_FALSE(presented());
  settle();
  EXPECT_TRUE(server().formAPI().formsTo("/at.do").empty());
  EXPECT_TRUE(QMAnalytics::recordedEvents().empty());
}

TEST_F(PickerTest, SendingAtTaTellsTheServerTheChosenNumbersAndClosesHalfASecondLater) {
  fillFixtureBook();
  auto picker = presentPicker();
  tapPhone(*picker, "13900000004");
  tapPhone(*picker, "13900000001");
  picker->rightButton()->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  settle();
  const auto alerts = server().formAPI().atTas();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].phones, (std::vector<std::string>{"13900000004", "13900000001"}));
  EXPECT_EQ(alerts[0].secretID, "77");
  EXPECT_EQ(alerts[0].content, "一个秘密");
  EXPECT_EQ(toasts().back(), "@Ta成功");
  EXPECT_FALSE(picker->navigationItem()->leftBarButtonItem()->isEnabled());
  EXPECT_FALSE(picker->navigationItem()->rightBarButtonItem()->isEnabled());
  const auto events = QMAnalytics::recordedEvents();
  EXPECT_EQ(std::count(events.begin(), events.end(), "2355_invite_friend_viewpost_success"), 1);
  clock_->advance(0.4);
  EXPECT_TRUE(presented());
  finishAnimations();
  EXPECT_FALSE(presented());
}

TEST_F(PickerTest, AFailedSendKeepsThePickerAndItsChoice) {
  fillFixtureBook();
  auto picker = presentPicker();
  tapPhone(*picker, "13900000001");
  server().script("/at.do", {.status = -3});
  picker->chosenAction();
  settle();
  EXPECT_EQ(toasts().back(), "@Ta失败，请重新尝试");
  finishAnimations();
  EXPECT_TRUE(presented());
  EXPECT_EQ(picker->chosenArray().size(), 1u);
  EXPECT_TRUE(picker->navigationItem()->rightBarButtonItem()->isEnabled());
}

}  // namespace
}  // namespace qmtest
