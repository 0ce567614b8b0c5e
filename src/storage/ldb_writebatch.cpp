/*
 * Collects puts and deletes in an engine write batch under a mutex, and hands it to the store,
 * which commits a copy. The store pointer supplies the encoder for setObject, the key list for
 * removeAllObjects and the target of apply(); setData and removes work without one.
 */
#include "src/storage/ldb_writebatch.h"

#include "src/storage/level_db_handle.h"

NS_DEFINE_CLASS(LDBWritebatch, ns::Object)

std::shared_ptr<LDBWritebatch> LDBWritebatch::writeBatchFromDB(const std::shared_ptr<LevelDB>& db) {
  auto batch = std::make_shared<LDBWritebatch>();
  batch->db_ = db;
  return batch;
}

void LDBWritebatch::setDb(std::shared_ptr<LevelDB> db) {
  std::lock_guard lock(mutex_);
  db_ = std::move(db);
}

leveldb::WriteBatch LDBWritebatch::writeBatch() const {
  std::lock_guard lock(mutex_);
  return batch_;
}

void LDBWritebatch::setObject(const ns::Value& object, LevelDBKey key) {
  std::lock_guard lock(mutex_);
  if (!db_) return;
  auto bytes = db_->encode(key.bytes(), object);
  if (!bytes) return;
  batch_.Put(ldbSlice(key.bytes()), ldbSlice(*bytes));
}

void LDBWritebatch::setData(const ns::Data& data, LevelDBKey key) {
  std::lock_guard lock(mutex_);
  batch_.Put(ldbSlice(key.bytes()), ldbSlice(data));
}

void LDBWritebatch::addEntriesFromDictionary(const ns::Dictionary& entries) {
  // Each entry takes the lock separately through setObject, so another thread's change can land
  // between two entries of the same dictionary.
  for (const auto& [key, value] : entries) setObject(value, key);
}

void LDBWritebatch::removeObjectForKey(LevelDBKey key) {
  std::lock_guard lock(mutex_);
  batch_.Delete(ldbSlice(key.bytes()));
}

void LDBWritebatch::removeObjectsForKeys(const ns::Array& keys) {
  for (const auto& key : keys) removeObjectForKey(key);
}

void LDBWritebatch::removeAllObjects() {
  std::shared_ptr<LevelDB> db;
  {
    std::lock_guard lock(mutex_);
    // The store is copied under the lock and allKeys runs unlocked, so reading the store never
    // holds the batch's mutex; a key written to the store after the listing gets no delete.
    db = db_;
  }
  if (!db) return;
  std::vector<ns::Data> keys = db->allKeys();
  std::lock_guard lock(mutex_);
  for (const auto& key : keys) batch_.Delete(ldbSlice(LevelDBKey(key).bytes()));
}

void LDBWritebatch::apply() {
  std::shared_ptr<LevelDB> db;
  {
    std::lock_guard lock(mutex_);
    db = db_;
  }
  // Called without the batch lock: applyWritebatch reads the contents back through writeBatch(),
  // which takes the same non-recursive mutex, so holding it here would deadlock.
  if (db) db->applyWritebatch(this);
}
