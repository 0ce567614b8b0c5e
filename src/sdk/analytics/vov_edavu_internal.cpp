/*
 * Keeps the kit's record lists behind one lock and moves them through an upload cycle and a job
 * file. An upload first claims the process-wide running flag in fillJobData, then appends the
 * instance lists to the job lists. It turns them, with a fresh header, into JSON and hands the
 * URL-encoded body to a VDANWorker on the serial sendQueue. markJobDone takes every sent record
 * out of the memory lists and out of any saved job file. Saves and loads of the job file also run
 * on sendQueue, but while crashing saves run inline and taking the lock gives up after about a
 * second.
 */
#include "src/sdk/analytics/vov_edavu_internal.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <unordered_set>

#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/user_defaults.h"
#include "src/sdk/analytics/vdan_util.h"

namespace {

// currentMutex guards current, a weak pointer to the last internal created, so currentInternal
// returns null once that internal is released.
std::mutex currentMutex;
std::weak_ptr<VovEdavuInternal> current;
// Set by setCrashing; it switches acquire to bounded tries and saveJobAndClean to running inline.
std::atomic<bool> crashing{false};

// The five lists of the internal and of a job, paired by the key they travel under.
struct ListRef {
  const char* key;
  ns::Array VovEdavuInternal::Lists::*mine;
  ns::Array VDANJob::*job;
};
// The order of this table is the order in which loops visit the lists; fillJobDataFromInstance and
// fillJobDataFromDictionary skip ekv and error respectively and treat them by hand.
constexpr ListRef kLists[] = {
    {"launch", &VovEdavuInternal::Lists::launches, &VDANJob::launches},
    {"terminate", &VovEdavuInternal::Lists::terminates, &VDANJob::terminates},
    {"event", &VovEdavuInternal::Lists::events, &VDANJob::events},
    {"ekv", &VovEdavuInternal::Lists::ekv, &VDANJob::ekv},
    {"error", &VovEdavuInternal::Lists::errors, &VDANJob::errors},
};

void append(ns::Array& to, const ns::Array& from) { to.insert(to.end(), from.begin(), from.end()); }

// Every element of list equal to one of sent goes, as the platform's removeObjectsInArray does.
// Looked up in a set: a scan of what was sent for every record cost the square of a backlog.
void removeEach(ns::Array& list, const ns::Array& sent) {
  if (sent.empty()) return;
  // Removal is by equality, so every copy equal to a sent record goes: a saved list [A, B, A] with
  // [A] sent becomes [B].
  const std::unordered_set<ns::Value> gone(sent.begin(), sent.end());
  std::erase_if(list, [&](const ns::Value& record) { return gone.contains(record); });
}

std::shared_ptr<ns::OperationQueue> serialQueue(const char* name) {
  auto queue = ns::OperationQueue::create(name);
  // One operation at a time, so saves, loads and uploads queued here never run alongside each
  // other.
  queue->setMaxConcurrentOperationCount(1);
  return queue;
}

}  // namespace

VovEdavuInternal::VovEdavuInternal()
    : sendQueue_(serialQueue("sendQueue")), creatQueue_(serialQueue("creatQueue")) {}

// Each create replaces the registered current internal; the earlier one stays alive only through
// its other owners.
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
  // Only the instance lists are emptied; the job lists are left to clearJobData, and
  // clearInstanceAndJobData does both.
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
  // A launch may queue an upload, so wait in that order.
  creatQueue_->waitUntilAllOperationsAreFinished();
  sendQueue_->waitUntilAllOperationsAreFinished();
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

// Reads the answers stored by setDelegateHas rather than asking the delegate, indexed by the
// selector's enum value.
bool VovEdavuInternal::delegateHas(VovEdavuDelegate::Selector selector) const {
  std::lock_guard lock(mutex_);
  return delegateHas_[static_cast<size_t>(selector)];
}

void VovEdavuInternal::setDelegateHas(std::array<bool, VovEdavuDelegate::kSelectorCount> has) {
  std::lock_guard lock(mutex_);
  delegateHas_ = has;
}

