// The contact choosers: the "@Ta" picker's sections, index and search over a fixture address
// book, its choice of at most five and the "/at.do" request the operator's server decrypts; the
// invitation chooser, the free invitation and its "/onekeyshare.do" request; the cards that add a
// number and invite; the address-book explanation's two answers; both choosers opened as the first
// screens after a launch, in a process of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "platform/ui/find.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/nib.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/screen.h"
#include "src/app/qm_nib_classes.h"
#include "src/global/qm_server_hosts.h"
#include "src/global/qm_vendor_entry.h"
#include "src/contacts/qm_at_ta_opener.h"
#include "src/contacts/qm_contact_sections.h"
#include "src/contacts/qm_contacts_list_cell.h"
#include "src/contacts/qm_contacts_list_view_controller.h"
#include "src/invite/qm_alert_view.h"
#include "src/invite/qm_free_invite_view_controller.h"
#include "src/invite/qm_invite_alert_view.h"
#include "src/invite/qm_invite_contacts_chosen_view_controller.h"
#include "src/invite/qm_invite_view_controller.h"
#include "src/homepage/qm_contact_declare_view.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/text_attributes.h"
#include "tests/app/launch_fixture.h"

namespace qmtest {
namespace {

// Builds a fake address-book entry with the given first name and one mobile-labelled phone per
// number, kept in the given order; a person given two numbers later shows as two rows, as 李四 does.
dev::Person person(std::string name, std::vector<std::string> phones) {
  dev::Person p;
  p.firstName = std::move(name);
  for (auto& phone : phones) p.phones.push_back({dev::kPersonPhoneMobileLabel, std::move(phone)});
  return p;
}

// Fixture for the "@Ta" picker; root_ holds the plain screen the picker is presented from, and
// presented() reads it to tell whether the picker has closed.
class PickerTest : public LaunchTest {
 protected:
  PickerTest() {
    signIn();
    // Clears the recorded analytics events so that counts such as those in the send test start
    // from zero for each test.
    QMAnalytics::resetForTesting();
    QMContactsListViewController::staticClass();
    // What a launch registers before its first nib; these screens are opened without one.
    QMNibClasses::registerAll();
  }

  // Address-book order on purpose: 阿明 before Abby, so a sorted section would differ.
  static void fillFixtureBook() {
    // Marking the shared fake book authorized lets the picker read the people as soon as it loads.
    auto& book = dev::FakeAddressBook::shared();
    book.setAuthorizationStatus(dev::AuthorizationStatus::Authorized);
    // Seven people giving the letters A (阿明, Abby), L (李四), T (他爸) and Z (张三), plus an empty name
    // and "1号", which both land under "#"; 李四 carries two numbers.
    book.setPeople({person("张三", {"13900000001"}), person("", {"13900000002"}), person("1号", {"13900000005"}),
                    person("李四", {"13900000003", "13900000004"}), person("阿明", {"13900000006"}),
                    person("Abby", {"13900000007"}), person("他爸", {"13900000008"})});
  }
  // Only the empty name and "1号", so every contact falls under "#" and no letter section exists.
  static void fillBookWithoutLetters() {
    auto& book = dev::FakeAddressBook::shared();
    book.setAuthorizationStatus(dev::AuthorizationStatus::Authorized);
    book.setPeople({person("", {"13900000002"}), person("1号", {"13900000005"})});
  }

  // The picker for secret 77, presented in its navigation controller from a plain screen.
  std::shared_ptr<QMContactsListViewController> presentPicker() {
    // A fresh root on each call replaces the previous one, so presented() always speaks of the
    // latest picker; view() loads the root before it presents.
    root_ = std::make_shared<ui::ViewController>();
    root_->view();
    auto picker = std::make_shared<QMContactsListViewController>();
    picker->setSecretID(77);
    picker->setSecretContent("一个秘密");
    root_->presentViewController(std::make_shared<ui::NavigationController>(picker), false);
    // Loading the picker's view builds its table and sections from the book as it stands now, so
    // the book must be filled before this call.
    picker->view();
    return picker;
  }
  // False both when nothing has been presented and once the picker has been dismissed.
  bool presented() const { return root_ && root_->presentedViewController() != nullptr; }

