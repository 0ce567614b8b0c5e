#include "src/homepage/qm_secret_table_view_controller.h"

#include "platform/ui/screen.h"

NS_DEFINE_CLASS(QMSecretTableViewController, ui::ViewController)
NS_DEFINE_CLASS(QMAllSecretTableViewController, QMSecretTableViewController)
NS_DEFINE_CLASS(QMFriendSecretTableViewController, QMSecretTableViewController)

QMSecretTableViewController::QMSecretTableViewController(std::string nibName)
    : ui::ViewController(std::move(nibName)) {}

void QMSecretTableViewController::loadView() {
  setView(std::make_shared<ui::TableView>(ui::Screen::mainScreen()->bounds()));
}

std::shared_ptr<ui::TableView> QMSecretTableViewController::tableView() {
  return std::dynamic_pointer_cast<ui::TableView>(view());
}

void QMSecretTableViewController::tableViewGotoTop() {
  if (auto table = tableView()) table->setContentOffset({0, -table->contentInset().top}, true);
}
