/*
 * Drives both home feeds as one table controller, set up by Traits: a request type and three store
 * keys. viewDidLoad shows cached rows, then pulls the first page. load asks the server from
 * nextBeginID_, and didLoadList merges the reply through mergeRows, caches it and calls the hooks
 * afterCache, afterNextBeginID, afterReload and afterAnyReply that the subclasses override. Rows
 * are secrets or special rows (guide, unlock, address book), told apart by type, each with its own
 * nib cell and height. The all-secrets feed lays a guide bubble over one chosen card, while the
 * friends' feed drops guide rows and shows a picture when empty.
 */
#include "src/homepage/qm_secret_table_view_controller.h"

#include <algorithm>
#include <unordered_set>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/alert_view.h"
#include "platform/ui/font.h"
#include "platform/ui/image_view.h"
#include "platform/ui/nib.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/screen.h"
#include "src/global/qm_global.h"
#include "src/global/qm_vendor_entry.h"
#include "src/card/qm_home_page_cell.h"
#include "src/card/qm_secret_card_lists.h"
#include "src/guide/qm_home_guide_cell.h"
#include "src/homepage/qm_home_unlock_cell.h"
#include "src/detail/qm_post_detail_view_controller.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "src/uikit/blur_effects.h"
#include "src/uikit/lk_burst_button.h"
#include "src/uikit/qm_screen_capture.h"
#include "src/uikit/st_label.h"

NS_DEFINE_CLASS(QMSecretTableViewController, ui::TableViewController)
NS_DEFINE_CLASS(QMAllSecretTableViewController, QMSecretTableViewController)
NS_DEFINE_CLASS(QMFriendSecretTableViewController, QMSecretTableViewController)

namespace {

// Row heights: a secret card, then any special row (guide, unlock, address book).
constexpr double kSecretRowHeight = 370;
constexpr double kSpecialRowHeight = 320;
// The bubble leaves a card this many rows away from its own.
constexpr uint64_t kBubbleReach = 2;
// Seconds from a reply to the spinner stopping, so the spinner is still running when afterReload
// is called.
constexpr double kSpinnerEndDelay = 1;
// The pull position a reload scrolls to.
constexpr double kPullOffset = -70;
using QMSecretCardLists::kListEndText;
using QMSecretCardLists::kLoadingText;

// Types 0, 1, 2 and 4 are secret cards; any other type is a special row, or otherwise a blank cell
// of height 0.
bool isSecretKind(int32_t type) { return type == 0 || type == 1 || type == 2 || type == 4; }

// A placeholder row that carries only its type, placed in the list so the table shows a special
// cell at that position.
std::shared_ptr<QMSecretInfo> specialRow(int32_t type) {
  auto row = std::make_shared<QMSecretInfo>();
  row->setType(type);
  return row;
}

std::shared_ptr<QMDatabaseOperator> store() { return QMDatabaseOperator::defaultOperator(); }

}  // namespace

// traits_ fixes which feed this instance is: the request type sent to the server and the store
// keys for the rows, the next begin id and the locked count.
QMSecretTableViewController::QMSecretTableViewController(Traits traits)
    : ui::TableViewController(ui::TableViewStyle::Plain), traits_(traits) {}

// --- Loading the view

void QMSecretTableViewController::viewDidLoad() {
  ui::TableViewController::viewDidLoad();
  auto table = tableView();
  // The footer label also reports paging: the loading text while pages remain, the list-end text
  // once they run out.
  noMoreSecretLabel_ = QMSecretCardLists::makeFooterLabel();
  table->setTableFooterView(noMoreSecretLabel_);
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);

  auto refreshControl = std::make_shared<ui::RefreshControl>();
  // Weak, so the refresh control's handler does not keep the controller alive.
  std::weak_ptr<QMSecretTableViewController> weak =
      std::static_pointer_cast<QMSecretTableViewController>(shared_from_this());
  refreshControl->addTarget(this, [weak](ui::Control&) {
    if (auto me = weak.lock()) me->refresh();
  }, ui::UIControlEventValueChanged);
  setRefreshControl(refreshControl);

  // Cached rows appear at once; reloadSecretList then starts the network refresh that replaces
  // them.
  readCache();
  table->reloadData();
  reloadSecretList();
}