  // Renders each contact as "name/phone", with a missing part left empty; the nameless person
  // gives "/13900000002".
  static std::vector<std::string> names(const std::vector<QMContactSections::Contact>& contacts) {
    std::vector<std::string> found;
    for (const auto& contact : contacts) found.push_back(contact->name().value_or("") + "/" + contact->phone().value_or(""));
    return found;
  }
  // Taps the row showing phone in the main table.
  static void tapPhone(QMContactChooser& chooser, const std::string& phone) {
    // Walks sections and rows in order and selects the first row whose phone matches, through the
    // same delegate method a tap calls; a phone found nowhere fails the test without stopping it.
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
  // Advances the fake clock two seconds, past the present and dismiss animations, then runs the
  // pending view passes so frames and superviews are up to date.
  void finishAnimations() {
    clock_->advance(2);
    ui::View::flushPendingPasses();
  }

  // Shared with InviteTest, whose openChooser also replaces it.
  std::shared_ptr<ui::ViewController> root_;
};

// The index is the search symbol, then the letters present, then "#"; section A keeps address-book
// order, 阿明 before Abby, rather than a sorted order.
TEST_F(PickerTest, SectionsFollowTheLettersInAddressBookOrderWithTheRestUnderHash) {
  fillFixtureBook();
  auto picker = presentPicker();
  const auto& sections = picker->sections();
  EXPECT_EQ(sections.indexTitles(),
            (std::vector<std::string>{ui::UITableViewIndexSearch, "A", "L", "T", "Z", "#"}));
  // Five sections, A, L, T, Z and "#"; the search symbol is in the index but has no section, which
  // is why "#" is section 4.
  ASSERT_EQ(sections.numberOfSections(), 5);
  EXPECT_EQ(names(sections.contactsInSection(0)), (std::vector<std::string>{"阿明/13900000006", "Abby/13900000007"}));
  // One person with two numbers: two rows.
  EXPECT_EQ(names(sections.contactsInSection(1)), (std::vector<std::string>{"李四/13900000003", "李四/13900000004"}));
  EXPECT_EQ(names(sections.contactsInSection(4)), (std::vector<std::string>{"/13900000002", "1号/13900000005"}));
  auto table = picker->contactsListTableView();
  ASSERT_TRUE(table);
  // Header titles are the index titles without the search symbol, so section 4 is titled "#".
  EXPECT_EQ(picker->tableViewTitleForHeaderInSection(*table, 4), "#");
  EXPECT_EQ(table->sectionIndexTitles(), sections.indexTitles());

  // An empty name shows as a blank line over its number.
  auto cell = std::dynamic_pointer_cast<QMContactsListCell>(
      picker->tableViewCellForRowAtIndexPath(*table, ui::IndexPath::indexPathForRow(0, 4)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->nameLabel()->text(), " ");
  EXPECT_EQ(cell->phoneLabel()->text(), "13900000002");
  // A row not yet chosen shows the unchecked box image.
  EXPECT_EQ(cell->chosenImageView()->image()->name(), "checkbox_normal.png");

  // The index: the search symbol shows the search bar and no section; a letter its section.
  table->setContentOffset({0, 300});
  // Picking the search symbol returns NSNotFound and scrolls from 300 back to -64, where the
  // search bar shows.
  EXPECT_EQ(picker->tableViewSectionForSectionIndexTitle(*table, ui::UITableViewIndexSearch, 0), ui::NSNotFound);
  EXPECT_EQ(table->contentOffset().y, -64);
  // Index position 2 is "L": position 0 is the search symbol and position 1 is "A", so "L" maps to
  // section 1.
  EXPECT_EQ(picker->tableViewSectionForSectionIndexTitle(*table, "L", 2), 1);
}

TEST_F(PickerTest, ABookWithoutLettersStillListsItsContactsUnderHash) {
  fillBookWithoutLetters();
  auto picker = presentPicker();
  // Without letters the index holds only the search symbol and "#", and the one section holds both
  // contacts.
  EXPECT_EQ(picker->sections().indexTitles(), (std::vector<std::string>{ui::UITableViewIndexSearch, "#"}));
  ASSERT_EQ(picker->sections().numberOfSections(), 1);
  EXPECT_EQ(picker->sections().contactsInSection(0).size(), 2u);

  // And an empty book is an empty table.
  dev::FakeAddressBook::shared().setPeople({});
  auto empty = presentPicker();
  // An empty book gets no index at all, not even the search symbol.
  EXPECT_TRUE(empty->sections().indexTitles().empty());
  EXPECT_EQ(empty->tableViewNumberOfRowsInSection(*empty->contactsListTableView(), 0), 0);
}

// The same letters in two cases give different results: "ab" finds only Abby, while "AB" finds
// Abby and also 他爸; digits match anywhere in a number, so "0004" finds 李四's second number.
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
  // Each text replaces the previous filter; the matches are read from resultArray.
  for (const auto& [text, expected] : cases) {
    picker->filterContentForSearchText(text);
    EXPECT_EQ(names(picker->resultArray()), expected) << text;
  }
}

// Five taps reach the limit and the title shows "5/5"; a sixth tap is refused with a toast and
// changes neither the choice nor the title.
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
  // After one removal the sixth number fits, bringing the count back to five: 2, 3, 4, 5 and 6 are
  // now chosen.
  tapPhone(*picker, "13900000006");
  EXPECT_EQ(picker->rightButton()->currentTitle(), "完成(5/5)");

