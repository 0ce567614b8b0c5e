#include "src/storage/qm_database_operator.h"

#include "platform/foundation/paths.h"
#include "src/storage/grv_kvdb.h"

NS_DEFINE_CLASS(QMDatabaseOperator, ns::Object)

const std::shared_ptr<QMDatabaseOperator>& QMDatabaseOperator::defaultOperator() {
  static const auto shared = std::make_shared<QMDatabaseOperator>();
  return shared;
}

std::string QMDatabaseOperator::getDatabasePath() const { return ns::paths::caches() + "/" + "Quillmere.dlb"; }

std::shared_ptr<LevelDB> QMDatabaseOperator::getDatabaseInstance() const {
  return GRVKVDB::customDatabase(getDatabasePath());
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