void QMSecretTableViewController::readCache() {
  auto kv = store();
  const int64_t begin = kv->objectForKey(traits_.beginIDKey).int64Value();
  // A stored begin id of 0 becomes -1, the value that asks for the first page. For example, stored
  // 0 gives -1 and stored 57 gives 57.
  nextBeginID_ = begin == 0 ? -1 : begin;
  lockedNum_ = kv->objectForKey(traits_.lockedNumKey).int32Value();
  secretInfoArray_.clear();
  const ns::Value rows = kv->objectForKey(traits_.cacheKey);
  if (const ns::Array* list = rows.asArray()) {
    // Cached entries that are not QMSecretInfo objects are skipped.
    for (const ns::Value& row : *list)
      if (auto secret = row.objectAs<QMSecretInfo>()) secretInfoArray_.push_back(secret);
  }
}

void QMSecretTableViewController::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  // Reloads on each appearance so rows redraw with any state changed while another screen was on
  // top.
  if (auto table = tableView()) table->reloadData();
}

// --- Refresh and paging

void QMSecretTableViewController::reloadSecretList() {
  auto table = tableView();
  // Scrolls to the pull position so the spinner shows as if the user had pulled.
  table->setContentOffset({0, kPullOffset});
  if (refreshControl()) refreshControl()->beginRefreshing();
  refresh();
}

void QMSecretTableViewController::refresh() {
  nextBeginID_ = -1;
  // While a request is running, the refresh is only remembered; didLoadList starts it once that
  // reply has been handled.
  if (isFetching_) {
    refreshPending_ = true;
    return;
  }
  load();
}

void QMSecretTableViewController::load() {
  if (isFetching_) return;
  isFetching_ = true;
  // The begin id is captured so the reply knows which page it answers, even if a refresh has since
  // set nextBeginID_ to -1.
  const int64_t requestBeginID = nextBeginID_;
  std::weak_ptr<QMSecretTableViewController> weak =
      std::static_pointer_cast<QMSecretTableViewController>(shared_from_this());
  QMHTTPManager::defaultManager()->loadSecretListWithBeginID(
      requestBeginID, 0, traits_.requestType,
      [weak, requestBeginID](int32_t status, int64_t next, int32_t lockCount,
                             const std::optional<QMHTTPManager::Secrets>& secrets, const ns::ErrorPtr& error) {
        if (auto me = weak.lock()) me->didLoadList(requestBeginID, status, next, lockCount, secrets, error);
      });
}

void QMSecretTableViewController::didLoadList(int64_t requestBeginID, int32_t status, int64_t next, int32_t lockCount,
                                              const std::optional<QMHTTPManager::Secrets>& secrets,
                                              const ns::ErrorPtr& error) {
  isFetching_ = false;
  if (error) {
    // Network errors are reported only for first-page requests (-1 or 0); a failed page further
    // down stays silent.
    if (requestBeginID == -1 || requestBeginID == 0) QMGlobal::shareInstance()->notifyMessage("无法连接网络");
  } else if (status == -119) {
    store()->removeObjectForKey(kFetchToken);
    auto alert = std::make_shared<ui::AlertView>("登录失效", "登录状态已经失效，请重新登录。", nullptr, "知道了");
    alert->show();
  } else if (status == 0) {
    // The order matters. mergeRows builds and caches the rows, afterCache can pick a guide row
    // from them, the cursor then advances, and the table reloads before afterReload runs.
    mergeRows(requestBeginID, next, lockCount, secrets.value_or(QMHTTPManager::Secrets{}));
    afterCache();
    nextBeginID_ = next;
    afterNextBeginID();
    tableView()->reloadData();
    afterReload();
  }
  // Runs after every reply, failures included.
  afterAnyReply();
  std::weak_ptr<QMSecretTableViewController> weak =
      std::static_pointer_cast<QMSecretTableViewController>(shared_from_this());
  ns::dispatch::mainQueue()->after(kSpinnerEndDelay, [weak] {
    auto me = weak.lock();
    if (me && me->refreshControl()) me->refreshControl()->endRefreshing();
  });
  // A refresh asked for during the request restarts from the first page once this reply is done.
  if (refreshPending_) {
    refreshPending_ = false;
    nextBeginID_ = -1;
    load();
  }
}