  // A choice among the search results shows in the list once the search ends.
  tapPhone(*picker, "13900000002");
  picker->searchBar()->becomeFirstResponder();
  // Typing in the search bar filters through the search controller and leaves Abby as the only
  // result, row 0 of the results table.
  picker->searchBar()->insertText("Abby");
  auto results = picker->searchController()->searchResultsTableView();
  ASSERT_EQ(picker->resultArray().size(), 1u);
  // The results table goes through the same delegate method as the main table, with its own index
  // path.
  picker->tableViewDidSelectRowAtIndexPath(*results, ui::IndexPath::indexPathForRow(0, 0));
  picker->searchController()->setActive(false);
  auto table = picker->contactsListTableView();
  auto abby = std::dynamic_pointer_cast<QMContactsListCell>(
      picker->tableViewCellForRowAtIndexPath(*table, ui::IndexPath::indexPathForRow(1, 0)));
  ASSERT_TRUE(abby);
  EXPECT_EQ(abby->nameLabel()->text(), "Abby");
  EXPECT_EQ(abby->chosenImageView()->image()->name(), "checkbox_chosen.png");
}

// Confirming an empty choice just dismisses: no "/at.do" form reaches the server and no analytics
// event is recorded.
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
  // Chosen as 13900000004 then 13900000001; the request below lists the phones in that tap order,
  // not sorted.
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
  // After success both bar buttons stay disabled until the picker closes.
  EXPECT_FALSE(picker->navigationItem()->leftBarButtonItem()->isEnabled());
  EXPECT_FALSE(picker->navigationItem()->rightBarButtonItem()->isEnabled());
  const auto events = QMAnalytics::recordedEvents();
  EXPECT_EQ(std::count(events.begin(), events.end(), "2355_invite_friend_viewpost_success"), 1);
  // At 0.4 s the picker is still presented; finishAnimations then moves past the half-second close
  // and its animation.
  clock_->advance(0.4);
  EXPECT_TRUE(presented());
  finishAnimations();
  EXPECT_FALSE(presented());
}

TEST_F(PickerTest, AFailedSendKeepsThePickerAndItsChoice) {
  fillFixtureBook();
  auto picker = presentPicker();
  tapPhone(*picker, "13900000001");
  // Makes the next "/at.do" answer carry status -3, which the picker treats as a failure.
  server().script("/at.do", {.status = -3});
  picker->chosenAction();
  settle();
  EXPECT_EQ(toasts().back(), "@Ta失败，请重新尝试");
  finishAnimations();
  EXPECT_TRUE(presented());
  EXPECT_EQ(picker->chosenArray().size(), 1u);
  // The right button is enabled again, so the same choice can be sent once more.
  EXPECT_TRUE(picker->navigationItem()->rightBarButtonItem()->isEnabled());
}

// --- Invitations

class InviteTest : public PickerTest {
 protected:
  InviteTest() {
    QMInviteViewController::staticClass();
    QMInviteContactsChosenViewController::staticClass();
    QMFreeInviteViewController::staticClass();
  }
  // The introduction presented from a plain screen, and the chooser it opens.
  std::shared_ptr<QMInviteContactsChosenViewController> openChooser() {
    // Presents the introduction from a fresh root and taps its one-click invite button; the
    // chooser arrives inside a navigation controller presented by the introduction, and null comes
    // back when nothing was presented.
    root_ = std::make_shared<ui::ViewController>();
    root_->view();
    intro_ = std::make_shared<QMInviteViewController>();
    root_->presentViewController(std::make_shared<ui::NavigationController>(intro_), false);
    intro_->view();
    intro_->oneClickInviteButton()->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
    finishAnimations();
    auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(intro_->presentedViewController());
    if (!navigation) return nullptr;
    auto chooser = std::dynamic_pointer_cast<QMInviteContactsChosenViewController>(navigation->topViewController());
    // Loading the chooser's view builds its sections from the book.
    if (chooser) chooser->view();
    return chooser;
  }
  // Types phone into the add card and confirms; the card.
  static std::shared_ptr<QMAlertView> addNumber(QMInviteContactsChosenViewController& chooser, const std::string& phone) {
    // addContact shows the add card on the navigation controller's view; the last QMAlertView
    // among its subviews is taken as the card, and null is returned when none appeared.
    chooser.addContact();
    std::shared_ptr<QMAlertView> card;
    for (const auto& view : chooser.navigationController()->view()->subviews())
      if (auto found = std::dynamic_pointer_cast<QMAlertView>(view)) card = found;
    if (!card) return nullptr;
    card->textField()->setText(phone);
    card->confirmButton()->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
    return card;
  }
  // The free invitation pushed for the chooser's choice.
  std::shared_ptr<QMFreeInviteViewController> next(QMInviteContactsChosenViewController& chooser) {
    // The right button pushes the free invitation; null is returned when the top controller is not
    // one.
    chooser.rightButton()->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
    finishAnimations();
    auto invite = std::dynamic_pointer_cast<QMFreeInviteViewController>(chooser.navigationController()->topViewController());
    if (invite) invite->view();
    return invite;
  }
  // Clearing first and then inserting means each call replaces the whole nickname instead of
  // appending to it.
  static void typeNickName(QMFreeInviteViewController& invite, const std::string& name) {
    auto field = invite.nameTextField();
    field->becomeFirstResponder();
    field->setText("");
    field->insertText(name);
  }

