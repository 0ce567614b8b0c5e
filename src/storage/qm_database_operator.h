// QMDatabaseOperator: the application's key-value store, one shared stateless object that every
// screen and the service client call with a text key and an archivable value. Values live in the
// named store at caches + "/Quillmere.dlb" as expiring entries (forever or seven days).
//
// Ownership: defaultOperator() is the one shared instance; the store belongs to GRVKVDB. The
// operator remembers (weakly) the store it was last given for the current home and asks GRVKVDB
// again only when that store is gone or closed, or the home has changed.
// Threads: any thread.
// Failure: the store logs its own failures; writes report nothing and reads give nil.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/storage/level_db.h"

class QMDatabaseOperator : public ns::Object {
  NS_DECLARE_CLASS(QMDatabaseOperator)

 public:
  // Seven days, the cache time of setObjectWithCache.
  static constexpr double kCacheTime = 604800.0;

  static const std::shared_ptr<QMDatabaseOperator>& defaultOperator();

  std::string getDatabasePath() const;
  // The store, or nullptr where there is none.
  std::shared_ptr<LevelDB> getDatabaseInstance() const;

  void setObjectWithCache(const ns::Value& object, std::string_view key);
  void setObjectForever(const ns::Value& object, std::string_view key);
  ns::Value objectForKey(std::string_view key);
  void removeObjectForKey(std::string_view key);
  // Every record, values and expiry records alike.
  void removeAllObject();
  int64_t currentDatabaseSize();

 private:
  mutable std::mutex resolvedMutex_;
  mutable std::string resolvedHome_;
  mutable std::weak_ptr<LevelDB> resolved_;
};
