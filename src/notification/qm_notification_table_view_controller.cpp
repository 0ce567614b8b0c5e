/*
 * Shows the user's notification cards in a plain table. viewDidLoad first fills secretArray_ from
 * the copy cached under kNotificationCache, then fetches the newest list. didLoadList replaces the
 * rows only when the reply is non-empty and writes them back to the cache. Every row method reads
 * secretArray_ through the holds() bounds check. A tap marks the row read, lowers the home page's
 * count, saves the list again and opens the post detail.
 */
#include "src/notification/qm_notification_table_view_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/dispatch.h"
#include "platform/ui/font.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/nib.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/screen.h"
#include "platform/ui/string_drawing.h"
#include "platform/ui/text_attributes.h"
#include "src/global/qm_global.h"
#include "src/card/qm_secret_card_lists.h"
#include "src/detail/qm_post_detail_view_controller.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "src/uikit/image_qm_style.h"
#include "src/uikit/lk_burst_button.h"
#include "src/uikit/st_label.h"

NS_DEFINE_CLASS(QMNotificationTableViewController, ui::TableViewController)

namespace {

// The pull position a reload scrolls to.
constexpr double kPullOffset = -70;
// Footer text, used only when the reply is empty and no rows are held either.
constexpr const char* kNoNoticeText = "没有提醒";
// The notificationType value that gets the "@" badge, with its fixed width and larger font.
constexpr int32_t kAtTANotice = 1;
constexpr double kAtBadgeFontSize = 25;
constexpr double kBadgeFontSize = 14;

// Asks defaultOperator on each call; the cache read and every write of the list go through it.
std::shared_ptr<QMDatabaseOperator> store() { return QMDatabaseOperator::defaultOperator(); }

}  // namespace

QMNotificationTableViewController::QMNotificationTableViewController()
    : ui::TableViewController(kNibName, ui::TableViewStyle::Plain) {}

void QMNotificationTableViewController::loadView() {
  // The nib holds the table alone.
  ui::TableView::staticClass();
  ui::ViewController::loadView();
  // If the nib's root view is a table it becomes the controller's table; otherwise the base
  // loadView builds one.
  if (auto table = std::dynamic_pointer_cast<ui::TableView>(view()))
    setTableView(table);
  else
    ui::TableViewController::loadView();
}

// --- Loading the view

void QMNotificationTableViewController::viewDidLoad() {
  ui::TableViewController::viewDidLoad();
  // The bar button, title button, refresh control and fetch callbacks capture only this weak
  // pointer. They lock it and do nothing if the controller is gone, so they never keep it alive.
  std::weak_ptr<QMNotificationTableViewController> weak =
      std::static_pointer_cast<QMNotificationTableViewController>(shared_from_this());

  auto close = std::make_shared<ui::BarButtonItem>(gfx::Image::imageNamed("cancel_button.png"),
                                                   ui::BarButtonItem::Style::Done, [weak](ui::BarButtonItem&) {
                                                     if (auto me = weak.lock()) me->closeAction();
                                                   });
  close->setTintColor(gfx::Color::whiteColor());
  close->setAccessibilityLabel("关闭");
  navigationItem()->setLeftBarButtonItem(close);

  auto title = std::make_shared<ui::Button>(gfx::Rect{{0, 0}, {0, 0}});
  title->setTitle(kTitle, ui::UIControlStateNormal);
  title->setTitleColor(gfx::Color::whiteColor(), ui::UIControlStateNormal);
  title->titleLabel()->setFont(ui::Font::systemFontOfSize(18));
  title->sizeToFit();
  title->addTarget(
      this, [weak](ui::Control&) { if (auto me = weak.lock()) me->tableViewGotoTop(); },
      ui::UIControlEventTouchUpInside);
  navigationItem()->setTitleView(title);

  // A stored value that is not an array leaves the list empty, and entries that are not
  // QMSecretInfo objects are skipped, so the cached rows show before any fetch returns.
  secretArray_.clear();
  const ns::Value stored = store()->objectForKey(kNotificationCache);
  if (const ns::Array* rows = stored.asArray()) {
    for (const ns::Value& row : *rows)
      if (auto secret = row.objectAs<QMSecretInfo>()) secretArray_.push_back(secret);
  }

  auto table = tableView();
  // The footer label must exist before reloadSecretList, because didLoadList sets its text.
  noMoreSecretLabel_ = QMSecretCardLists::makeFooterLabel();
  table->setTableFooterView(noMoreSecretLabel_);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);

  auto refresh = std::make_shared<ui::RefreshControl>();
  refresh->addTarget(
      this, [weak](ui::Control&) { if (auto me = weak.lock()) me->refreshViewControlEventValueChanged(); },
      ui::UIControlEventValueChanged);
  setRefreshControl(refresh);
  reloadSecretList();
}

void QMNotificationTableViewController::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  // Redraws every appearance so the badges match the current read state in secretArray_.
  if (auto table = tableView()) table->reloadData();
}

void QMNotificationTableViewController::closeAction() { dismissViewControllerAnimated(true); }