void QMSecretTableViewController::mergeRows(int64_t requestBeginID, int64_t next, int32_t lockCount,
                                            const QMHTTPManager::Secrets& rows) {
  lockedNum_ = lockCount;
  // A next of 0 or -1 means no more pages; isListEnd_ then stops the prefetch in cellForRow.
  isListEnd_ = next == 0 || next == -1;
  setFooterText(isListEnd_ ? kListEndText : kLoadingText);

  // A first-page reply with rows replaces the list. Any other reply is appended, so an empty first
  // page leaves the current rows in place.
  if (requestBeginID == -1 && !rows.empty()) {
    secretInfoArray_ = rows;
    // With at least 4 secrets, one special row goes in at index 2. It is the address-book row when
    // access is not granted, otherwise the unlock row when at least one friend secret is locked,
    // otherwise none. For example, 10 rows with access denied become 11, the third being the
    // address-book row.
    if (rows.size() >= 4) {
      const bool granted = QMGlobal::shareInstance()->addressBookAuthrizationStatus() == dev::AuthorizationStatus::Authorized;
      if (!granted)
        secretInfoArray_.insert(secretInfoArray_.begin() + 2, specialRow(kAddressBookRowType));
      else if (lockCount >= 1)
        secretInfoArray_.insert(secretInfoArray_.begin() + 2, specialRow(kUnlockRowType));
    }
  } else {
    secretInfoArray_.insert(secretInfoArray_.end(), rows.begin(), rows.end());
  }

  // The first occurrence of a secret stays. The ids seen are kept aside, so that a long list
  // costs each page in proportion to its rows, not to their square.
  std::vector<std::shared_ptr<QMSecretInfo>> unique;
  unique.reserve(secretInfoArray_.size());
  std::unordered_set<int64_t> seen;
  seen.reserve(secretInfoArray_.size());
  for (const auto& row : secretInfoArray_) {
    if (seen.insert(row->secretID()).second) unique.push_back(row);
  }
  secretInfoArray_ = std::move(unique);

  // Only a non-empty list of at most kMaxCachedRows is written, so an empty or very long list
  // keeps the previous cache. The rows, next id and locked count are written together.
  if (!secretInfoArray_.empty() && secretInfoArray_.size() <= kMaxCachedRows) {
    ns::Array cached;
    for (const auto& row : secretInfoArray_) cached.push_back(ns::Value(row));
    auto kv = store();
    kv->setObjectForever(ns::Value(std::move(cached)), traits_.cacheKey);
    kv->setObjectForever(ns::Value(next), traits_.beginIDKey);
    kv->setObjectForever(ns::Value(lockCount), traits_.lockedNumKey);
  }
}

void QMSecretTableViewController::setFooterText(const char* text) {
  // Does nothing until viewDidLoad has made the label.
  if (noMoreSecretLabel_) noMoreSecretLabel_->setText(text);
}

// Removes only the first guide row and reports whether there was one.
bool QMSecretTableViewController::removeFirstGuideItem() {
  auto it = std::find_if(secretInfoArray_.begin(), secretInfoArray_.end(),
                         [](const auto& row) { return row->type() == kGuideItemType; });
  if (it == secretInfoArray_.end()) return false;
  secretInfoArray_.erase(it);
  return true;
}

void QMSecretTableViewController::tableViewGotoTop() { QMSecretCardLists::gotoTop(*tableView()); }

// --- Rows

