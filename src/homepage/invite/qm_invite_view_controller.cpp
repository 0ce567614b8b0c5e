/*
 * Registers QMInviteViewController with the class system under ui::ViewController.
 */
#include "src/homepage/invite/qm_invite_view_controller.h"

NS_DEFINE_CLASS(QMInviteViewController, ui::ViewController)
