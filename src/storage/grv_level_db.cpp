// Expiring entries over the object store: every value travels with an expiry record, reads hide
// what has expired, and a sweep on about one read in twenty deletes the expired pairs, found
// through the store's expiry index rather than by reading every record.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include <leveldb/write_batch.h>

#include "platform/foundation/date.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/random.h"
#include "src/util/grv_string.h"
#include "src/storage/level_db.h"
#include "src/storage/level_db_handle.h"

namespace {

std::string expiryKeyFor(const std::string& hashedKey) { return std::string(LevelDB::kCachePrefix) + hashedKey; }

bool isLive(const std::optional<ns::Date>& expiry) { return expiry && *expiry > ns::Date::now(); }

// Expiry dates remembered per store; past this many the memo starts again.
constexpr size_t kExpiryMemoSize = 64;

int64_t lstatSize(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
}

int64_t folderSize(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return 0;
  int64_t total = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    std::string child = path;
    if (child.empty() || child.back() != '/') child += '/';
    child += entry->d_name;
    struct stat info {};
    if (::lstat(child.c_str(), &info) != 0) continue;
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
      total += static_cast<int64_t>(info.st_size);
    } else if (S_ISDIR(info.st_mode)) {
      total += folderSize(child);
      total += lstatSize(child);
    }
  }
  ::closedir(dir);
  return total;
}

}  // namespace

void LevelDB::setObject(const ns::Value& object, std::string_view key, double cacheTime) {
  if (object.isNil()) return;
  auto handle = this->handle();
  if (!handle) return;
  const std::string hashed = GRVString::stringByMD5Hash(key);
  const std::string expiryKey = expiryKeyFor(hashed);
  if (cacheTime == 0.0) cacheTime = kForever;
  auto value = encode(hashed, object);
  auto expiry = encode(expiryKey, ns::Date::now().addingTimeInterval(cacheTime));
  if (!value || !expiry) return;
  // One write, so that no reader sees the new value with the old expiry or a value without one.
  leveldb::WriteBatch batch;
  batch.Put(hashed, ldbSlice(*value));
  batch.Put(expiryKey, ldbSlice(*expiry));
  commit(*handle, batch, "Problem storing key/value pair in database");
}

ns::Value LevelDB::objectWithCacheForKey(std::string_view key) {
  if (ns::Random::arc4random() % 100 <= 4) removeGarbage();
  const std::string hashed = GRVString::stringByMD5Hash(key);
  if (!isLive(currentExpiry(expiryKeyFor(hashed)))) return nullptr;
  return objectForKey(hashed);
}

std::optional<ns::Date> LevelDB::currentExpiry(const std::string& expiryKey) {
  {
    std::lock_guard lock(indexMutex_);
    if (index_.built()) return index_.dateOf(expiryKey);
  }
  const auto bytes = read(expiryKey, nullptr);
  if (!bytes) return std::nullopt;
  return expiryDate(expiryKey, *bytes);
}

std::optional<ns::Date> LevelDB::expiryDate(std::string_view expiryKey, std::string_view bytes) const {
  {
    std::lock_guard lock(expiryMutex_);
    auto it = expiries_.find(expiryKey);
    if (it != expiries_.end() && it->second.bytes == bytes) return it->second.date;
  }
  const std::optional<ns::Date> date = decodeExpiryDate(expiryKey, bytes);
  std::lock_guard lock(expiryMutex_);
  auto it = expiries_.find(expiryKey);
  if (it == expiries_.end()) {
    if (expiries_.size() >= kExpiryMemoSize) expiries_.clear();
    it = expiries_.emplace(std::string(expiryKey), ExpiryMemo{}).first;
  }
  it->second.bytes.assign(bytes);
  it->second.date = date;
  return date;
}

std::optional<ns::Date> LevelDB::decodeExpiryDate(std::string_view expiryKey, std::string_view bytes) const {
  const ns::Value decoded = decode(expiryKey, bytes);
  if (const ns::Date* date = decoded.asDate()) return *date;
  return std::nullopt;
}

void LevelDB::setDecoder(Decoder decoder) {
  decoder_ = std::move(decoder);
  // What the old decoder made of the expiry records says nothing of the new one.
  {
    std::lock_guard lock(indexMutex_);
    index_.reset();
  }
  std::lock_guard lock(expiryMutex_);
  expiries_.clear();
}

