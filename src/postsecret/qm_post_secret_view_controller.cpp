#include "src/postsecret/qm_post_secret_view_controller.h"

NS_DEFINE_CLASS(QMPostSecretViewController, ui::ViewController)
