/*
 * Takes an engine snapshot of the store's current handle and releases it on close; reads pass the
 * snapshot to the store, which serves them only while it belongs to the handle in use.
 */
#include "src/storage/ldb_snapshot.h"

#include "src/storage/level_db_handle.h"

NS_DEFINE_CLASS(LDBSnapshot, ns::Object)

LDBSnapshot::LDBSnapshot(Passkey, std::shared_ptr<LevelDB> db) : db_(std::move(db)) {
  handle_ = db_->handle();
  if (handle_) snapshot_ = handle_->db->GetSnapshot();
}

std::shared_ptr<LDBSnapshot> LDBSnapshot::snapshotFromDB(const std::shared_ptr<LevelDB>& db) {
  if (!db) return nullptr;
  return std::make_shared<LDBSnapshot>(Passkey{}, db);
}

LDBSnapshot::~LDBSnapshot() { close(); }

void LDBSnapshot::close() {
  // close() also runs from the destructor; nulling snapshot_ means a second call releases nothing
  // twice.
  if (snapshot_) handle_->db->ReleaseSnapshot(snapshot_);
  snapshot_ = nullptr;
  handle_.reset();
}

ns::Value LDBSnapshot::valueForKey(std::string_view key) const {
  if (key == "@db") return db_;
  if (key.starts_with('@')) return nullptr;
  return objectForKey(key);
}