int64_t QMSecretTableViewController::tableViewNumberOfRowsInSection(ui::TableView&, int64_t) {
  // A single list; the section argument is not used.
  return static_cast<int64_t>(secretInfoArray_.size());
}

std::shared_ptr<ui::TableViewCell> QMSecretTableViewController::nibCell(ui::TableView& tableView,
                                                                        const std::string& identifier,
                                                                        const std::string& nibName) {
  // A queued cell is reused first. Otherwise the nib is loaded and its first object taken, giving
  // null if the nib is empty or that object is not a table cell.
  if (auto cell = tableView.dequeueReusableCellWithIdentifier(identifier)) return cell;
  // Application classes a nib names are registered before it loads.
  QMHomePageCell::staticClass();
  QMBackgroundChangeView::staticClass();
  QMHomeUnlockCell::staticClass();
  QMOpenAddressBookCell::staticClass();
  QMHomeGuideCell::registerNibClasses();
  STLabel::staticClass();
  LKBurstButton::staticClass();
  // This controller is the nib's owner.
  ui::Nib::Objects objects = ui::Nib::loadNibNamed(nibName, shared_from_this());
  return objects.empty() ? nullptr : std::dynamic_pointer_cast<ui::TableViewCell>(objects.front());
}

std::shared_ptr<ui::TableViewCell> QMSecretTableViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const auto rows = static_cast<int64_t>(secretInfoArray_.size());
  // Prefetch: showing the third row from the end asks for the next page unless the list has ended.
  // For example, with 20 rows, row 17 triggers it. load ignores the call while a request is
  // running.
  if (indexPath.row == rows - 3 && !isListEnd_) load();
  // Rows outside the list get a blank cell instead of indexing past the end.
  if (indexPath.row < 0 || indexPath.row >= rows) return std::make_shared<ui::TableViewCell>();
  const auto& secret = secretInfoArray_[static_cast<size_t>(indexPath.row)];
  const int32_t type = secret->type();

  if (isSecretKind(type)) {
    auto cell = std::dynamic_pointer_cast<QMHomePageCell>(
        nibCell(tableView, QMHomePageCell::kReuseIdentifier, QMHomePageCell::kNibName));
    if (!cell) return std::make_shared<ui::TableViewCell>();
    // The fill hooks run around fillWithSecret. The all-secrets feed clears a recycled background
    // before the fill and places the guide bubble after it.
    willFillSecretCell(*cell);
    cell->fillWithSecret(secret, indexPath, std::static_pointer_cast<ui::ViewController>(shared_from_this()),
                         QMHomePageCell::CountStyle::Shortened);
    didFillSecretCell(*cell, indexPath);
    return cell;
  }
  // Each special branch falls back to a blank cell when its nib gives none. The base guideItemCell
  // always returns null, so guide rows are blank outside the all-secrets feed.
  if (type == kGuideItemType) {
    if (auto cell = guideItemCell(tableView, indexPath)) return cell;
  } else if (type == kUnlockRowType) {
    auto cell = std::dynamic_pointer_cast<QMHomeUnlockCell>(
        nibCell(tableView, QMHomeUnlockCell::kReuseIdentifier, QMHomeUnlockCell::kNibName));
    if (cell) {
      cell->setHomePageController(unlockRowController());
      // The locked count appears twice. With lockedNum_ 3, the button reads "3" and the label
      // "有3个你朋友的秘密被隐藏".
      if (cell->middleButton())
        cell->middleButton()->setTitle(std::to_string(lockedNum_), ui::UIControlStateNormal);
      if (cell->showLabel()) cell->showLabel()->setText("有" + std::to_string(lockedNum_) + "个你朋友的秘密被隐藏");
      return cell;
    }
  } else if (type == kAddressBookRowType) {
    if (auto cell = nibCell(tableView, QMOpenAddressBookCell::kReuseIdentifier, QMOpenAddressBookCell::kNibName))
      return cell;
  }
  return std::make_shared<ui::TableViewCell>();
}