// Normally blocks until the lock is free. While crashing it tries 1000 times at 1 ms, about one
// second, then returns false, so a crash path never waits forever on a lock held by a stopped
// thread.
bool VovEdavuInternal::acquire(std::unique_lock<std::recursive_mutex>& lock) {
  if (!crashing) {
    lock.lock();
    return true;
  }
  // Tried in small steps rather than with a timed lock, which some thread checkers cannot follow.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (lock.try_lock()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void VovEdavuInternal::setCrashing(bool value) { crashing = value; }

// --- Upload.

void VovEdavuInternal::beginPerformJob() {
  // A false here means another job already holds the running flag, and this trigger does nothing.
  if (!fillJobData()) return;
  bool hasTask = withLists([](Lists& lists) { return lists.job.hasTask(); });
  if (hasTask) {
    commitJob();
  } else {
    // With nothing to send, the flag is released at once so the next trigger can start a batch.
    VovEdavu::setDedovJobRunning(false);
  }
}

bool VovEdavuInternal::fillJobData() {
  // One job in flight: the first trigger to get here takes it.
  if (!VovEdavu::claimJobRunning()) return false;
  fillJobDataFromInstance();
  return true;
}

void VovEdavuInternal::fillJobDataFromInstance() {
  // The instance lists are appended, not moved: they keep their records until markJobDone removes
  // what was sent, so records added while a batch is out stay for the next one.
  withLists([](Lists& lists) {
    for (const auto& list : kLists) {
      if (list.mine != &Lists::ekv) append(lists.job.*list.job, lists.*list.mine);
    }
    // When there are neither older key-value batches nor records of the running session, there is
    // nothing to add to the job's ekv.
    if (lists.ekv.empty() && lists.currentEkvArray.empty()) return;
    if (!lists.ekvSession.empty()) {
      // The whole session map (session id to its records) becomes one ekv entry. Clearing the map
      // and the running list makes the next key-value event start a fresh entry.
      lists.ekv.push_back(lists.ekvSession);
      lists.ekvSession.clear();
      lists.currentEkvArray.clear();
    }
    append(lists.job.ekv, lists.ekv);
  });
}

void VovEdavuInternal::commitJob() {
  ns::Dictionary fresh = header();
  auto json = withLists([&](Lists& lists) { return lists.job.toJsonWithHeader(fresh); });
  // The instance lists still hold their records, so clearing only the job copy loses nothing.
  if (!json || json->empty()) {
    // Nothing to say is not worth a request; the records wait for the next batch.
    clearJobData();
    VovEdavu::setDedovJobRunning(false);
    return;
  }
  dedovLog("(Request  Applog) content=%s", json->c_str());
  auto self = shared_from_this();
  // The worker holds a shared pointer to this internal, which keeps it alive until the request is
  // done.
  sendQueue_->addOperation(std::make_shared<VDANWorker>(self, "content=" + VDANUtil::urlEncode(*json)));
}

ns::Dictionary VovEdavuInternal::header() const {
  auto vov = VovEdavu::sharedInstance();
  ns::Dictionary header{
      {"appkey", vov->appKey()},
      {"channel", vov->channelId()},
      {"sdk_type", VDANUtil::sdkTypeString()},
      {"os", VDANUtil::osString()},
      {"os_version", VDANUtil::osVersionString()},
      {"sdk_version", VDANUtil::sdkVersionString()},
      {"app_version", VDANUtil::appVersionString()},
      {"sv", VDANUtil::appShortVersionString()},
      {"device_model", VDANUtil::deviceModelString()},
      {"mc", VDANUtil::deviceMacAddressString()},
      {"device_id", VDANUtil::freeUDIDString()},
      {"resolution", VDANUtil::resolutionString()},
      {"access", VDANUtil::accessString()},
      {"country", VDANUtil::countryString()},
      {"timezone", VDANUtil::timezoneString()},
      {"language", VDANUtil::languageString()},
      {"package_name", VDANUtil::appPackageNameString()},
      {"display_name", VDANUtil::appDisplayNameString()},
  };
  // The wrapper fields and idfv enter the header only when they are set or non-empty.
  if (auto type = vov->wrapperType()) header.set("wrapper_type", *type);
  if (auto version = vov->wrapperVersion()) header.set("wrapper_version", *version);
  std::string idfv = VDANUtil::deviceIDVendorString();
  if (!idfv.empty()) header.set("idfv", idfv);
  return header;
}

void VovEdavuInternal::markJobDone() {
  auto defaults = ns::UserDefaults::standardUserDefaults();
  // The moment of the last post is kept in the user defaults both as a date string and as seconds.
  defaults->setObject(VDANUtil::dateString(), "lastPostDate");
  defaults->setDouble(ns::Clock::nowSeconds(), "lastPostInterval");
  defaults->synchronize();
  withLists([&](Lists& lists) {
    // Sent records leave the memory lists first, so a later save can no longer write them to the
    // file.
    removeInstanceDataInJobData();
    // A save made while this batch was out holds its records too; they must not come back.
    auto path = jobFilePath();
    if (!std::filesystem::exists(path)) return;
    // Under policy 2 the saved file is deleted whole instead of pruned.
    if (VovEdavu::reportPolicy() == 2) {
      std::error_code ec;
      std::filesystem::remove(path, ec);
      return;
    }
    ns::Value saved = ns::propertyListWithContentsOfFile(path);
    const ns::Value& body = saved["body"];
    // A file whose body is not a dictionary is left untouched.
    if (!body.isDictionary()) return;
    ns::Dictionary pruned;
    for (const auto& list : kLists) {
      const ns::Array* records = body[list.key].asArray();
      if (!records) continue;
      ns::Array kept = *records;
      removeEach(kept, lists.job.*list.job);
      if (!kept.empty()) pruned.set(list.key, kept);
    }
    // A file left with no records is deleted rather than rewritten empty.
    if (pruned.empty()) {
      std::error_code ec;
      std::filesystem::remove(path, ec);
    } else {
      (void)ns::writePropertyListToFile(ns::Dictionary{{"body", pruned}}, path);
    }
  });
}

void VovEdavuInternal::removeInstanceDataInJobData() {
  withLists([](Lists& lists) {
    for (const auto& list : kLists) removeEach(lists.*list.mine, lists.job.*list.job);
  });
}

void VovEdavuInternal::clearJobData() {
  withLists([](Lists& lists) {
    for (const auto& list : kLists) (lists.job.*list.job).clear();
  });
}

void VovEdavuInternal::clearInstanceAndJobData() {
  clearJobData();
  clearInstanceData();
}

std::optional<ns::Dictionary> VovEdavuInternal::toDictionary(bool withHeader) {
  // The header is built before the lock is taken; toDictionary(false) gives only the body, as the
  // job file stores it.
  ns::Dictionary fresh = withHeader ? header() : ns::Dictionary();
  return withLists([&](Lists& lists) -> std::optional<ns::Dictionary> {
    ns::Dictionary body = recordsBody(lists.launches, lists.terminates, lists.events, lists.ekv, lists.errors);
    // An empty body gives nullopt, and jobToFile then writes nothing, so an existing file stays.
    if (body.empty()) return std::nullopt;
    ns::Dictionary dictionary{{"body", body}};
    if (withHeader) dictionary.set("header", fresh);
    return dictionary;
  });
}

// --- Job file.

std::string VovEdavuInternal::jobFilePath() {
  // A hidden file in the caches directory; package "com.x.app" gives
  // "<caches>/.com.x.app_dedov.plist".
  return ns::paths::caches() + "/." + VDANUtil::appPackageNameString() + "_dedov.plist";
}

void VovEdavuInternal::jobToFile() {
  auto dictionary = toDictionary(false);
  if (!dictionary) return;
  ns::ErrorPtr error;
  if (!ns::writePropertyListToFile(*dictionary, jobFilePath(), ns::PropertyListFormat::XML, &error)) {
    dedovLog("(Error   JobFile) %s", error ? error->description().c_str() : "");
  }
}

ns::Dictionary VovEdavuInternal::loadJobDataFromFile() {
  auto path = jobFilePath();
  ns::Dictionary loaded;
  if (std::filesystem::exists(path)) {
    // The file is ours, but a damaged one must not stop the launch: it counts as empty.
    ns::Value value = ns::propertyListWithContentsOfFile(path);
    if (const ns::Dictionary* dictionary = value.asDictionary()) loaded = *dictionary;
  }
  std::error_code ec;
  // The file is deleted whether it was read, damaged or missing; its records now live only in
  // memory until saved again.
  std::filesystem::remove(path, ec);
  return loaded;
}

void VovEdavuInternal::fillJobDataFromDictionary(const ns::Dictionary& dictionary) {
  ns::Value body = dictionary.get("body");
  auto defaults = ns::UserDefaults::standardUserDefaults();
  // "VDAppVersion" in the user defaults decides the fate of error records: absent, all errors in
  // memory are cleared; equal to the running version (ignoring case), the file's errors are taken
  // and the key removed; different, the file's errors are skipped and the key stays.
  ns::Value crashVersion = defaults->objectForKey("VDAppVersion");
  bool takeErrors = false;
  bool dropErrors = crashVersion.isNil();
  if (!crashVersion.isNil()) {
    std::string saved = crashVersion.stringValue();
    std::string running = VDANUtil::appVersionString();
    auto lower = [](std::string text) {
      // The cast to unsigned char keeps tolower defined for bytes above 127; "1.2A" saved and
      // "1.2a" running count as equal.
      std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
      return text;
    };
    if (lower(saved) == lower(running)) {
      takeErrors = true;
      defaults->removeObjectForKey("VDAppVersion");
      defaults->synchronize();
    }
  }
  withLists([&](Lists& lists) {
    for (const auto& list : kLists) {
      if (list.mine == &Lists::errors) continue;
      if (const ns::Array* records = body[list.key].asArray()) append(lists.*list.mine, *records);
    }
    if (takeErrors) {
      if (const ns::Array* records = body["error"].asArray()) append(lists.errors, *records);
    }
    if (dropErrors) lists.errors.clear();
  });
}

void VovEdavuInternal::saveJobAndClean(bool clean) {
  // While crashing, the save runs on the calling thread at once instead of waiting for a queue
  // turn.
  if (crashing) {
    internalSaveJobToFileAndClean(clean);
    return;
  }
  // Queued on sendQueue, the save never runs alongside an upload or a load.
  VovEdavu::sharedInternal()->sendQueue()->addOperation([clean] { internalSaveJobToFileAndClean(clean); });
}

void VovEdavuInternal::internalSaveJobToFileAndClean(bool clean) {
  auto internal = VovEdavu::sharedInternal();
  // Works on the shared internal, not on any particular instance; with clean, the memory and job
  // lists are emptied after the save.
  internal->jobToFile();
  if (clean) internal->clearInstanceAndJobData();
}

void VovEdavuInternal::loadJobFromFileAndInstance() {
  auto internal = VovEdavu::sharedInternal();
  // The load runs on sendQueue, after any operation already there, and the caller blocks until it
  // has finished.
  auto load = std::make_shared<ns::BlockOperation>([internal] {
    internal->fillJobDataFromDictionary(internal->loadJobDataFromFile());
  });
  internal->sendQueue()->addOperation(load);
  load->waitUntilFinished();
}

// --- Crash records.

ns::Value VovEdavuInternal::error_support_info() const {
  std::lock_guard lock(mutex_);
  return errorSupportInfo_;
}

void VovEdavuInternal::updateErrorSupportInfo(const ns::Value& info) {
  // A nil value is ignored, so the earlier facts stay in place.
  if (info.isNil()) return;
  auto internal = VovEdavu::sharedInternal();
  std::lock_guard lock(internal->mutex_);
  internal->errorSupportInfo_ = info;
}

void VovEdavuInternal::error(const std::optional<std::string>& text) {
  // A nil text records nothing; facts that are missing or not strings print as "(null)".
  if (!text) return;
  auto internal = VovEdavu::sharedInternal();
  ns::Value facts = internal->error_support_info();
  // Without the image facts no error record is made at all.
  if (!facts.isDictionary()) {
    dedovLog("Read binary image info failed!");
    return;
  }
  auto fact = [&](const char* key) {
    const ns::Value& value = facts[key];
    return value.isString() ? value.stringValue() : std::string("(null)");
  };
  // A 64-bit image has no 32-bit text segment; its own address is the one to show.
  std::string slide = facts["slide_address"].isString() ? fact("slide_address") : fact("binary_slide_address");
  VDANError record;
  record.setContext(*text + "\n\ndSYM UUID: " + fact("binary_uuid") + "\nCPU Type: " + fact("cpu_arch") +
                    "\nSlide Address: " + slide + "\nBinary Image: " + fact("image_name") +
                    "\nBase Address: " + fact("image_base_address") + "\n");
  dedovLog("%s", record.context().c_str());
  ns::Dictionary attributes = record.attributes();
  internal->withLists([&](Lists& lists) { lists.errors.push_back(attributes); });
  // The crash flag is set before stopSession, so by setAppCrashed's contract that stop uploads
  // nothing.
  VovEdavu::setAppCrashed(true);
  VovEdavu::stopSession();
}
