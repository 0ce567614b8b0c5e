// LevelDB: an object store over one leveldb database directory. Keys are bytes (a string's UTF-8
// bytes or data's bytes); values are ns::Values turned into bytes by an encoder and back by a
// decoder, keyed archives by default.
//
// Ownership: made by initWithPath / databaseInLibraryWithName and held by shared_ptr; snapshots
// and write batches hold their store alive. The database closes on close(), on
// deleteDatabaseFromDisk() or when the last reference goes; a closed store never reopens.
// Threads: any thread. Reads and writes rely on the engine's own thread safety; close() may run
// while other calls are in flight: those finish on the handle they started with. The encoder,
// decoder, safe and useCache settings are meant to be set before the store is shared.
// Failure: engine failures are logged with fixed texts and swallowed: writes report nothing,
// reads give nil, false or empty results. A store whose open failed, or that was closed, is
// closed: every operation on it reads nothing and writes nothing. "Not found" is not a failure
// and is never logged.
//
// The expiring entries of the key-value layer (setObject with a cache time, objectWithCacheForKey,
// removeGarbage, folder sizes) are members too; they live in grv_level_db.cpp. The first sweep
// reads every expiry record into an index in memory that every later write keeps in step, so a
// sweep costs what it removes, not what the store holds, and a read finds its expiry there.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/date.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/storage/expiry_index.h"

namespace leveldb {
class WriteBatch;
}

class LDBSnapshot;
class LDBWritebatch;
class LevelDB;

// Open options, defaults as makeOptions() gives them.
struct LevelDBOptions {
  bool createIfMissing = true;
  // Make the parent directory of the store path first.
  bool createIntermediateDirectories = true;
  bool errorIfExists = false;
  bool paranoidCheck = false;
  // Off: no compression; on: the engine's default.
  bool compression = true;
  // Bloom filter bits per key; 0 or less: no filter.
  int32_t filterPolicy = 0;
  // Block cache of the store's own, in bytes; 0: the engine's shared default cache.
  uint32_t cacheSize = 0;
};

// The bytes of a key, viewed without a copy: a string's UTF-8 bytes, data's bytes, or for an
// ns::Value its string or data (anything else is the empty key). The viewed storage must outlive
// the call that receives the key.
class LevelDBKey {
 public:
  LevelDBKey(std::string_view bytes) : bytes_(bytes) {}
  LevelDBKey(const std::string& bytes) : bytes_(bytes) {}
  LevelDBKey(const char* bytes) : bytes_(bytes ? std::string_view(bytes) : std::string_view()) {}
  LevelDBKey(const ns::Data& bytes)
      : bytes_(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}
  LevelDBKey(const ns::Value& value);

  std::string_view bytes() const { return bytes_; }

 private:
  std::string_view bytes_;
};

// A copy of the bytes of a key view, as the enumeration blocks receive it.
ns::Data NSDataFromLevelDBKey(std::string_view key);

// The value of one entry during a key-and-value enumeration: decoded on the first call, the same
// value on later calls, never decoded when not called. Valid only inside the block it is given to.
class LevelDBValueGetter {
 public:
  const ns::Value& operator()();
  bool isDecoded() const { return value_.has_value(); }

 private:
  friend class LevelDB;
  LevelDBValueGetter(const LevelDB& db, std::string_view key, std::string_view bytes)
      : db_(db), key_(key), bytes_(bytes) {}
  const LevelDB& db_;
  std::string_view key_;
  std::string_view bytes_;
  std::optional<ns::Value> value_;
};

class LevelDB : public ns::Object {
  NS_DECLARE_CLASS(LevelDB)

 public:
  // nullopt when the object cannot be turned into bytes; nothing is then written.
  using Encoder = std::function<std::optional<ns::Data>(std::string_view key, const ns::Value& object)>;
  using Decoder = std::function<ns::Value(std::string_view key, const ns::Data& bytes)>;
  // Holds for the values to keep. An empty predicate keeps everything.
  using Predicate = std::function<bool(const ns::Value& value)>;
  using KeyBlock = std::function<void(std::string_view key, bool& stop)>;
  using KeyValueBlock = std::function<void(std::string_view key, LevelDBValueGetter& value, bool& stop)>;

  // The prefix of every expiry record of the expiring entries.
  static constexpr std::string_view kCachePrefix = "GRV_Cache_Prefix_";
  // The cache time that a cache time of 0 ("forever") stands for, in seconds.
  static constexpr double kForever = 2147483647.0;

