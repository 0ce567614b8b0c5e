/*
 * Implements the store itself. open() builds a handle holding the engine, its block cache and its
 * filter policy; every read and write first copies that handle under a lock, so close() only drops
 * this object's reference and the engine lives until the last call or snapshot using it lets go.
 * Single and batched writes go through commit, which keeps the expiry index in step; multi-key
 * reads go through walk, which positions an iterator by direction, start key and prefix. Values
 * pass through the encoder and decoder pair set in the constructor.
 */
#include "src/storage/level_db.h"

#include <filesystem>
#include <system_error>

#include <leveldb/iterator.h>
#include <leveldb/options.h>
#include <leveldb/write_batch.h>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "src/storage/ldb_snapshot.h"
#include "src/storage/ldb_writebatch.h"
#include "src/storage/level_db_handle.h"

NS_DEFINE_CLASS(LevelDB, ns::Object)

namespace {

// Wraps the slice's bytes without copying; the view is valid only as long as the slice's storage.
std::string_view view(const leveldb::Slice& bytes) { return std::string_view(bytes.data(), bytes.size()); }

// The first key after every key that begins with prefix, or nullopt when there is none (a prefix
// of 0xFF bytes only). Cut after the byte that is raised: any longer key would skip the keys
// between the raised prefix and itself.
std::optional<std::string> successorOfPrefix(std::string_view prefix) {
  // Example: prefix "ab\xFF" drops the 0xFF byte, raises 'b' to 'c' and returns "ac", which sorts
  // after every key starting with "ab\xFF" and before any other larger key.
  std::string next(prefix);
  while (!next.empty()) {
    // Read as unsigned so 0xFF compares as 255 whether or not char is signed.
    auto& last = reinterpret_cast<unsigned char&>(next.back());
    if (last != 0xFF) {
      ++last;
      return next;
    }
    next.pop_back();
  }
  return std::nullopt;
}

void position(leveldb::Iterator& it, bool backward, std::optional<std::string_view> start,
              std::optional<std::string_view> prefix) {
  if (prefix) {
    // A start key counts only strictly inside the prefix (longer and beginning with it); any other
    // start key is ignored and the walk begins at the prefix's edge.
    const bool startInside = start && start->size() > prefix->size() && start->starts_with(*prefix);
    if (!backward) {
      it.Seek(ldbSlice(startInside ? *start : *prefix));
      return;
    }
    if (startInside) {
      // As without a prefix: from the first key not less than the start key.
      it.Seek(ldbSlice(*start));
      if (!it.Valid()) it.SeekToLast();
    } else if (auto after = successorOfPrefix(*prefix)) {
      it.Seek(ldbSlice(*after));
      if (!it.Valid()) it.SeekToLast();
    } else {
      // No successor exists for an all-0xFF prefix, so its keys run to the end of the store.
      it.SeekToLast();
    }
    // The landing key may lie past the prefix; one Prev gives the last key inside it, or a key
    // before it when the prefix is empty, which walk's prefix check then stops on.
    if (it.Valid() && !view(it.key()).starts_with(*prefix)) it.Prev();
    return;
  }
  if (start) {
    // Also used backward: the walk goes back from the first key not less than the start, and when
    // no such key exists the iterator is invalid and nothing is visited.
    it.Seek(ldbSlice(*start));
  } else if (backward) {
    it.SeekToLast();
  } else {
    it.SeekToFirst();
  }
}

std::optional<std::string_view> bytesOf(const std::optional<LevelDBKey>& key) {
  if (!key) return std::nullopt;
  return key->bytes();
}

}  // namespace

LevelDBKey::LevelDBKey(const ns::Value& value) {
  if (auto* text = value.asString()) {
    // Strings and data give their bytes; any other value leaves the key default-constructed.
    bytes_ = *text;
  } else if (auto* data = value.asData()) {
    bytes_ = std::string_view(reinterpret_cast<const char*>(data->data()), data->size());
  }
}

ns::Data NSDataFromLevelDBKey(std::string_view key) { return ns::dataFromString(key); }

const ns::Value& LevelDBValueGetter::operator()() {
  // Decodes at most once per getter: the first call fills value_, later calls return it, so a
  // predicate and the block share one decode.
  if (!value_) value_ = db_.decode(key_, bytes_);
  return *value_;
}

