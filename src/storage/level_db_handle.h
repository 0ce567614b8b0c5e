// The open engine of a LevelDB store, shared between the store, the calls in flight and the
// snapshots taken from it, so that closing the store never pulls the engine from under them.
#pragma once

#include <memory>
#include <string_view>

#include <leveldb/cache.h>
#include <leveldb/db.h>
#include <leveldb/filter_policy.h>

#include "src/storage/level_db.h"

// Views of bytes as the engine takes them, without copies.
inline leveldb::Slice ldbSlice(std::string_view bytes) { return leveldb::Slice(bytes.data(), bytes.size()); }
inline leveldb::Slice ldbSlice(const ns::Data& bytes) {
  return leveldb::Slice(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

struct LevelDB::Handle {
  // Declared first so they are destroyed last: the database uses them until it is gone.
  std::unique_ptr<leveldb::Cache> cache;
  std::unique_ptr<const leveldb::FilterPolicy> filterPolicy;
  std::unique_ptr<leveldb::DB> db;
};