  static LevelDBOptions makeOptions() { return LevelDBOptions{}; }
  // Opens (or tries to open) the database at path; the result is closed when the open failed.
  static std::shared_ptr<LevelDB> initWithPath(const std::string& path, const std::string& name,
                                               LevelDBOptions options = makeOptions());
  // A store named name in the Library folder.
  static std::shared_ptr<LevelDB> databaseInLibraryWithName(const std::string& name,
                                                            LevelDBOptions options = makeOptions());

  struct Passkey {
   private:
    friend class LevelDB;
    Passkey() = default;
  };
  LevelDB(Passkey, std::string path, std::string name);
  ~LevelDB() override;
  LevelDB(const LevelDB&) = delete;
  LevelDB& operator=(const LevelDB&) = delete;

  void close();
  bool closed() const;
  // Closes, then removes the directory (a failure is ignored).
  void deleteDatabaseFromDisk();

  const std::string& path() const { return path_; }
  const std::string& name() const { return name_; }
  // Synchronous writes; off after opening.
  bool safe() const { return safe_; }
  void setSafe(bool safe) { safe_ = safe; }
  // Whether reads fill the block cache; on after opening.
  bool useCache() const { return useCache_; }
  void setUseCache(bool useCache) { useCache_ = useCache; }
  const Encoder& encoder() const { return encoder_; }
  void setEncoder(Encoder encoder) { encoder_ = std::move(encoder); }
  const Decoder& decoder() const { return decoder_; }
  void setDecoder(Decoder decoder);

  // Single keys.
  void setObject(const ns::Value& object, LevelDBKey key);
  void setValue(const ns::Value& object, LevelDBKey key) { setObject(object, key); }
  // One write an entry, not a batch.
  void addEntriesFromDictionary(const ns::Dictionary& entries);
  // nil when missing, undecodable or unreadable. A snapshot must come from this store; a closed
  // snapshot or one of another store reads nothing.
  ns::Value objectForKey(LevelDBKey key, const LDBSnapshot* snapshot = nullptr) const;
  bool objectExistsForKey(LevelDBKey key, const LDBSnapshot* snapshot = nullptr) const;
  // One element a key, in order: the object, or notFoundMarker where there is none.
  ns::Array objectsForKeys(const ns::Array& keys, const ns::Value& notFoundMarker,
                           const LDBSnapshot* snapshot = nullptr) const;
  // "@name" is the store's own property name ("path", "name", "safe", "useCache", "closed"; nil
  // for any other); every other key, "" included, is objectForKey.
  ns::Value valueForKey(std::string_view key, const LDBSnapshot* snapshot = nullptr) const;
  void removeObjectForKey(LevelDBKey key);
  void removeObjectsForKeys(const ns::Array& keys);
  void removeAllObjects() { removeAllObjectsWithPrefix(std::nullopt); }
  // Every key that begins with the prefix (and is at least as long); every key without one.
  void removeAllObjectsWithPrefix(std::optional<LevelDBKey> prefix);

  // Many keys, in ascending key order.
  std::vector<ns::Data> allKeys(const LDBSnapshot* snapshot = nullptr) const;
  std::vector<ns::Data> keysByFilteringWithPredicate(const Predicate& predicate,
                                                     const LDBSnapshot* snapshot = nullptr) const;
  ns::Dictionary dictionaryByFilteringWithPredicate(const Predicate& predicate,
                                                    const LDBSnapshot* snapshot = nullptr) const;

  // Enumerations. Forward from the start key (or the first key); backward from the first key not
  // less than the start key (or the last key). With a prefix only keys that begin with it are
  // visited, forward from the prefix or backward from the last such key; a start key that begins
  // with the prefix and is longer moves the start within that range. Keys-only enumerations
  // decode values only for a predicate. Blocks run on the calling thread and may write to the
  // store: the enumeration reads the store as it was when it began.
  void enumerateKeys(const KeyBlock& block) const;
  void enumerateKeysBackward(bool backward, std::optional<LevelDBKey> startingAtKey, const Predicate& predicate,
                             std::optional<LevelDBKey> prefix, const KeyBlock& block) const;
  void enumerateKeysBackward(bool backward, std::optional<LevelDBKey> startingAtKey, const Predicate& predicate,
                             std::optional<LevelDBKey> prefix, const LDBSnapshot* snapshot,
                             const KeyBlock& block) const;
  // Values decoded before each call.
  void enumerateKeysAndObjects(const KeyValueBlock& block) const;
  // lazily: the block decides whether to decode; otherwise each value is decoded before the call.
  void enumerateKeysAndObjectsBackward(bool backward, bool lazily, std::optional<LevelDBKey> startingAtKey,
                                       const Predicate& predicate, std::optional<LevelDBKey> prefix,
                                       const KeyValueBlock& block) const;
  void enumerateKeysAndObjectsBackward(bool backward, bool lazily, std::optional<LevelDBKey> startingAtKey,
                                       const Predicate& predicate, std::optional<LevelDBKey> prefix,
                                       const LDBSnapshot* snapshot, const KeyValueBlock& block) const;

