/*
 * Implements the invitation contact chooser on top of QMContactChooser, whose sections_ and
 * chosenArray_ hold the contacts and the current choice. The constructor registers the nib outlets
 * and actions for the class once. viewDidLoad installs the counting "next" button, empties the
 * choice and loads the contacts. Select-all and typed numbers both change chosenArray_ and then
 * refresh the counter and the select-all title. A typed number comes back through the QMAlertView
 * delegate call. The "next" step copies the choice into a pushed QMFreeInviteViewController and
 * refuses an empty choice.
 */
#include "src/invite/qm_invite_contacts_chosen_view_controller.h"

#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/global/qm_global.h"
#include "src/invite/qm_free_invite_view_controller.h"
#include "src/signup/qm_account_screen.h"

NS_DEFINE_CLASS(QMInviteContactsChosenViewController, QMContactChooser)

namespace {

constexpr gfx::Size kNextSize{60, 25};
constexpr double kTitlePadding = 16;
constexpr const char* kAllTitle = "全选";
constexpr const char* kNoneTitle = "取消全选";

}  // namespace

QMInviteContactsChosenViewController::QMInviteContactsChosenViewController() : QMContactChooser(kNibName) {
  // A function-local static, so the outlets and actions are registered on the class only when the
  // first instance is built.
  static const bool named = [] {
    using namespace QMAccountScreen;
    using Self = QMInviteContactsChosenViewController;
    addOutlet(staticClass(), "setNoContactsImageView:", &Self::noContactsImageView_);
    addOutlet(staticClass(), "setAllChosenButton:", &Self::allChosenButton_);
    addAction(staticClass(), "allContactsChosen:", &Self::allContactsChosen);
    addAction(staticClass(), "addContact:", &Self::addContact);
    return true;
  }();
  (void)named;
}

void QMInviteContactsChosenViewController::viewDidLoad() {
  std::weak_ptr<QMInviteContactsChosenViewController> weak =
      std::static_pointer_cast<QMInviteContactsChosenViewController>(shared_from_this());
  // The block holds the controller weakly so that the button's action does not keep the controller
  // alive.
  setUpChooser("下一步", kNextSize, [weak] {
    if (auto me = weak.lock()) me->chosenAction();
  });
  chosenArray_.clear();
  loadData();
}

void QMInviteContactsChosenViewController::loadData() {
  loadContacts(true);
  // The empty-state image is visible only when no contacts were loaded.
  if (auto empty = noContactsImageView()) empty->setHidden(!sections_.contacts().empty());
  showChosenCount();
  if (auto table = contactsListTableView()) table->reloadData();
}

void QMInviteContactsChosenViewController::showChosenCount() {
  if (!rightButton_) return;
  // The title carries the count, for example 3 chosen contacts gives "下一步(3)".
  rightButton_->setTitle("下一步(" + std::to_string(chosenArray_.size()) + ")", ui::UIControlStateNormal);
  rightButton_->sizeToFit();
  // Room round the title on the green.
  gfx::Rect frame = rightButton_->frame();
  // Height stays fixed at 25 while width grows by 16. For example, a title fitted at 70 wide
  // becomes 86x25.
  frame.size = {frame.size.width + kTitlePadding, kNextSize.height};
  rightButton_->setFrame(frame);
}

void QMInviteContactsChosenViewController::choiceDidChange() {
  showChosenCount();
  // Equal counts are taken to mean everything is chosen, so the button then offers to clear the
  // choice.
  if (auto all = allChosenButton())
    all->setTitle(std::string(chosenArray_.size() == sections_.contacts().size() ? kNoneTitle : kAllTitle),
                  ui::UIControlStateNormal);
}

void QMInviteContactsChosenViewController::allContactsChosen() {
  // The toggle compares counts only: equal sizes clear the choice, and anything else replaces it
  // with every contact.
  const bool everyone = chosenArray_.size() == sections_.contacts().size();
  if (everyone) {
    chosenArray_.clear();
  } else {
    chosenArray_ = sections_.contacts();
  }
  // The title now names the opposite action to the one just performed.
  if (auto all = allChosenButton()) all->setTitle(std::string(everyone ? kAllTitle : kNoneTitle), ui::UIControlStateNormal);
  if (auto table = contactsListTableView()) table->reloadData();
  showChosenCount();
}

void QMInviteContactsChosenViewController::addContact() {
  auto me = std::static_pointer_cast<QMInviteContactsChosenViewController>(shared_from_this());
  // Passes this controller as the delegate, so the entered number returns through alertViewPhone.
  auto card = std::make_shared<QMAlertView>("添加邀请人", "请输入需要邀请的手机号码", me, "取消", "添加");
  if (auto navigation = navigationController()) card->showInView(navigation->view());
}

void QMInviteContactsChosenViewController::alertViewPhone(QMAlertView& alertView, const std::string& phone) {
  auto global = QMGlobal::shareInstance();
  // An invalid number returns before dismiss, so the alert stays open for another try.
  if (!QMGlobal::validateTel(phone)) {
    global->notifyMessage("请输入正确的手机号码");
    return;
  }
  auto contact = QMContactSections::typedContact(phone);
  sections_.addTyped(contact);
  // A typed number is added to the sections and chosen at once.
  chosenArray_.push_back(contact);
  if (auto table = contactsListTableView()) {
    table->reloadData();
    table->scrollRectToVisible({{0, 0}, {320, 44}}, true);
  }
  if (auto empty = noContactsImageView()) empty->setHidden(true);
  alertView.dismiss();
  // Runs after the choice has grown, so the counter and the select-all title reflect the new
  // contact.
  choiceDidChange();
  global->notifyMessage("成功添加邀请人");
}

void QMInviteContactsChosenViewController::chosenAction() {
  if (chosenArray_.empty()) {
    QMGlobal::shareInstance()->notifyMessage("请至少选择一位邀请人");
    return;
  }
  auto invite = std::make_shared<QMFreeInviteViewController>();
  // The next screen gets its own copy of the choice as it stands now.
  invite->setChosenArray(chosenArray_);
  if (auto navigation = navigationController()) navigation->pushViewController(invite, true);
}
