#include "src/sdk/analytics/vov_edavu_internal.h"

namespace {

std::mutex currentMutex;
std::weak_ptr<VovEdavuInternal> current;

std::shared_ptr<ns::OperationQueue> serialQueue(const char* name) {
  auto queue = ns::OperationQueue::create(name);
  queue->setMaxConcurrentOperationCount(1);
  return queue;
}

}  // namespace

VovEdavuInternal::VovEdavuInternal()
    : sendQueue_(serialQueue("sendQueue")), creatQueue_(serialQueue("creatQueue")), saveQueue_(serialQueue("saveQueue")) {}

std::shared_ptr<VovEdavuInternal> VovEdavuInternal::create() {
  auto internal = std::make_shared<VovEdavuInternal>();
  std::lock_guard lock(currentMutex);
  current = internal;
  return internal;
}

std::shared_ptr<VovEdavuInternal> VovEdavuInternal::currentInternal() {
  std::lock_guard lock(currentMutex);
  return current.lock();
}

void VovEdavuInternal::clearInstanceData() {
  withLists([](Lists& lists) {
    lists.launches.clear();
    lists.terminates.clear();
    lists.events.clear();
    lists.errors.clear();
    lists.ekv.clear();
    lists.ekvSession.clear();
    lists.currentEkvArray.clear();
    lists.eventBeginTimes.clear();
  });
}

void VovEdavuInternal::waitUntilIdle() {
  // A launch may queue an upload and a stop a save, so wait in that order.
  creatQueue_->waitUntilAllOperationsAreFinished();
  sendQueue_->waitUntilAllOperationsAreFinished();
  saveQueue_->waitUntilAllOperationsAreFinished();
}

std::optional<std::string> VovEdavuInternal::lastSessionId() const {
  std::lock_guard lock(mutex_);
  return lastSessionId_;
}

void VovEdavuInternal::setLastSessionId(std::optional<std::string> sessionId) {
  std::lock_guard lock(mutex_);
  lastSessionId_ = std::move(sessionId);
}

std::shared_ptr<VovEdavuDelegate> VovEdavuInternal::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

void VovEdavuInternal::setDelegate(std::weak_ptr<VovEdavuDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

bool VovEdavuInternal::delegateHas(VovEdavuDelegate::Selector selector) const {
  std::lock_guard lock(mutex_);
  return delegateHas_[static_cast<size_t>(selector)];
}

void VovEdavuInternal::setDelegateHas(std::array<bool, VovEdavuDelegate::kSelectorCount> has) {
  std::lock_guard lock(mutex_);
  delegateHas_ = has;
}

void VovEdavuInternal::saveJobAndClean(bool clean) {
  auto internal = currentInternal();
  if (!internal) return;
  // The job file arrives with the upload; until then a stop only empties the lists.
  internal->saveQueue()->addOperation([internal, clean] {
    if (clean) internal->clearInstanceData();
  });
}

void VovEdavuInternal::loadJobFromFileAndInstance() {}
