#include "src/setting/qm_setting_view_controller.h"

NS_DEFINE_CLASS(QMSettingViewController, ui::ViewController)
