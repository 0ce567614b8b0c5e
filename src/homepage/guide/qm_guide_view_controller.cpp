/*
 * Registers QMGuideViewController with the class system under ui::ViewController.
 */
#include "src/homepage/guide/qm_guide_view_controller.h"

NS_DEFINE_CLASS(QMGuideViewController, ui::ViewController)
