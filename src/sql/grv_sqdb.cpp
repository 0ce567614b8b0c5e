/*
 * Implements a database queue that moves inDatabase blocks onto a lazily made serial dispatch
 * queue, and a registry that maps each requested path to one open queue. Lookup, path resolution,
 * folder creation and opening all happen under the registry's lock, so concurrent requests for one
 * path get the same queue.
 */
#include "src/sql/grv_sqdb.h"

#include <filesystem>
#include <unordered_map>

#include "platform/foundation/paths.h"

NS_DEFINE_CLASS(GRVDatabaseQueue, SQDatabaseQueue)

std::shared_ptr<GRVDatabaseQueue> GRVDatabaseQueue::databaseQueueWithPath(std::optional<std::string> path, int flags) {
  return made(std::shared_ptr<GRVDatabaseQueue>(new GRVDatabaseQueue(std::move(path), flags)));
}

std::shared_ptr<ns::dispatch::Queue> GRVDatabaseQueue::asyncQueue() {
  std::lock_guard lock(mutex_);
  if (!asyncQueue_) asyncQueue_ = ns::dispatch::createSerialQueue("grvdb." + description());
  return asyncQueue_;
}

bool GRVDatabaseQueue::inDatabase(const DatabaseBlock& block) {
  auto self = std::static_pointer_cast<GRVDatabaseQueue>(shared_from_this());
  // self is captured so the queue outlives the caller's last reference until the block has run;
  // the base call's result is dropped.
  asyncQueue()->async([self, block] { self->SQDatabaseQueue::inDatabase(block); });
  return true;
}

bool GRVDatabaseQueue::inDatabaseRunOnMainThread(const DatabaseBlock& block) {
  // The block goes straight to the base class and is not ordered after blocks still waiting on
  // asyncQueue.
  return SQDatabaseQueue::inDatabase(block);
}

ns::Dictionary GRVDatabaseQueue::queueBlock() const {
  std::lock_guard lock(mutex_);
  return queueBlock_;
}

void GRVDatabaseQueue::setQueueBlock(ns::Dictionary queueBlock) {
  std::lock_guard lock(mutex_);
  queueBlock_ = std::move(queueBlock);
}

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_ptr<GRVDatabaseQueue>> queues;  // by the path as given
};

Registry& registry() {
  static Registry* shared = new Registry;  // never destroyed: queues may still run at exit
  return *shared;
}

}  // namespace

std::string GRVSQDB::resolvedPath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::string home = ns::paths::home();
  if (!home.empty() && home.back() != '/') home += '/';
  return home + path;
}

std::shared_ptr<GRVDatabaseQueue> GRVSQDB::instanceWithPath(const std::string& path) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.queues.find(path); it != r.queues.end()) return it->second;
  std::string resolved = resolvedPath(path);
  if (path.empty() || path.front() != '/') {
    std::error_code error;
    // Errors are ignored here; a folder that could not be made shows up as a failed open.
    std::filesystem::create_directories(std::filesystem::path(resolved).parent_path(), error);
  }
  auto queue = GRVDatabaseQueue::databaseQueueWithPath(resolved);
  // A queue that failed to open is not stored, so a later request tries again.
  if (queue) r.queues.emplace(path, queue);
  return queue;
}

std::shared_ptr<GRVDatabaseQueue> GRVSQDB::defaultDatabase() { return instanceWithPath("tmp/grvDefault.sqlite"); }

void GRVSQDB::resetForTesting() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.queues.clear();
}