void LevelDB::removeObjectWithCacheForKey(std::string_view key) {
  removeObjectForKey(GRVString::stringByMD5Hash(key));
}

namespace {

// What a batch does to expiry records, in order.
class ExpiryRecordChanges : public leveldb::WriteBatch::Handler {
 public:
  struct Change {
    std::string key;
    bool put = false;
    std::string bytes;  // of a put
  };
  void Put(const leveldb::Slice& key, const leveldb::Slice& value) override { note(key, &value); }
  void Delete(const leveldb::Slice& key) override { note(key, nullptr); }
  std::vector<Change> changes;

 private:
  void note(const leveldb::Slice& key, const leveldb::Slice* value) {
    if (!key.starts_with(ldbSlice(LevelDB::kCachePrefix))) return;
    Change& change = changes.emplace_back();
    change.key.assign(key.data(), key.size());
    change.put = value != nullptr;
    if (value) change.bytes.assign(value->data(), value->size());
  }
};

}  // namespace

bool LevelDB::commit(const Handle& handle, leveldb::WriteBatch& batch, std::string_view failureText) {
  leveldb::WriteOptions options;
  options.sync = safe_;
  ExpiryRecordChanges records;
  (void)batch.Iterate(&records);
  leveldb::Status status;
  if (records.changes.empty()) {
    status = handle.db->Write(options, &batch);
  } else {
    std::lock_guard lock(indexMutex_);
    status = handle.db->Write(options, &batch);
    if (!status.ok()) {
      // What reached the disk is not known: read it again at the next sweep.
      index_.reset();
    } else if (index_.built()) {
      for (const auto& change : records.changes) {
        if (change.put) {
          index_.set(change.key, expiryDate(change.key, change.bytes));
        } else {
          index_.erase(change.key);
        }
      }
    }
  }
  if (!status.ok()) {
    ns::logf("%.*s: %s", static_cast<int>(failureText.size()), failureText.data(), status.ToString().c_str());
  }
  return status.ok();
}

void LevelDB::buildExpiryIndex(const Handle& handle) {
  leveldb::ReadOptions reads;
  reads.fill_cache = false;
  std::unique_ptr<leveldb::Iterator> it(handle.db->NewIterator(reads));
  // Each step seeks past the key just seen instead of stepping to the next entry: a key written
  // many times keeps its old versions until leveldb compacts them, and a step walks every one of
  // them, so the scan of a well-used store would cost in proportion to its history.
  std::string next(kCachePrefix);
  for (it->Seek(ldbSlice(next)); it->Valid(); it->Seek(ldbSlice(next))) {
    const std::string_view expiryKey(it->key().data(), it->key().size());
    if (!expiryKey.starts_with(kCachePrefix)) break;
    next.assign(expiryKey);
    next.push_back('\0');  // the first key after this one
    index_.set(expiryKey, decodeExpiryDate(expiryKey, std::string_view(it->value().data(), it->value().size())));
  }
  index_.markBuilt();
}

void LevelDB::removeGarbage() {
  auto handle = this->handle();
  if (!handle) return;
  // Held throughout, so that no write renews an entry between the check and the delete.
  std::lock_guard lock(indexMutex_);
  if (!index_.built()) buildExpiryIndex(*handle);
  leveldb::WriteOptions options;
  options.sync = safe_;
  for (const std::string& expiryKey : index_.expiredAt(ns::Date::now())) {
    leveldb::WriteBatch batch;
    batch.Delete(ldbSlice(expiryKey));
    batch.Delete(ldbSlice(std::string_view(expiryKey).substr(kCachePrefix.size())));
    const leveldb::Status status = handle->db->Write(options, &batch);
    if (status.ok()) {
      index_.erase(expiryKey);
    } else {
      ns::logf("Problem deleting key/value pair in database: %s", status.ToString().c_str());
    }
  }
}

int64_t LevelDB::currentSize() const { return cacheFolderSize(path_); }

int64_t LevelDB::cacheFolderSize(const std::optional<std::string>& path) {
  return folderSize(path ? *path : ns::paths::caches());
}
