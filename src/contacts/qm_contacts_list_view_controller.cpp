/*
 * Provides the "@Ta" subclass's title, limit and send logic. viewDidLoad sets up the chooser with
 * a "完成(0/5)" button, loads contacts without "新" and reloads the table. Each toggle updates the
 * counter through choiceDidChange, and mayChooseMore caps additions. chosenAction sends the chosen
 * numbers and closes on success.
 */
#include "src/contacts/qm_contacts_list_view_controller.h"

#include "platform/foundation/dispatch.h"
#include "platform/ui/navigation_item.h"
#include "src/global/qm_global.h"
#include "src/global/qm_http_manager.h"
#include "src/global/qm_vendor_entry.h"

NS_DEFINE_CLASS(QMContactsListViewController, QMContactChooser)

namespace {

constexpr gfx::Size kConfirmSize{75, 25};

}  // namespace

QMContactsListViewController::QMContactsListViewController() : QMContactChooser(kNibName) {}

std::string QMContactsListViewController::confirmTitle(size_t chosen) {
  // For example, 3 chosen gives "完成(3/5)".
  return "完成(" + std::to_string(chosen) + "/" + std::to_string(kMaxChosen) + ")";
}

void QMContactsListViewController::viewDidLoad() {
  std::weak_ptr<QMContactsListViewController> weak =
      std::static_pointer_cast<QMContactsListViewController>(shared_from_this());
  // The weak capture keeps the confirm button from holding the controller alive.
  setUpChooser(confirmTitle(0), kConfirmSize, [weak] {
    if (auto me = weak.lock()) me->chosenAction();
  });
  loadContacts(false);
  if (auto table = contactsListTableView()) table->reloadData();
}

bool QMContactsListViewController::mayChooseMore() {
  // With 5 chosen, additions are refused with a message, but removing a contact still works, since
  // only additions ask.
  if (chosenArray_.size() < kMaxChosen) return true;
  QMGlobal::shareInstance()->notifyMessage("最多可选5位好友");
  return false;
}

void QMContactsListViewController::choiceDidChange() {
  if (rightButton_) rightButton_->setTitle(confirmTitle(chosenArray_.size()), ui::UIControlStateNormal);
}

void QMContactsListViewController::chosenAction() {
  // Confirming with nothing chosen just closes the picker.
  if (chosenArray_.empty()) {
    cancel();
    return;
  }
  QMAnalytics::event("2355_invite_friend_viewpost_success");
  std::vector<std::string> phones;
  // A contact without a number sends an empty string in its place.
  for (const auto& contact : chosenArray_) phones.push_back(contact->phone().value_or(""));
  QMGlobal::shareInstance()->showLoadingAnimationWithLoadingText(ns::Value(std::string("正在发送中..")));
  // The reply keeps the picker alive until it arrives.
  auto me = std::static_pointer_cast<QMContactsListViewController>(shared_from_this());
  QMHTTPManager::defaultManager()->atTaFetchWithPhones(
      phones, secretID_, secretContent_, [me](int32_t result, int32_t, const ns::ErrorPtr& error) {
        auto global = QMGlobal::shareInstance();
        global->hideLoadingAnimation();
        // Only a result of exactly 1 with no error counts as success.
        if (error || result != 1) {
          global->notifyMessage("@Ta失败，请重新尝试");
          return;
        }
        global->notifyMessage("@Ta成功");
        // Disabling both buttons stops a second send or a cancel during the delay before closing.
        if (auto left = me->navigationItem()->leftBarButtonItem()) left->setEnabled(false);
        if (auto right = me->navigationItem()->rightBarButtonItem()) right->setEnabled(false);
        ns::dispatch::mainQueue()->after(kCloseDelay, [me] { me->cancel(); });
      });
}
