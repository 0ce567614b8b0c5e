#include "src/notification/qm_notification_table_view_controller.h"

NS_DEFINE_CLASS(QMNotificationTableViewController, ui::ViewController)