  // Kept so tests can check whether the chooser is still presented over the introduction.
  std::shared_ptr<QMInviteViewController> intro_;
};

TEST_F(InviteTest, WithoutTheAddressBookTheIntroductionSaysSoAndOpensNothing) {
  fillAddressBook(dev::AuthorizationStatus::Denied, 2);
  // With access denied nothing is presented, so openChooser returns null and an alert explains how
  // to grant access.
  EXPECT_FALSE(openChooser());
  auto alert = ui::AlertView::lastVisibleAlertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "访问通讯录失败");
  EXPECT_EQ(alert->message(), "一键邀请功能需要访问您的通讯录，请前往设置>隐私>通讯录对【Quillmere】进行授权。");
  EXPECT_EQ(intro_->oneClickInviteButton()->currentTitle(), "立即免费邀请");
}

TEST_F(InviteTest, ATypedNumberBecomesAChosenRowUnderNew) {
  fillFixtureBook();
  auto chooser = openChooser();
  ASSERT_TRUE(chooser);
  // The chooser adds "新", for typed numbers, between the search symbol and the letters.
  EXPECT_EQ(chooser->sections().indexTitles(),
            (std::vector<std::string>{ui::UITableViewIndexSearch, "新", "A", "L", "T", "Z", "#"}));
  EXPECT_EQ(chooser->rightButton()->currentTitle(), "下一步(0)");
  // The no-contacts image stays hidden while the book has contacts.
  EXPECT_TRUE(chooser->noContactsImageView()->isHidden());

  // "12345" is refused with a toast, and the card stays on screen after its animations until
  // dismissed by hand.
  auto refused = addNumber(*chooser, "12345");
  ASSERT_TRUE(refused);
  EXPECT_EQ(toasts(), std::vector<std::string>{"请输入正确的手机号码"});
  finishAnimations();
  EXPECT_TRUE(refused->superview());
  refused->dismiss();

  // The spaces around the number are trimmed; the added number is chosen at once, so the count
  // becomes 1 and the card closes.
  auto card = addNumber(*chooser, " 13812345678 ");
  ASSERT_TRUE(card);
  EXPECT_EQ(toasts().back(), "成功添加邀请人");
  EXPECT_EQ(chooser->rightButton()->currentTitle(), "下一步(1)");
  finishAnimations();
  EXPECT_FALSE(card->superview());
  auto table = chooser->contactsListTableView();
  // The "新" section appears in the index but has no header title.
  EXPECT_FALSE(chooser->tableViewTitleForHeaderInSection(*table, 0));
  auto row = std::dynamic_pointer_cast<QMContactsListCell>(
      chooser->tableViewCellForRowAtIndexPath(*table, ui::IndexPath::indexPathForRow(0, 0)));
  ASSERT_TRUE(row);
  // A typed number has no name, so the number shows in both labels.
  EXPECT_EQ(row->nameLabel()->text(), "13812345678");
  EXPECT_EQ(row->phoneLabel()->text(), "13812345678");
  EXPECT_EQ(row->chosenImageView()->image()->name(), "checkbox_chosen.png");
  // Typed numbers are searched by their digits too.
  chooser->filterContentForSearchText("3812");
  EXPECT_EQ(names(chooser->resultArray()), std::vector<std::string>{"13812345678/13812345678"});
}