std::shared_ptr<ui::TableViewCell> QMSecretTableViewController::guideItemCell(ui::TableView&, const ui::IndexPath&) {
  return nullptr;
}

// In the base class the feed itself hosts the unlock alert's share view; the all-secrets feed
// hands over its parent instead.
std::shared_ptr<ui::ViewController> QMSecretTableViewController::unlockRowController() {
  return std::static_pointer_cast<ui::ViewController>(shared_from_this());
}

std::optional<double> QMSecretTableViewController::tableViewHeightForRowAtIndexPath(ui::TableView&,
                                                                                    const ui::IndexPath& indexPath) {
  // Rows out of range get height 0, matching the blank cell.
  if (indexPath.row < 0 || indexPath.row >= static_cast<int64_t>(secretInfoArray_.size())) return 0.0;
  const int32_t type = secretInfoArray_[static_cast<size_t>(indexPath.row)]->type();
  if (isSecretKind(type)) return kSecretRowHeight;
  if (type == kGuideItemType || type == kUnlockRowType || type == kAddressBookRowType) return kSpecialRowHeight;
  return 0.0;
}

void QMSecretTableViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  // The row under the guide bubble ignores taps. The analytics event is recorded before the bounds
  // and kind checks, so taps on special rows are counted too.
  if (ignoresTapAt(indexPath)) return;
  QMAnalytics::event("1400_view_secret_detail");
  if (indexPath.row < 0 || indexPath.row >= static_cast<int64_t>(secretInfoArray_.size())) return;
  if (isSecretKind(secretInfoArray_[static_cast<size_t>(indexPath.row)]->type()))
    goToPostDetailViewControllerWithIndexPath(indexPath, false);
}

void QMSecretTableViewController::goToPostDetailViewControllerWithIndexPath(const ui::IndexPath& indexPath,
                                                                           bool /*showKeyboard*/) {
  if (indexPath.row < 0 || indexPath.row >= static_cast<int64_t>(secretInfoArray_.size())) return;
  // Hands the detail sheet the row, its index path for a later deletion, and the locked count.
  QMPostDetailViewController::presentForRow(std::static_pointer_cast<ui::ViewController>(shared_from_this()),
                                            secretInfoArray_[static_cast<size_t>(indexPath.row)], indexPath,
                                            lockedNum_, false);
}

void QMSecretTableViewController::tableViewDidEndDisplayingCell(ui::TableView&, ui::TableViewCell& cell,
                                                               const ui::IndexPath&) {
  // isMemberOf matches the exact class only. The check closes a card's open more-function view as
  // the card leaves the screen.
  if (cell.isMemberOf(QMHomePageCell::staticClass()))
    static_cast<QMHomePageCell&>(cell).moreFunctionViewDismiss();
}

void QMSecretTableViewController::deleteSecretWithIndexPath(const ui::IndexPath& indexPath) {
  // The shared helper removes the row from both the array and the table.
  QMSecretCardLists::removeRow(secretInfoArray_, *tableView(), indexPath);
}

// --- All secrets

QMAllSecretTableViewController::QMAllSecretTableViewController()
    : QMSecretTableViewController({0, kHomePageCache, kHomePageBeginIDCache, kHomePageLockNumCache}) {}

void QMAllSecretTableViewController::viewDidLoad() {
  // The observer, guide view and cached guides are set up before the base viewDidLoad. That call
  // already fills cells, and didFillSecretCell uses guideView_.
  std::weak_ptr<QMAllSecretTableViewController> weak =
      std::static_pointer_cast<QMAllSecretTableViewController>(shared_from_this());
  // A "kGuideDismiss" notification turns the bubble off for this feed.
  ns::NotificationCenter::defaultCenter().addObserver(this, "kGuideDismiss", nullptr, [weak](const ns::Notification&) {
    if (auto me = weak.lock()) me->guideViewDismiss();
  });
  // 320 points wide and one card high.
  guideView_ = std::make_shared<QMGuideView>(gfx::Rect{{0, 0}, {320, kSecretRowHeight}});
  const ns::Value guides = store()->objectForKey(kGuideListCacheKey);
  if (const ns::Array* list = guides.asArray()) {
    for (const ns::Value& item : *list)
      if (auto guide = item.objectAs<QMSecretInfo>()) guideArray_.push_back(guide);
  }
  QMSecretTableViewController::viewDidLoad();
}

