/*
 * Defines the detail sheet's runtime class and a constructor that keeps the opener's secret and
 * the optional feed-row index path.
 */
#include "src/homepage/qm_post_detail_view_controller.h"

NS_DEFINE_CLASS(QMPostDetailViewController, ui::ViewController)

QMPostDetailViewController::QMPostDetailViewController(std::string nibName, std::shared_ptr<QMSecretInfo> secretInfo,
                                                       std::optional<ui::IndexPath> indexPath)
    : ui::ViewController(std::move(nibName)), secretInfo_(std::move(secretInfo)), removeIndexPath_(indexPath) {}
