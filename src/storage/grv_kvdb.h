// GRVKVDB: the process-wide registry of named stores. Each store is opened once and the same
// LevelDB object is handed to every caller. A name without "/" is a store in the kvdb folder of
// the caches (GRVKVDBPath() + name); a name with "/" is a full directory path. The registry knows
// a store by its resolved path, so a name and its full path are one store.
//
// Ownership: the registry holds every store it opened until closeDatabase / closeAndReleaseSpace.
// A store forgotten by closeDatabase while a caller still holds it stays open (it closes with its
// last holder) and keeps its directory locked; asking for it again meanwhile hands back that same
// store rather than a second one that could not open, so no write goes astray.
// Threads: any thread; the registry is guarded by a lock, and a store is opened under it, so two
// threads asking for the same new store get one.
// Failure: a store whose open failed is handed out closed (reads nothing, writes nothing) and is
// not kept: the next request tries to open it again. An empty name has no store (nullptr).
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "src/storage/level_db.h"

// The caches folder followed by "/com.velmor.kvdb/".
std::string GRVKVDBPath();
// A new store at path named "kvdb", with the default options and the keyed-archive coders.
std::shared_ptr<LevelDB> createConnectionWithPath(const std::string& path);

class GRVKVDB : public ns::Object {
  NS_DECLARE_CLASS(GRVKVDB)

 public:
  static std::shared_ptr<LevelDB> customDatabase(const std::string& name);
  // The store "default" in the kvdb folder.
  static std::shared_ptr<LevelDB> defaultDatabase();
  // Forgets the store; it closes when its last holder lets go.
  static void closeDatabase(const std::string& name);
  // Forgets and closes the store, then deletes its directory (a failure is ignored).
  static void closeAndReleaseSpace(const std::string& name);
  // Closes and forgets every store, for tests that change the application home.
  static void reset();

  // Kept for callers that hold one store beside the registry; nothing here reads it.
  const std::shared_ptr<LevelDB>& currentDB() const { return currentDB_; }
  void setCurrentDB(std::shared_ptr<LevelDB> db) { currentDB_ = std::move(db); }

 private:
  std::shared_ptr<LevelDB> currentDB_;
};