void QMAllSecretTableViewController::afterCache() {
  // Runs after each successful merge, once the new rows exist.
  setHomeGuideCell();
  chooseGuideRow();
}

void QMAllSecretTableViewController::setHomeGuideCell() {
  isFirstGuideCell_ = false;
  const ns::Value stored = store()->objectForKey(kPreviosGuideType);
  const int64_t previous = stored.isNil() ? 0 : stored.int64Value();
  // The guide type rotates from the stored previous one: none or 0 gives 2, 2 gives 4, and 4 gives
  // 1. Any other value, 1 included, gives -1 with isFirstGuideCell_ true, which keeps the bubble
  // off.
  switch (previous) {
    case 0:
      currentType_ = 2;
      break;
    case 2:
      currentType_ = 4;
      break;
    case 4:
      currentType_ = 1;
      break;
    default:
      currentType_ = -1;
      isFirstGuideCell_ = true;
      break;
  }
}

void QMAllSecretTableViewController::chooseGuideRow() {
  // With no guide type, guideIndex_ keeps its last value; isFirstGuideCell_ already keeps the
  // bubble off in that case.
  if (currentType_ <= 0) return;
  guideIndex_ = kNoGuideIndex;
  // The search starts at index 2, so the first two rows never get the bubble, and the first match
  // wins. Type 4 also accepts type-0 cards, and cards whose city starts with 推荐 or 附近 are passed
  // over. With no match, guideIndex_ stays kNoGuideIndex.
  for (size_t i = 2; i < secretInfoArray_.size(); ++i) {
    const auto& row = *secretInfoArray_[i];
    const bool kind = row.type() == currentType_ || (currentType_ == 4 && row.type() == 0);
    const std::string city = row.localCity().value_or("");
    const bool recommended = city.rfind("推荐", 0) == 0 || city.rfind("附近", 0) == 0;
    if (kind && !recommended) {
      guideIndex_ = i;
      break;
    }
  }
}

// The bubble stays off until setHomeGuideCell runs again after the next merge.
void QMAllSecretTableViewController::guideViewDismiss() { isFirstGuideCell_ = true; }

void QMAllSecretTableViewController::afterReload() {
  // Guides are fetched only while the refresh control is still spinning, that is, for a pull or
  // for reloadSecretList.
  if (refreshControl() && refreshControl()->isRefreshing()) loadGuides();
}

void QMAllSecretTableViewController::loadGuides() {
  std::weak_ptr<QMAllSecretTableViewController> weak =
      std::static_pointer_cast<QMAllSecretTableViewController>(shared_from_this());
  QMHTTPManager::defaultManager()->getSystemGuideWithCompleteHandle(
      [weak](int32_t, int32_t, const std::optional<QMHTTPManager::Secrets>& guides, const ns::ErrorPtr& error) {
        auto me = weak.lock();
        if (!me) return;
        // New guides replace the old ones and are cached. A reply with no error and no guides
        // drops the guide row and its cache. An error keeps the cached guides unless there are
        // none, and is then handled like an empty reply.
        const bool none = !guides || guides->empty();
        if (!error && !none) {
          me->guideArray_ = *guides;
          ns::Array stored;
          for (const auto& guide : *guides) stored.push_back(ns::Value(guide));
          store()->setObjectForever(ns::Value(std::move(stored)), kGuideListCacheKey);
          me->tableView()->reloadData();
        } else if (!error || me->guideArray_.empty()) {
          me->removeFirstGuideItem();
          store()->removeObjectForKey(kGuideListCacheKey);
          me->tableView()->reloadData();
        }
      });
}

