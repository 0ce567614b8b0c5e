// LDBSnapshot: a read-only view of a LevelDB store as it was when the snapshot was taken.
//
// Ownership: held by shared_ptr; keeps its store (and the store's engine) alive, and releases the
// engine snapshot on close() or when the last reference goes.
// Threads: one thread at a time; close() must not race a read through the snapshot.
// Failure: a snapshot of a closed store, a closed snapshot, and a snapshot whose store has been
// closed read nothing (nil, false, empty), as a closed store does.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/foundation/object.h"
#include "src/storage/level_db.h"

namespace leveldb {
class Snapshot;
}

class LDBSnapshot : public ns::Object {
  NS_DECLARE_CLASS(LDBSnapshot)

 public:
  static std::shared_ptr<LDBSnapshot> snapshotFromDB(const std::shared_ptr<LevelDB>& db);
  ~LDBSnapshot() override;

  const std::shared_ptr<LevelDB>& db() const { return db_; }
  // The engine's snapshot, or nullptr once closed (or when the store was closed).
  const leveldb::Snapshot* getSnapshot() const { return snapshot_; }
  void close();

  ns::Value objectForKey(LevelDBKey key) const { return db_->objectForKey(key, this); }
  bool objectExistsForKey(LevelDBKey key) const { return db_->objectExistsForKey(key, this); }
  // "@db" is the store; every other key is objectForKey.
  ns::Value valueForKey(std::string_view key) const;
  ns::Array objectsForKeys(const ns::Array& keys, const ns::Value& notFoundMarker) const {
    return db_->objectsForKeys(keys, notFoundMarker, this);
  }
  std::vector<ns::Data> allKeys() const { return db_->allKeys(this); }
  std::vector<ns::Data> keysByFilteringWithPredicate(const LevelDB::Predicate& predicate) const {
    return db_->keysByFilteringWithPredicate(predicate, this);
  }
  ns::Dictionary dictionaryByFilteringWithPredicate(const LevelDB::Predicate& predicate) const {
    return db_->dictionaryByFilteringWithPredicate(predicate, this);
  }
  void enumerateKeys(const LevelDB::KeyBlock& block) const {
    db_->enumerateKeysBackward(false, std::nullopt, nullptr, std::nullopt, this, block);
  }
  void enumerateKeysBackward(bool backward, std::optional<LevelDBKey> startingAtKey,
                             const LevelDB::Predicate& predicate, std::optional<LevelDBKey> prefix,
                             const LevelDB::KeyBlock& block) const {
    db_->enumerateKeysBackward(backward, startingAtKey, predicate, prefix, this, block);
  }
  void enumerateKeysAndObjects(const LevelDB::KeyValueBlock& block) const {
    db_->enumerateKeysAndObjectsBackward(false, false, std::nullopt, nullptr, std::nullopt, this, block);
  }
  void enumerateKeysAndObjectsBackward(bool backward, bool lazily, std::optional<LevelDBKey> startingAtKey,
                                       const LevelDB::Predicate& predicate, std::optional<LevelDBKey> prefix,
                                       const LevelDB::KeyValueBlock& block) const {
    db_->enumerateKeysAndObjectsBackward(backward, lazily, startingAtKey, predicate, prefix, this, block);
  }

  struct Passkey {
   private:
    friend class LDBSnapshot;
    Passkey() = default;
  };
  LDBSnapshot(Passkey, std::shared_ptr<LevelDB> db);

 private:
  friend class LevelDB;
  std::shared_ptr<LevelDB> db_;
  std::shared_ptr<LevelDB::Handle> handle_;
  const leveldb::Snapshot* snapshot_ = nullptr;
};