// Opening ---------------------------------------------------------------------------------------

LevelDB::LevelDB(Passkey, std::string path, std::string name) : path_(std::move(path)), name_(std::move(name)) {
  // The default coders use the keyed archiver and ignore the key.
  encoder_ = [](std::string_view, const ns::Value& object) {
    return ns::KeyedArchiver::archivedDataWithRootObject(object);
  };
  decoder_ = [](std::string_view, const ns::Data& bytes) { return ns::KeyedUnarchiver::unarchiveObjectWithData(bytes); };
}

std::shared_ptr<LevelDB> LevelDB::initWithPath(const std::string& path, const std::string& name,
                                               LevelDBOptions options) {
  // A failed open leaves handle_ empty, so the caller gets a closed store rather than nullptr.
  auto db = std::make_shared<LevelDB>(Passkey{}, path, name);
  db->open(options);
  return db;
}

std::shared_ptr<LevelDB> LevelDB::databaseInLibraryWithName(const std::string& name, LevelDBOptions options) {
  // The name serves both as the directory inside the library folder and as the store's name.
  return initWithPath((std::filesystem::path(ns::paths::library()) / name).string(), name, options);
}

void LevelDB::open(const LevelDBOptions& options) {
  // A fresh handle per open; the cache and filter policy live in it beside the engine because the
  // engine options only point at them and they must outlive it.
  auto handle = std::make_shared<Handle>();
  leveldb::Options engine;
  engine.create_if_missing = options.createIfMissing;
  engine.error_if_exists = options.errorIfExists;
  engine.paranoid_checks = options.paranoidCheck;
  if (!options.compression) engine.compression = leveldb::kNoCompression;
  // A cacheSize of 0 leaves block_cache unset, so the engine uses its built-in cache.
  if (options.cacheSize != 0) {
    handle->cache.reset(leveldb::NewLRUCache(options.cacheSize));
    engine.block_cache = handle->cache.get();
  }
  if (options.createIntermediateDirectories) {
    std::error_code error;
    const auto parent = std::filesystem::path(path_).parent_path();
    // Only the parent is made here; the engine creates the store's own directory when
    // createIfMissing is set.
    if (!parent.empty()) std::filesystem::create_directories(parent, error);
    if (error) ns::logf("Problem creating parent directory: %s", error.message().c_str());
  }
  // filterPolicy is the Bloom filter's bits per key; below 1 no filter is used.
  if (options.filterPolicy >= 1) {
    handle->filterPolicy.reset(leveldb::NewBloomFilterPolicy(options.filterPolicy));
    engine.filter_policy = handle->filterPolicy.get();
  }
  leveldb::DB* db = nullptr;
  const leveldb::Status status = leveldb::DB::Open(engine, path_, &db);
  // Set on every open, successful or not: writes are not synced and reads fill the block cache
  // until changed.
  safe_ = false;
  useCache_ = true;
  if (!status.ok()) {
    ns::logf("Problem creating LevelDB database: %s", status.ToString().c_str());
    return;
  }
  // The handle is published only after a successful open and under handleMutex_, so no reader sees
  // a handle without an engine.
  handle->db.reset(db);
  std::lock_guard lock(handleMutex_);
  handle_ = std::move(handle);
}

LevelDB::~LevelDB() { close(); }

void LevelDB::close() {
  std::shared_ptr<Handle> closing;
  {
    std::lock_guard lock(handleMutex_);
    // Taken out under the lock: calls that already copied the handle finish with it, later calls
    // see null and do nothing, and a second close() is harmless.
    closing = std::move(handle_);
    handle_.reset();
  }
  // The engine goes when the last call in flight (or snapshot) lets go of it.
}

bool LevelDB::closed() const { return handle() == nullptr; }