TEST_F(InviteTest, BooksWithoutLettersShowHashAndNewAndAnEmptyBookGainsNewAlone) {
  fillBookWithoutLetters();
  auto chooser = openChooser();
  ASSERT_TRUE(chooser);
  // "新" is section 0, so the two contacts under "#" are in section 1.
  EXPECT_EQ(chooser->sections().indexTitles(), (std::vector<std::string>{ui::UITableViewIndexSearch, "新", "#"}));
  EXPECT_EQ(chooser->sections().contactsInSection(1).size(), 2u);

  dev::FakeAddressBook::shared().setPeople({});
  auto empty = openChooser();
  ASSERT_TRUE(empty);
  // An empty book gives no index and shows the no-contacts image.
  EXPECT_TRUE(empty->sections().indexTitles().empty());
  EXPECT_FALSE(empty->noContactsImageView()->isHidden());
  addNumber(*empty, "13812345678");
  // The first typed number brings back the index with "新" alone and hides the image.
  EXPECT_EQ(empty->sections().indexTitles(), (std::vector<std::string>{ui::UITableViewIndexSearch, "新"}));
  EXPECT_TRUE(empty->noContactsImageView()->isHidden());
  EXPECT_EQ(empty->sections().contactsInSection(0).size(), 1u);
}

TEST_F(InviteTest, SelectAllChoosesEveryoneAndTheButtonSaysWhatItWillDo) {
  fillBookWithoutLetters();
  auto chooser = openChooser();
  ASSERT_TRUE(chooser);
  // The select-all button's title says what the next tap does.
  EXPECT_EQ(chooser->allChosenButton()->currentTitle(), "全选");
  chooser->allChosenButton()->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  EXPECT_EQ(chooser->chosenArray().size(), 2u);
  EXPECT_EQ(chooser->allChosenButton()->currentTitle(), "取消全选");
  EXPECT_EQ(chooser->rightButton()->currentTitle(), "下一步(2)");
  // Deselecting one row.
  tapPhone(*chooser, "13900000002");
  EXPECT_EQ(chooser->allChosenButton()->currentTitle(), "全选");
  tapPhone(*chooser, "13900000002");
  EXPECT_EQ(chooser->allChosenButton()->currentTitle(), "取消全选");
  // With everyone chosen, calling the button's action directly clears the whole choice, as a
  // second tap would.
  chooser->allContactsChosen();
  EXPECT_TRUE(chooser->chosenArray().empty());
  EXPECT_EQ(chooser->allChosenButton()->currentTitle(), "全选");
  EXPECT_EQ(chooser->rightButton()->currentTitle(), "下一步(0)");
  // With nothing chosen, confirming only shows a toast.
  chooser->chosenAction();
  EXPECT_EQ(toasts().back(), "请至少选择一位邀请人");
}

