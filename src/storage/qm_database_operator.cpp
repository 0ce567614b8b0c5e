#include "src/storage/qm_database_operator.h"

#include "platform/foundation/paths.h"
#include "src/storage/grv_kvdb.h"

NS_DEFINE_CLASS(QMDatabaseOperator, ns::Object)

const std::shared_ptr<QMDatabaseOperator>& QMDatabaseOperator::defaultOperator() {
  // Never destroyed: work on background threads may still reach it while the process exits.
  static const auto* shared = new std::shared_ptr<QMDatabaseOperator>(std::make_shared<QMDatabaseOperator>());
  return *shared;
}

std::string QMDatabaseOperator::getDatabasePath() const { return ns::paths::caches() + "/" + "Quillmere.dlb"; }

std::shared_ptr<LevelDB> QMDatabaseOperator::getDatabaseInstance() const {
  // Building the path touches the disk (the caches folder is made if missing) and the registry
  // normalises it: too much for every read of a short value.
  std::string home = ns::paths::home();
  {
    std::lock_guard lock(resolvedMutex_);
    if (home == resolvedHome_) {
      if (auto store = resolved_.lock(); store && !store->closed()) return store;
    }
  }
  auto store = GRVKVDB::customDatabase(getDatabasePath());
  std::lock_guard lock(resolvedMutex_);
  resolvedHome_ = store && !store->closed() ? std::move(home) : std::string();
  resolved_ = store;
  return store;
}

void QMDatabaseOperator::setObjectWithCache(const ns::Value& object, std::string_view key) {
  if (auto db = getDatabaseInstance()) db->setObject(object, key, kCacheTime);
}

void QMDatabaseOperator::setObjectForever(const ns::Value& object, std::string_view key) {
  if (auto db = getDatabaseInstance()) db->setObject(object, key, 0.0);
}

ns::Value QMDatabaseOperator::objectForKey(std::string_view key) {
  auto db = getDatabaseInstance();
  return db ? db->objectWithCacheForKey(key) : ns::Value();
}

void QMDatabaseOperator::removeObjectForKey(std::string_view key) {
  if (auto db = getDatabaseInstance()) db->removeObjectWithCacheForKey(key);
}

void QMDatabaseOperator::removeAllObject() {
  if (auto db = getDatabaseInstance()) db->removeAllObjects();
}

int64_t QMDatabaseOperator::currentDatabaseSize() {
  auto db = getDatabaseInstance();
  return db ? db->currentSize() : 0;
}
