#include "src/storage/grv_kvdb.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_map>

#include "platform/foundation/paths.h"

NS_DEFINE_CLASS(GRVKVDB, ns::Object)

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<LevelDB>> stores;
  // Stores forgotten while callers may still hold them. Such a store keeps its directory's lock,
  // so opening the directory again would fail; the holder's store is taken back instead.
  std::unordered_map<std::string, std::weak_ptr<LevelDB>> forgotten;
};

Registry& registry() {
  static Registry* shared = new Registry;  // lives for the whole process, past static destructors
  return *shared;
}

std::string resolvedPath(const std::string& name) {
  return name.find('/') != std::string::npos ? name : GRVKVDBPath() + name;
}

// One spelling per directory: "a//b/" and "a/b" are the same store.
std::string registryKey(const std::string& path) {
  std::string key = std::filesystem::path(path).lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

std::shared_ptr<LevelDB> forget(const std::string& name) {
  auto& shared = registry();
  const std::string key = registryKey(resolvedPath(name));
  std::lock_guard lock(shared.mutex);
  auto found = shared.stores.find(key);
  if (found == shared.stores.end()) return nullptr;
  auto store = std::move(found->second);
  shared.stores.erase(found);
  std::erase_if(shared.forgotten, [](const auto& entry) { return entry.second.expired(); });
  shared.forgotten[key] = store;
  return store;
}

}  // namespace

std::string GRVKVDBPath() { return ns::paths::caches() + "/com.velmor.kvdb/"; }

std::shared_ptr<LevelDB> createConnectionWithPath(const std::string& path) {
  // The store comes with the keyed-archive coders already.
  return LevelDB::initWithPath(path, "kvdb");
}

std::shared_ptr<LevelDB> GRVKVDB::customDatabase(const std::string& name) {
  if (name.empty()) return nullptr;
  const std::string path = resolvedPath(name);
  const std::string key = registryKey(path);
  auto& shared = registry();
  std::lock_guard lock(shared.mutex);
  if (auto found = shared.stores.find(key); found != shared.stores.end()) return found->second;
  if (auto held = shared.forgotten.find(key); held != shared.forgotten.end()) {
    auto store = held->second.lock();
    shared.forgotten.erase(held);
    if (store && !store->closed()) {
      shared.stores.emplace(key, store);
      return store;
    }
  }
  auto store = createConnectionWithPath(path);
  if (!store->closed()) shared.stores.emplace(key, store);
  return store;
}

std::shared_ptr<LevelDB> GRVKVDB::defaultDatabase() { return customDatabase(GRVKVDBPath() + "default"); }

void GRVKVDB::closeDatabase(const std::string& name) { forget(name); }

void GRVKVDB::closeAndReleaseSpace(const std::string& name) {
  if (name.empty()) return;
  // Closed before its files go, so no holder keeps writing into a deleted directory and the
  // directory can be opened afresh.
  if (auto store = forget(name)) store->close();
  std::error_code ignored;
  std::filesystem::remove_all(resolvedPath(name), ignored);
}

void GRVKVDB::reset() {
  auto& shared = registry();
  std::unordered_map<std::string, std::shared_ptr<LevelDB>> stores;
  {
    std::lock_guard lock(shared.mutex);
    stores.swap(shared.stores);
    shared.forgotten.clear();
  }
  for (auto& [key, store] : stores) store->close();
}