TEST_F(InviteTest, TheNickNameShowsInThePreviewAndTheInvitationSendsBothListsThenReturns) {
  fillFixtureBook();
  auto chooser = openChooser();
  ASSERT_TRUE(chooser);
  // One book contact and one typed number; the request below keeps them in separate lists,
  // contactPhones and activityPhones.
  tapPhone(*chooser, "13900000003");
  addNumber(*chooser, "13812345678");
  auto invite = next(*chooser);
  ASSERT_TRUE(invite);
  const std::string sms = QMInviteText::smsText();
  // Before any nickname is typed the preview is the stock SMS text.
  EXPECT_EQ(invite->contentLabel()->attributedText().string(), sms);

  typeNickName(*invite, "小明");
  auto preview = invite->contentLabel()->attributedText();
  EXPECT_EQ(preview.string(), "您的联系人 小明 在“Quillmere”发布了几条朋友的秘密，他邀请你来查看！下载链接：" +
                                  QMServerHosts::current().shareSiteBase + "/d.html");
  ns::Range coloured;
  // "您的联系人 " is five characters plus a space, so the nickname starts at index 6 and "小明" covers
  // two units, the coloured range {6, 2}.
  auto colour = ui::colorFromValue(preview.attribute(ui::kForegroundColorAttributeName, 6, &coloured));
  ASSERT_TRUE(colour);
  EXPECT_EQ(*colour, QMInviteText::nameColor());
  EXPECT_EQ(coloured, (ns::Range{6, 2}));

  // Eleven units are refused, ten are sent.
  typeNickName(*invite, "一二三四五六七八九十A");
  invite->freeInviteAction();
  EXPECT_EQ(toasts().back(), "昵称长度不能超过10个字符");
  settle();
  EXPECT_TRUE(server().formAPI().invitations().empty());
  typeNickName(*invite, "一二三四五六七八九十");
  invite->freeInviteAction();
  settle();
  const auto sent = server().formAPI().invitations();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].nickname, "一二三四五六七八九十");
  EXPECT_EQ(sent[0].contactPhones, std::vector<std::string>{"13900000003"});
  EXPECT_EQ(sent[0].activityPhones, std::vector<std::string>{"13812345678"});
  // The content sent is exactly the preview text on screen.
  EXPECT_EQ(sent[0].content, invite->contentLabel()->attributedText().string());
  EXPECT_EQ(toasts().back(), "邀请成功");
  // Once sent, the back button is disabled until the screen returns to the introduction.
  EXPECT_FALSE(invite->navigationItem()->leftBarButtonItem()->isEnabled());

  // 1.2 s later the user is back on the introduction.
  clock_->advance(1.1);
  EXPECT_TRUE(intro_->presentedViewController());
  finishAnimations();
  EXPECT_FALSE(intro_->presentedViewController());
}

TEST_F(InviteTest, ListsJoinWithCarriageReturnsAndAnEmptyListIsEmpty) {
  fillFixtureBook();
  auto chooser = openChooser();
  ASSERT_TRUE(chooser);
  tapPhone(*chooser, "13900000003");
  tapPhone(*chooser, "13900000004");
  auto invite = next(*chooser);
  ASSERT_TRUE(invite);
  // A nickname of spaces is sent as an empty string.
  typeNickName(*invite, "   ");
  invite->freeInviteAction();
  settle();
  const auto sent = server().formAPI().invitations();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].nickname, "");
  // The two chosen contacts are joined with a single carriage return, and having no typed numbers
  // gives an empty activityContacts.
  EXPECT_EQ(std::count(sent[0].contacts.begin(), sent[0].contacts.end(), '\r'), 1);
  EXPECT_EQ(sent[0].contactPhones, (std::vector<std::string>{"13900000003", "13900000004"}));
  EXPECT_EQ(sent[0].activityContacts, "");
}

