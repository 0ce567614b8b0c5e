/*
 * Decides how the "@Ta" action goes on. showContactPicker either shows the explanation once and
 * stops, leaving the opener to continue from the alert's button, or falls through to
 * presentContactPicker. presentContactPicker checks address-book permission before it builds
 * anything. The two share no state except the flag stored under kAtTATipKey.
 */
#include "src/contacts/qm_at_ta_opener.h"

#include "platform/ui/navigation_controller.h"
#include "src/global/qm_global.h"
#include "src/contacts/qm_contacts_list_view_controller.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"

namespace QMAtTAOpener {

void showContactPicker(const std::shared_ptr<ui::AlertViewDelegate>& opener,
                       const std::shared_ptr<ui::ViewController>& presenter, int64_t secretID,
                       const std::string& content) {
  auto store = QMDatabaseOperator::defaultOperator();
  // The call stops at the explanation only while the flag is unset; the picker then waits for the
  // opener's alert delegate.
  if (!store->objectForKey(kAtTATipKey).boolValue()) {
    // Set before the alert shows: however the alert ends, it is never shown again.
    store->setObjectForever(ns::Value(true), kAtTATipKey);
    auto alert = std::make_shared<ui::AlertView>(kTipTitle, kTipMessage, opener, kButtonTitle);
    alert->show();
    return;
  }
  presentContactPicker(presenter, secretID, content);
}

void presentContactPicker(const std::shared_ptr<ui::ViewController>& presenter, int64_t secretID,
                          const std::string& content) {
  if (!QMGlobal::shareInstance()->isAllowedToGetContacts()) {
    auto alert = std::make_shared<ui::AlertView>(kDeniedTitle, kDeniedMessage, nullptr, kButtonTitle);
    alert->show();
    return;
  }
  // The permission check comes first, so the refusal alert still shows when there is no presenter;
  // a null presenter only skips building the picker.
  if (!presenter) return;
  auto picker = std::make_shared<QMContactsListViewController>();
  picker->setSecretID(secretID);
  picker->setSecretContent(content);
  // Wrapping the picker in its own navigation controller gives it the navigation item whose bar
  // setUpChooser fills.
  presenter->presentViewController(std::make_shared<ui::NavigationController>(picker), true);
}

}  // namespace QMAtTAOpener
