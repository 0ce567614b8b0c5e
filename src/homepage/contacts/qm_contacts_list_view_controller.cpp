/*
 * Registers QMContactsListViewController with the class system under ui::ViewController.
 */
#include "src/homepage/contacts/qm_contacts_list_view_controller.h"

NS_DEFINE_CLASS(QMContactsListViewController, ui::ViewController)