void QMNotificationTableViewController::tableViewGotoTop() { QMSecretCardLists::gotoTop(*tableView()); }

// --- Fetching

void QMNotificationTableViewController::reloadSecretList() {
  // Scrolls to kPullOffset so the refresh control is visible while it spins. beginRefreshing is
  // skipped if no control is set.
  tableView()->setContentOffset({0, kPullOffset});
  if (refreshControl()) refreshControl()->beginRefreshing();
  loadSecretFetch();
}

// Pull-to-refresh fetches without the scroll and beginRefreshing of reloadSecretList, since the
// user's pull already shows the control.
void QMNotificationTableViewController::refreshViewControlEventValueChanged() { loadSecretFetch(); }

void QMNotificationTableViewController::loadSecretFetch() {
  std::weak_ptr<QMNotificationTableViewController> weak =
      std::static_pointer_cast<QMNotificationTableViewController>(shared_from_this());
  // Always the newest page: the list is not paged.
  QMHTTPManager::defaultManager()->loadNotificationListWithBeginID(
      -1, 0, [weak](int64_t, const std::optional<QMHTTPManager::Secrets>& secrets, const ns::ErrorPtr& error) {
        // The leading integer of the reply is ignored, and the result reaches didLoadList only
        // while the controller lives.
        if (auto me = weak.lock()) me->didLoadList(secrets, error);
      });
}

void QMNotificationTableViewController::didLoadList(const std::optional<QMHTTPManager::Secrets>& secrets,
                                                    const ns::ErrorPtr& error) {
  // On error the rows and the footer text stay as they were; the spinner still ends below.
  if (error) {
    QMGlobal::shareInstance()->notifyMessage("无法连接网络");
  } else {
    // A reply that could not be read counts as an empty one.
    const QMHTTPManager::Secrets rows = secrets.value_or(QMHTTPManager::Secrets{});
    // An empty reply keeps the rows already held instead of clearing the table. For example, with
    // 3 cached rows and an empty reply, the table keeps 3 rows and the footer shows the list-end
    // text.
    if (!rows.empty()) {
      secretArray_ = rows;
      tableView()->reloadData();
      storeList(rows);
    }
    noMoreSecretLabel_->setText(rows.empty() && secretArray_.empty() ? kNoNoticeText
                                                                     : QMSecretCardLists::kListEndText);
  }
  std::weak_ptr<QMNotificationTableViewController> weak =
      std::static_pointer_cast<QMNotificationTableViewController>(shared_from_this());
  // Both the error and the success path end the spinner, after kSpinnerEndDelay on the main queue.
  ns::dispatch::mainQueue()->after(kSpinnerEndDelay, [weak] {
    auto me = weak.lock();
    if (me && me->refreshControl()) me->refreshControl()->endRefreshing();
  });
}

// Wraps each row in an ns::Value and stores the array with setObjectForever under the key
// viewDidLoad reads back.
void QMNotificationTableViewController::storeList(const std::vector<std::shared_ptr<QMSecretInfo>>& rows) {
  ns::Array stored;
  for (const auto& row : rows) stored.push_back(ns::Value(row));
  store()->setObjectForever(ns::Value(std::move(stored)), kNotificationCache);
}

// --- Rows

bool QMNotificationTableViewController::holds(const ui::IndexPath& indexPath) const {
  // Every index into secretArray_ is checked here, since the table may ask about a row after the
  // list has changed.
  return indexPath.row >= 0 && indexPath.row < static_cast<int64_t>(secretArray_.size());
}

int64_t QMNotificationTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int64_t) {
  return static_cast<int64_t>(secretArray_.size());
}

std::optional<double> QMNotificationTableViewController::tableViewHeightForRowAtIndexPath(ui::TableView&,
                                                                                          const ui::IndexPath&) {
  return kRowHeight;
}

std::shared_ptr<ui::TableViewCell> QMNotificationTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  // An index outside the list gets a blank cell instead of a read past the vector.
  if (!holds(indexPath)) return std::make_shared<ui::TableViewCell>();
  auto cell = std::dynamic_pointer_cast<QMHomePageCell>(
      tableView.dequeueReusableCellWithIdentifier(QMHomePageCell::kReuseIdentifier));
  if (!cell) {
    // Application classes a nib names are registered before it loads.
    QMHomePageCell::staticClass();
    QMBackgroundChangeView::staticClass();
    STLabel::staticClass();
    LKBurstButton::staticClass();
    ui::Nib::Objects objects = ui::Nib::loadNibNamed(QMHomePageCell::kNibName, shared_from_this());
    if (!objects.empty()) cell = std::dynamic_pointer_cast<QMHomePageCell>(objects.front());
  }
  if (!cell) return std::make_shared<ui::TableViewCell>();
  const auto& secret = secretArray_[static_cast<size_t>(indexPath.row)];
  cell->fillWithSecret(secret, indexPath, std::static_pointer_cast<ui::ViewController>(shared_from_this()),
                       QMHomePageCell::CountStyle::Plain);
  // Unlike the feeds, a card without a relation text shows no icon either.
  if (auto icon = cell->relationImageView()) icon->setHidden(QMHomePageCell::relationOf(*secret).text.empty());
  showBadge(*cell, *secret);
  return cell;
}

