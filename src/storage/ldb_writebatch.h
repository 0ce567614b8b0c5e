// LDBWritebatch: puts and deletes collected in memory and written to a LevelDB store at once.
//
// Ownership: held by shared_ptr; keeps its store alive. apply() writes a copy of the contents, so
// a batch can be applied again and keeps what it holds.
// Threads: any thread; mutations are serialised by the batch.
// Failure: an object that cannot be encoded adds nothing (logged); a failed write is logged by
// the store, and a closed store writes nothing.
#pragma once

#include <memory>
#include <mutex>

#include <leveldb/write_batch.h>

#include "platform/foundation/object.h"
#include "src/storage/level_db.h"

class LDBWritebatch : public ns::Object {
  NS_DECLARE_CLASS(LDBWritebatch)

 public:
  static std::shared_ptr<LDBWritebatch> writeBatchFromDB(const std::shared_ptr<LevelDB>& db);
  LDBWritebatch() = default;

  const std::shared_ptr<LevelDB>& db() const { return db_; }
  void setDb(std::shared_ptr<LevelDB> db);
  // A copy of the contents.
  leveldb::WriteBatch writeBatch() const;

  // Encoded with the store's encoder (a batch without a store adds nothing).
  void setObject(const ns::Value& object, LevelDBKey key);
  void setValue(const ns::Value& object, LevelDBKey key) { setObject(object, key); }
  // The bytes as they are, no encoder.
  void setData(const ns::Data& data, LevelDBKey key);
  void addEntriesFromDictionary(const ns::Dictionary& entries);
  void removeObjectForKey(LevelDBKey key);
  void removeObjectsForKeys(const ns::Array& keys);
  // A delete for every key the store holds now.
  void removeAllObjects();
  void apply();

 private:
  mutable std::mutex mutex_;
  leveldb::WriteBatch batch_;
  std::shared_ptr<LevelDB> db_;
};