  // Snapshots and batches. newSnapshot of a closed store is a closed snapshot.
  std::shared_ptr<LDBSnapshot> newSnapshot();
  std::shared_ptr<LDBWritebatch> newWritebatch();
  // Writes the batch's contents atomically; nullptr writes nothing.
  void applyWritebatch(const LDBWritebatch* batch);

  // Expiring entries. The value goes under the MD5 hex of key, its expiry date (now plus
  // cacheTime, where 0 means kForever) under kCachePrefix + that hex, both in one write. A nil
  // object writes nothing.
  void setObject(const ns::Value& object, std::string_view key, double cacheTime);
  // The value while its expiry lies after now, else nil. About one call in twenty sweeps first.
  ns::Value objectWithCacheForKey(std::string_view key);
  // Deletes the value record only; the leftover expiry record goes at a later sweep.
  void removeObjectWithCacheForKey(std::string_view key);
  // Deletes every expiry record whose date is not after now (or is unreadable) and its value.
  void removeGarbage();
  // Bytes in the store's directory tree.
  int64_t currentSize() const;
  // Bytes in a directory tree (files and links as lstat sizes them, subdirectories included);
  // nullopt means the caches folder; a missing or empty directory is 0.
  static int64_t cacheFolderSize(const std::optional<std::string>& path);

  // The engine's handle with what it was opened with; shared so that calls in flight and
  // snapshots keep it alive across close().
  struct Handle;

 private:
  friend class LDBSnapshot;
  friend class LDBWritebatch;
  friend class LevelDBValueGetter;

  void open(const LevelDBOptions& options);
  std::shared_ptr<Handle> handle() const;
  // The bytes of object, logging what could not be encoded.
  std::optional<ns::Data> encode(std::string_view key, const ns::Value& object) const;
  ns::Value decode(std::string_view key, std::string_view bytes) const;
  // The stored bytes; nullopt when missing or unreadable (logged, unless missing).
  std::optional<std::string> read(LevelDBKey key, const LDBSnapshot* snapshot) const;
  // Walks the keys as the enumerations do; visit sets stop to end.
  void walk(bool backward, std::optional<LevelDBKey> start, std::optional<LevelDBKey> prefix,
            const LDBSnapshot* snapshot,
            const std::function<void(std::string_view key, std::string_view value, bool& stop)>& visit) const;
  // Whether reads through snapshot may use handle: no snapshot, or an open one of this store.
  bool readable(const LDBSnapshot* snapshot, const std::shared_ptr<Handle>& handle) const;
  // The date an expiry record's bytes decode to; nullopt when they hold no date.
  std::optional<ns::Date> expiryDate(std::string_view expiryKey, std::string_view bytes) const;
  std::optional<ns::Date> decodeExpiryDate(std::string_view expiryKey, std::string_view bytes) const;
  // The date of the expiry record under expiryKey: from the index once it is built, else read
  // and decoded. nullopt when there is no record or no date in it.
  std::optional<ns::Date> currentExpiry(const std::string& expiryKey);
  // Every write goes through here: the expiry index learns what the batch did to expiry records,
  // under the lock that keeps a sweep from deleting what a write has just renewed. On failure
  // logs failureText with the engine's reason; whether it was written.
  bool commit(const Handle& handle, leveldb::WriteBatch& batch, std::string_view failureText);
  // Under indexMutex_: one scan of the expiry records.
  void buildExpiryIndex(const Handle& handle);

  std::string path_;
  std::string name_;
  mutable std::mutex handleMutex_;
  std::shared_ptr<Handle> handle_;
  std::atomic<bool> safe_{false};
  std::atomic<bool> useCache_{true};
  Encoder encoder_;
  Decoder decoder_;

  // The expiry dates last decoded, by expiry key, with the bytes they were decoded from. Every
  // read of an expiring entry checks its expiry, and taking the date out of its archive costs
  // more than the engine's read of both records; an expiry changes only when its entry is written
  // again, which changes the bytes.
  struct ExpiryMemo {
    std::string bytes;
    std::optional<ns::Date> date;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };
  mutable std::mutex expiryMutex_;
  mutable std::unordered_map<std::string, ExpiryMemo, KeyHash, std::equal_to<>> expiries_;

  // Taken before expiryMutex_ where both are held.
  std::mutex indexMutex_;
  ExpiryIndex index_;
};