std::shared_ptr<ui::TableViewCell> QMAllSecretTableViewController::guideItemCell(ui::TableView& tableView,
                                                                                const ui::IndexPath&) {
  auto cell = std::dynamic_pointer_cast<QMHomeGuideCell>(
      nibCell(tableView, QMHomeGuideCell::kReuseIdentifier, QMHomeGuideCell::kNibName));
  if (!cell) return nullptr;
  // The guide cell is tied to the parent controller, not to this feed.
  cell->setHomeController(parentViewController());
  cell->setGuidesArray(guideArray_);
  return cell;
}

std::shared_ptr<ui::ViewController> QMAllSecretTableViewController::unlockRowController() {
  return parentViewController();
}

void QMAllSecretTableViewController::willFillSecretCell(QMHomePageCell& cell) {
  // Clears a recycled cell's background before it is filled again.
  if (cell.backgroundImageView()) cell.backgroundImageView()->setImage(nullptr);
}

void QMAllSecretTableViewController::didFillSecretCell(QMHomePageCell& cell, const ui::IndexPath& indexPath) {
  const auto row = static_cast<uint64_t>(indexPath.row);
  auto content = cell.contentView();
  // The guide row, never index 0, gets the bubble. The card's content is captured only while the
  // backdrop has no image, then blurred behind the bubble. The card stops taking touches so that
  // taps reach the bubble.
  if (!isFirstGuideCell_ && row == guideIndex_ && guideIndex_ != 0) {
    if (!guideView_->backImageView()->image()) cellBackImage_ = QMScreenCapture::screenCapture(*content);
    if (auto secret = cell.secretInfo()) guideView_->setGuideText(QMHomePageCell::relationOf(*secret).text);
    auto backdrop = guideView_->backImageView();
    backdrop->setImage(cellBackImage_);
    // Any earlier blur is cleared before a new one is applied to the reused backdrop.
    Effects::unBlur(backdrop);
    Effects::blur(backdrop);
    guideView_->showInView(std::static_pointer_cast<ui::View>(cell.shared_from_this()), currentType_);
    content->setUserInteractionEnabled(false);
    return;
  }
  // For any other row, the bubble is removed once a card more than kBubbleReach rows from the
  // guide row is filled. For example, with the guide at row 5, row 8 (distance 3) removes it while
  // row 7 keeps it. Touches come back on because the cell may be a reused guide card.
  const uint64_t distance = row > guideIndex_ ? row - guideIndex_ : guideIndex_ - row;
  if (distance > kBubbleReach) guideView_->removeFromSuperview();
  content->setUserInteractionEnabled(true);
}

bool QMAllSecretTableViewController::ignoresTapAt(const ui::IndexPath& indexPath) const {
  // Only the row now carrying the bubble swallows taps.
  return !isFirstGuideCell_ && guideIndex_ != kNoGuideIndex && static_cast<uint64_t>(indexPath.row) == guideIndex_;
}

// --- Friends' secrets

QMFriendSecretTableViewController::QMFriendSecretTableViewController()
    : QMSecretTableViewController({1, kFriendSecretsCacheKey, kFriendSecretsBeginIDKey, kFriendSecretsLockedNumKey}) {}

// The friends' feed shows no guides, so after each successful page the first guide row, if there
// is one, is removed.
void QMFriendSecretTableViewController::afterNextBeginID() { removeFirstGuideItem(); }

void QMFriendSecretTableViewController::afterAnyReply() {
  auto table = tableView();
  // After every reply, errors included, a non-empty list keeps the paging label, while an empty
  // one shows a 320×320 picture as the footer.
  if (!secretInfoArray_.empty()) {
    table->setTableFooterView(noMoreSecretLabel_);
    return;
  }
  auto empty = std::make_shared<ui::ImageView>(gfx::Rect{{0, 0}, {320, 320}});
  empty->setImage(gfx::Image::imageNamed("friend_no_secret.png"));
  table->setTableFooterView(empty);
}