void LevelDB::deleteDatabaseFromDisk() {
  // Closed before removal; an error while removing the directory is dropped.
  close();
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::shared_ptr<LevelDB::Handle> LevelDB::handle() const {
  std::lock_guard lock(handleMutex_);
  return handle_;
}

bool LevelDB::readable(const LDBSnapshot* snapshot, const std::shared_ptr<Handle>& handle) const {
  // A read with a snapshot goes through only if the snapshot came from this store, was taken on
  // the handle now in use and is still open; otherwise it reads nothing, as a closed store does.
  if (!handle) return false;
  if (!snapshot) return true;
  return snapshot->db_.get() == this && snapshot->handle_ == handle && snapshot->snapshot_ != nullptr;
}

namespace {

leveldb::ReadOptions readOptionsFor(const LDBSnapshot* snapshot, bool useCache) {
  leveldb::ReadOptions options;
  // Checksums are not verified on reads; fill_cache follows useCache_.
  options.verify_checksums = false;
  options.fill_cache = useCache;
  if (snapshot) options.snapshot = snapshot->getSnapshot();
  return options;
}

}  // namespace

std::optional<ns::Data> LevelDB::encode(std::string_view key, const ns::Value& object) const {
  // With no encoder set, every encode fails and is logged.
  auto bytes = encoder_ ? encoder_(key, object) : std::nullopt;
  // Storing an object that cannot be archived would otherwise end the process.
  if (!bytes) ns::log("Problem storing key/value pair in database: the object could not be encoded");
  return bytes;
}

ns::Value LevelDB::decode(std::string_view key, std::string_view bytes) const {
  // With no decoder, every value decodes to nil, so objectForKey reports nothing while
  // objectExistsForKey still sees the bytes.
  if (!decoder_) return nullptr;
  return decoder_(key, ns::dataFromString(bytes));
}

// Single keys -----------------------------------------------------------------------------------

void LevelDB::setObject(const ns::Value& object, LevelDBKey key) {
  auto handle = this->handle();
  if (!handle) return;
  auto bytes = encode(key.bytes(), object);
  if (!bytes) return;
  leveldb::WriteBatch batch;
  batch.Put(ldbSlice(key.bytes()), ldbSlice(*bytes));
  // Through commit rather than a direct Put, so a key under kCachePrefix also updates the
  // in-memory expiry index.
  commit(*handle, batch, "Problem storing key/value pair in database");
}

void LevelDB::addEntriesFromDictionary(const ns::Dictionary& entries) {
  // Each entry is its own write: a failure part way leaves earlier entries stored.
  for (const auto& [key, value] : entries) setObject(value, key);
}

std::optional<std::string> LevelDB::read(LevelDBKey key, const LDBSnapshot* snapshot) const {
  auto handle = this->handle();
  // The handle copy keeps the engine alive through the Get even if close() runs meanwhile.
  if (!readable(snapshot, handle)) return std::nullopt;
  std::string bytes;
  const leveldb::Status status = handle->db->Get(readOptionsFor(snapshot, useCache_), ldbSlice(key.bytes()), &bytes);
  if (status.ok()) return bytes;
  // An absent key and a failed read both return nullopt; only the failure is logged.
  if (!status.IsNotFound()) {
    ns::logf("Problem retrieving value for key '%.*s' from database: %s", static_cast<int>(key.bytes().size()),
             key.bytes().data(), status.ToString().c_str());
  }
  return std::nullopt;
}

ns::Value LevelDB::objectForKey(LevelDBKey key, const LDBSnapshot* snapshot) const {
  auto bytes = read(key, snapshot);
  // An absent key gives nil; present bytes give whatever the decoder makes of them.
  return bytes ? decode(key.bytes(), *bytes) : ns::Value();
}

bool LevelDB::objectExistsForKey(LevelDBKey key, const LDBSnapshot* snapshot) const {
  return read(key, snapshot).has_value();
}

ns::Array LevelDB::objectsForKeys(const ns::Array& keys, const ns::Value& notFoundMarker,
                                  const LDBSnapshot* snapshot) const {
  ns::Array objects;
  objects.reserve(keys.size());
  for (const auto& key : keys) {
    ns::Value object = objectForKey(key, snapshot);
    // One element per key, in order; an absent key, an undecodable value and a stored nil all
    // become notFoundMarker.
    objects.push_back(object.isNil() ? notFoundMarker : std::move(object));
  }
  return objects;
}

ns::Value LevelDB::valueForKey(std::string_view key, const LDBSnapshot* snapshot) const {
  // A key starting with '@' names a property, e.g. "@path" returns the path and an unknown
  // property gives nil; such keys never read stored data.
  if (!key.starts_with('@')) return objectForKey(key, snapshot);
  const std::string_view property = key.substr(1);
  if (property == "path") return path_;
  if (property == "name") return name_;
  if (property == "safe") return safe();
  if (property == "useCache") return useCache();
  if (property == "closed") return closed();
  return nullptr;
}

void LevelDB::removeObjectForKey(LevelDBKey key) {
  auto handle = this->handle();
  if (!handle) return;
  leveldb::WriteBatch batch;
  batch.Delete(ldbSlice(key.bytes()));
  // Through commit, like setObject, so deleting an expiry record also leaves the expiry index.
  commit(*handle, batch, "Problem deleting key/value pair in database");
}

void LevelDB::removeObjectsForKeys(const ns::Array& keys) {
  // Each key is a separate write.
  for (const auto& key : keys) removeObjectForKey(key);
}

void LevelDB::removeAllObjectsWithPrefix(std::optional<LevelDBKey> prefix) {
  auto handle = this->handle();
  if (!handle) return;
  leveldb::WriteOptions options;
  options.sync = safe_;
  // Expiry records among the keys: the index is built again at the next sweep, rather than
  // told of each delete (some of which may fail), which costs one scan of what is left.
  const std::string_view prefixBytes = prefix ? prefix->bytes() : std::string_view();
  // An absent prefix is empty and every string starts with it, so clearing the whole store always
  // resets the index; a prefix that neither starts with kCachePrefix nor begins it skips the lock.
  const bool expiryRecords = prefixBytes.starts_with(kCachePrefix) || kCachePrefix.starts_with(prefixBytes);
  std::unique_lock<std::mutex> indexLock;
  // Held until return, so no sweep or expiry write interleaves with the deletes and the reset
  // below.
  if (expiryRecords) indexLock = std::unique_lock(indexMutex_);
  // A leveldb iterator reads the store as it was when created, so keys written during the loop are
  // not deleted.
  std::unique_ptr<leveldb::Iterator> it(handle->db->NewIterator(readOptionsFor(nullptr, useCache_)));
  if (prefix) {
    it->Seek(ldbSlice(prefix->bytes()));
  } else {
    it->SeekToFirst();
  }
  for (; it->Valid(); it->Next()) {
    // Keys are sorted, so the first key outside the prefix ends the range.
    if (prefix && !view(it->key()).starts_with(prefix->bytes())) break;
    // A key that will not go is simply left; the store logs nothing for it.
    (void)handle->db->Delete(options, it->key());
  }
  // Reset rather than edited, whatever became of each Delete.
  if (expiryRecords) index_.reset();
}

// Many keys -------------------------------------------------------------------------------------

void LevelDB::walk(bool backward, std::optional<LevelDBKey> start, std::optional<LevelDBKey> prefix,
                   const LDBSnapshot* snapshot,
                   const std::function<void(std::string_view key, std::string_view value, bool& stop)>& visit) const {
  // Visits entries in the chosen direction until the visitor sets stop, a key leaves the prefix or
  // the iterator runs out; the key and value views are valid only during that visit.
  auto handle = this->handle();
  if (!readable(snapshot, handle)) return;
  std::unique_ptr<leveldb::Iterator> it(handle->db->NewIterator(readOptionsFor(snapshot, useCache_)));
  const auto prefixBytes = bytesOf(prefix);
  position(*it, backward, bytesOf(start), prefixBytes);
  bool stop = false;
  while (it->Valid() && !stop) {
    const std::string_view key = view(it->key());
    // Also ends a backward walk once it steps before the first key of the prefix.
    if (prefixBytes && !key.starts_with(*prefixBytes)) break;
    visit(key, view(it->value()), stop);
    if (backward) {
      it->Prev();
    } else {
      it->Next();
    }
  }
}

void LevelDB::enumerateKeys(const KeyBlock& block) const {
  enumerateKeysBackward(false, std::nullopt, nullptr, std::nullopt, nullptr, block);
}

void LevelDB::enumerateKeysBackward(bool backward, std::optional<LevelDBKey> startingAtKey, const Predicate& predicate,
                                    std::optional<LevelDBKey> prefix, const KeyBlock& block) const {
  enumerateKeysBackward(backward, startingAtKey, predicate, prefix, nullptr, block);
}

void LevelDB::enumerateKeysBackward(bool backward, std::optional<LevelDBKey> startingAtKey, const Predicate& predicate,
                                    std::optional<LevelDBKey> prefix, const LDBSnapshot* snapshot,
                                    const KeyBlock& block) const {
  if (!block) return;
  walk(backward, startingAtKey, prefix, snapshot, [&](std::string_view key, std::string_view value, bool& stop) {
    // The predicate sees the decoded value, so filtering decodes every visited entry; rejected
    // keys never reach the block.
    if (predicate && !predicate(decode(key, value))) return;
    block(key, stop);
  });
}

void LevelDB::enumerateKeysAndObjects(const KeyValueBlock& block) const {
  enumerateKeysAndObjectsBackward(false, false, std::nullopt, nullptr, std::nullopt, nullptr, block);
}

void LevelDB::enumerateKeysAndObjectsBackward(bool backward, bool lazily, std::optional<LevelDBKey> startingAtKey,
                                              const Predicate& predicate, std::optional<LevelDBKey> prefix,
                                              const KeyValueBlock& block) const {
  enumerateKeysAndObjectsBackward(backward, lazily, startingAtKey, predicate, prefix, nullptr, block);
}

void LevelDB::enumerateKeysAndObjectsBackward(bool backward, bool lazily, std::optional<LevelDBKey> startingAtKey,
                                              const Predicate& predicate, std::optional<LevelDBKey> prefix,
                                              const LDBSnapshot* snapshot, const KeyValueBlock& block) const {
  if (!block) return;
  walk(backward, startingAtKey, prefix, snapshot, [&](std::string_view key, std::string_view value, bool& stop) {
    LevelDBValueGetter getter(*this, key, value);
    if (predicate && !predicate(getter())) return;
    // A predicate already forces decoding; lazily matters only without one, leaving it to the
    // block whether to call the getter.
    if (!lazily) getter();
    block(key, getter, stop);
  });
}

std::vector<ns::Data> LevelDB::allKeys(const LDBSnapshot* snapshot) const {
  // Every key in ascending order.
  return keysByFilteringWithPredicate(nullptr, snapshot);
}

std::vector<ns::Data> LevelDB::keysByFilteringWithPredicate(const Predicate& predicate,
                                                            const LDBSnapshot* snapshot) const {
  std::vector<ns::Data> keys;
  enumerateKeysBackward(false, std::nullopt, predicate, std::nullopt, snapshot,
                        [&](std::string_view key, bool&) { keys.push_back(NSDataFromLevelDBKey(key)); });
  return keys;
}

ns::Dictionary LevelDB::dictionaryByFilteringWithPredicate(const Predicate& predicate,
                                                           const LDBSnapshot* snapshot) const {
  ns::Dictionary entries;
  enumerateKeysAndObjectsBackward(false, false, std::nullopt, predicate, std::nullopt, snapshot,
                                  [&](std::string_view key, LevelDBValueGetter& value, bool&) {
                                    // Keyed by the key's bytes as data, values decoded eagerly
                                    // since lazily is false.
                                    entries.set(NSDataFromLevelDBKey(key), value());
                                  });
  return entries;
}

// Snapshots and batches -------------------------------------------------------------------------

std::shared_ptr<LDBSnapshot> LevelDB::newSnapshot() {
  // shared_from_this needs the store to be owned by a shared_ptr, as initWithPath makes it; the
  // snapshot then keeps the store alive.
  return LDBSnapshot::snapshotFromDB(std::static_pointer_cast<LevelDB>(shared_from_this()));
}

std::shared_ptr<LDBWritebatch> LevelDB::newWritebatch() {
  // The batch keeps the store alive and encodes through its encoder.
  return LDBWritebatch::writeBatchFromDB(std::static_pointer_cast<LevelDB>(shared_from_this()));
}

void LevelDB::applyWritebatch(const LDBWritebatch* batch) {
  if (!batch) return;
  auto handle = this->handle();
  if (!handle) return;
  // A copy taken under the batch's lock, so the batch keeps its contents and can be applied again;
  // commit updates the expiry index for any expiry keys in it.
  leveldb::WriteBatch copy = batch->writeBatch();
  commit(*handle, copy, "Problem applying the write batch in database");
}