TEST_F(InviteTest, SensitiveContentKeepsTheScreenAndOtherFailuresSaySo) {
  fillFixtureBook();
  auto chooser = openChooser();
  ASSERT_TRUE(chooser);
  tapPhone(*chooser, "13900000003");
  auto invite = next(*chooser);
  ASSERT_TRUE(invite);
  // -112 gets the sensitive-word message and -3 the general failure; both keep the invitation on
  // top with the back button enabled.
  const std::pair<int32_t, const char*> cases[] = {{-112, "发送失败，内容包含敏感词"}, {-3, "邀请失败，请重新尝试"}};
  for (const auto& [code, text] : cases) {
    // Each script applies to the next "/onekeyshare.do" request, so every case answers its own
    // send.
    server().script("/onekeyshare.do", {.status = code});
    invite->freeInviteAction();
    settle();
    EXPECT_EQ(toasts().back(), text) << code;
    finishAnimations();
    EXPECT_EQ(chooser->navigationController()->topViewController(), invite);
    EXPECT_TRUE(invite->navigationItem()->leftBarButtonItem()->isEnabled());
  }
}

TEST_F(InviteTest, TheInvitationCardPreviewsTheNameAndHandsItOnTrimmed) {
  // Records each name the card hands to its delegate.
  struct Delegate : QMInviteAlertViewDelegate {
    std::vector<std::string> names;
    void inviteAlertViewInviteName(QMInviteAlertView&, const std::string& name) override { names.push_back(name); }
  };
  auto delegate = std::make_shared<Delegate>();
  auto holder = std::make_shared<ui::View>(ui::Screen::mainScreen()->bounds());
  auto card = std::make_shared<QMInviteAlertView>("名字", "邀请你来看秘密", delegate, "邀请");
  // The name goes in after the first two characters of the text: "邀请" + " 阿明 " + "你来看秘密" gives the
  // preview checked below, untrimmed.
  card->setInsertNameIndex(2);
  card->showInView(holder);
  auto field = card->nameField();
  field->becomeFirstResponder();
  field->insertText(" 阿明 ");
  EXPECT_EQ(card->shareContent(), "邀请 阿明 你来看秘密");
  // The keyboard came up with the field: the card sits 65 points above its place, centred.
  finishAnimations();
  // A 240 by 200 card centred on a 320 by 568 screen rests at (40, 184), so with the keyboard up
  // its top is at 119.
  const gfx::Rect rest{{(320 - 240) / 2.0, (568 - 200) / 2.0}, {240, 200}};
  EXPECT_EQ(card->containerView()->frame().origin.y, rest.origin.y - 65);
  // The keyboard-will-hide notification puts the card back at its resting frame.
  ns::NotificationCenter::defaultCenter().postNotificationName(ui::UIKeyboardWillHideNotification);
  finishAnimations();
  EXPECT_EQ(card->containerView()->frame(), rest);
  card->confirmButton()->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  // The preview keeps the spaces, but the delegate receives the name trimmed.
  EXPECT_EQ(delegate->names, std::vector<std::string>{"阿明"});
  finishAnimations();
  EXPECT_FALSE(card->superview());
}

// --- The address-book explanation