// A read row hides the badge. Otherwise the title is "@" for kAtTANotice, the unread count with a
// suffix when notReadCount is at least 1, or a fixed text.
void QMNotificationTableViewController::showBadge(QMHomePageCell& cell, const QMSecretInfo& secret) {
  auto badge = cell.notificationButton();
  if (!badge) return;
  if (secret.isRead()) {
    badge->setHidden(true);
    return;
  }
  badge->setHidden(false);
  const bool atTA = secret.notificationType() == kAtTANotice;
  const std::string title = atTA                          ? std::string("@")
                            : secret.notReadCount() >= 1 ? std::to_string(secret.notReadCount()) + "条新评论"
                                                         : std::string("新消息");
  const ui::Font font = ui::Font::systemFontOfSize(atTA ? kAtBadgeFontSize : kBadgeFontSize);
  badge->setTitle(title, ui::UIControlStateNormal);
  badge->setTitleColor(gfx::Color::darkGrayColor(), ui::UIControlStateNormal);
  badge->titleLabel()->setFont(font);
  badge->setBackgroundImage(QMStyle::stretchImageNamed(kBadgeBackground), ui::UIControlStateNormal);

  // The "@" badge takes the fixed kAtBadgeWidth. Other titles are measured on one line of
  // unbounded width, then the padding is added and the sum truncated. If the text measures 57.6
  // and kBadgePadding were 10, the width would be 67.
  gfx::Rect frame = badge->frame();
  if (atTA) {
    frame.size.width = kAtBadgeWidth;
  } else {
    const gfx::Rect measured = ui::boundingRectWithSize(
        title, {std::numeric_limits<double>::max(), frame.size.height}, ui::StringDrawingOptions::UsesLineFragmentOrigin,
        ns::Attributes{{ui::kFontAttributeName, ui::fontValue(font)}});
    frame.size.width = std::trunc(measured.size.width + kBadgePadding);
  }
  // Right-aligns the badge in the content view: a 320-wide content view and a 67-wide badge give x
  // = 253.
  frame.origin.x = cell.contentView()->bounds().size.width - frame.size.width;
  badge->setFrame(frame);
}

// --- Taps

void QMNotificationTableViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
  if (!holds(indexPath)) return;
  // Hides the visible cell's badge at once, before any reload.
  if (auto card = std::dynamic_pointer_cast<QMHomePageCell>(tableView.cellForRowAtIndexPath(indexPath)))
    if (auto badge = card->notificationButton()) badge->setHidden(true);
  const auto& secret = secretArray_[static_cast<size_t>(indexPath.row)];
  // Only rows that are unread or have a non-zero type change state. An already-read row of type 0
  // skips the count, the save and the reload.
  if (!secret->isRead() || secret->notificationType() != 0) {
    // The count never goes below none, whatever the home page last heard from the server.
    if (auto holder = std::dynamic_pointer_cast<QMUnreadCountHolder>(homePageController()))
      holder->setNotificationCount(std::max(0, holder->notificationCount() - 1));
    // Clears the type and marks the row read, then saves the whole list so the cache keeps the
    // read state. The reload redraws the badges.
    secret->setNotificationType(0);
    secret->setIsRead(true);
    storeList(secretArray_);
    tableView.reloadData();
  }
  // The detail opens for every valid row, read or not, with the keyboard hidden.
  goToPostDetailViewControllerWithIndexPath(indexPath, false);
}

void QMNotificationTableViewController::goToPostDetailViewControllerWithIndexPath(const ui::IndexPath& indexPath,
                                                                                 bool showKeyboard) {
  if (!holds(indexPath)) return;
  // lockCount_ is passed narrowed to 32 bits.
  QMPostDetailViewController::presentForRow(std::static_pointer_cast<ui::ViewController>(shared_from_this()),
                                            secretArray_[static_cast<size_t>(indexPath.row)], indexPath,
                                            static_cast<int32_t>(lockCount_), showKeyboard);
}

void QMNotificationTableViewController::tableViewDidEndDisplayingCell(ui::TableView&, ui::TableViewCell& cell,
                                                                      const ui::IndexPath&) {
  // isMemberOf checks the exact class before the static_cast, so only QMHomePageCell instances get
  // moreFunctionViewDismiss when they scroll out of view.
  if (cell.isMemberOf(QMHomePageCell::staticClass())) static_cast<QMHomePageCell&>(cell).moreFunctionViewDismiss();
}

// Removes the row from secretArray_ and the table through the shared helper. The cache still holds
// the row until the next non-empty fetch or read-tap rewrites it.
void QMNotificationTableViewController::deleteSecretWithIndexPath(const ui::IndexPath& indexPath) {
  // The stored list is left as it is.
  QMSecretCardLists::removeRow(secretArray_, *tableView(), indexPath);
}