TEST_F(PickerTest, NotNowReportsNoWithoutAskingAndDiscoverReportsTheAnswerAfterTheUpload) {
  auto& book = dev::FakeAddressBook::shared();
  // An undetermined status lets the "allow" button below raise the system prompt, which
  // promptCount counts.
  book.setAuthorizationStatus(dev::AuthorizationStatus::NotDetermined);
  book.setPeople({person("张三", {"13900000001"})});
  auto holder = std::make_shared<ui::View>(ui::Screen::mainScreen()->bounds());
  size_t reloads = 0;
  // Counts the home-reload notifications that the explanation posts.
  ns::NotificationCenter::defaultCenter().addObserver(this, "kHomeReloadNotification", nullptr,
                                                      [&](const ns::Notification&) { ++reloads; });

  auto refuse = std::make_shared<QMContactDeclareView>(holder->bounds(), nullptr);
  holder->addSubview(refuse);
  // "Not now" never prompts: it reports 0, posts one reload and removes the view once its
  // animation ends.
  refuse->notAllowedButton()->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
  settle();
  EXPECT_EQ(book.promptCount(), 0u);
  EXPECT_EQ(server().formAPI().permissionReports(), std::vector<int32_t>{0});
  EXPECT_EQ(reloads, 1u);
  finishAnimations();
  EXPECT_FALSE(refuse->superview());

  // Allowing twice, answering no and then yes: each run prompts once, the report carries the
  // answer, and only a yes uploads the contacts.
  for (const bool granted : {false, true}) {
    SCOPED_TRACE(granted);
    book.setAuthorizationStatus(dev::AuthorizationStatus::NotDetermined);
    book.setUserAnswer(granted);
    const size_t reports = server().formAPI().permissionReports().size();
    auto ask = std::make_shared<QMContactDeclareView>(holder->bounds(), nullptr);
    holder->addSubview(ask);
    ask->allowedButton()->sendActionsForControlEvents(ui::UIControlEventTouchUpInside);
    // The answer and its report arrive after the tap, so the test waits for the new report before
    // checking it.
    waitFor([&] { return server().formAPI().permissionReports().size() == reports + 1; });
    settle();
    EXPECT_EQ(server().formAPI().permissionReports().back(), granted ? 1 : 0);
    EXPECT_EQ(server().formAPI().formsTo("/contact/upload.do").size(), granted ? 1u : 0u);
  }
  EXPECT_EQ(book.promptCount(), 2u);
  // The observer's block captures the local counter by reference, so it is removed before the test
  // returns.
  ns::NotificationCenter::defaultCenter().removeObserver(this);
}

// --- The choosers as the first screens after a launch

// Each opening runs in a process of its own in which nothing has run but the launch, so that no
// earlier screen has touched the classes the chooser's nib names.
class FirstScreenTest : public LaunchTest {
 protected:
  // Under the threadsafe death-test style each EXPECT_EXIT child runs the test binary again from
  // its start, so only the launch has run before the chooser opens.
  FirstScreenTest() {
    signIn();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }

  // Runs in the child: launches, lets open() present its screen, and exits 0 when every text is
  // on screen, else 1 naming those missing.
  [[noreturn]] void launchAndFind(const std::function<void()>& open, const std::vector<std::string>& texts) {
    // The book is filled in the child, before launch, so the chooser reads two named people.
    auto& book = dev::FakeAddressBook::shared();
    book.setAuthorizationStatus(dev::AuthorizationStatus::Authorized);
    book.setPeople({person("张三", {"13900000001"}), person("李四", {"13900000003"})});
    launch();
    settle();
    open();
    settle();
    // Two seconds and a pass let the presentation finish before the texts are searched.
    clock_->advance(2);
    ui::View::flushPendingPasses();
    std::string missing;
    for (const std::string& text : texts)
      if (!ui::find(text)) missing += " \"" + text + "\"";
    if (!missing.empty()) {
      std::fprintf(stderr, "not on screen:%s\n", missing.c_str());
      // _Exit ends the child without destructors or exit handlers; its exit code is what
      // EXPECT_EXIT checks, and the missing texts go to stderr.
      std::_Exit(1);
    }
    std::_Exit(0);
  }
};

TEST_F(FirstScreenTest, TheInvitationChooserAndTheAtTaPickerShowTheirRowsWhenOpenedFirst) {
  // Each EXPECT_EXIT runs in its own child, so the chooser and the picker are each the first
  // screen opened in their process.
  EXPECT_EXIT(launchAndFind(
                  [this] {
                    auto chooser = std::make_shared<QMInviteContactsChosenViewController>();
                    home()->presentViewController(std::make_shared<ui::NavigationController>(chooser), false);
                  },
                  {"全选", "张三", "李四"}),
              ::testing::ExitedWithCode(0), "");
  // Opens the "@Ta" picker through the opener, for secret 77.
  EXPECT_EXIT(launchAndFind([this] { QMAtTAOpener::presentContactPicker(home(), 77, "一个秘密"); },
                            {"选择联系人", "张三", "李四"}),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qmtest
