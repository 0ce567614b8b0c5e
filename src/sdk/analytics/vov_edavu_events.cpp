// VovEdavu: counted, timed and key-value events.
#include <string>

#include "platform/foundation/log.h"
#include "src/sdk/analytics/vdan_records.h"
#include "src/sdk/analytics/vov_edavu.h"
#include "src/sdk/analytics/vov_edavu_internal.h"

namespace {

const char* orNull(const std::optional<std::string>& text) { return text ? text->c_str() : "(null)"; }

// The pairing key of a begin and its end: the two texts joined, nil written as the platform does.
std::string pairKey(const std::optional<std::string>& first, const std::optional<std::string>& second) {
  return std::string(orNull(first)) + orNull(second);
}


// Removes and returns the newest begin waiting under key.
template <class Record>
std::optional<Record> takeNewest(std::map<std::string, std::vector<Record>>& begun, const std::string& key) {
  auto found = begun.find(key);
  if (found == begun.end() || found->second.empty()) return std::nullopt;
  Record newest = std::move(found->second.front());
  found->second.erase(found->second.begin());
  if (found->second.empty()) begun.erase(found);
  return newest;
}

template <class Record>
void putNewest(std::map<std::string, std::vector<Record>>& begun, const std::string& key, Record record) {
  auto& waiting = begun[key];
  waiting.insert(waiting.begin(), std::move(record));
}

// A key-value record joins the running session's records, which the session id maps to.
void addToSession(const ns::Dictionary& entry) {
  std::string sessionId = VovEdavu::sessionID();
  VovEdavu::sharedInternal()->withLists([&](VovEdavuInternal::Lists& lists) {
    lists.currentEkvArray.push_back(entry);
    lists.ekvSession.set(sessionId, lists.currentEkvArray);
  });
}

}  // namespace

// --- Counted events.

void VovEdavu::event(const std::optional<std::string>& eventId) { eventJob(eventId, eventId, 1, 0); }

void VovEdavu::event(const std::optional<std::string>& eventId, const std::optional<std::string>& label) {
  eventJob(eventId, label, 1, 0);
}

void VovEdavu::eventAcc(const std::optional<std::string>& eventId, int acc) { eventJob(eventId, "", acc, 0); }

void VovEdavu::eventLabelAcc(const std::optional<std::string>& eventId, const std::optional<std::string>& label,
                             int acc) {
  eventJob(eventId, label, acc, 0);
}

void VovEdavu::eventDurations(const std::optional<std::string>& eventId, int du) { eventJob(eventId, eventId, 1, du); }

void VovEdavu::eventLabelDurations(const std::optional<std::string>& eventId, const std::optional<std::string>& label,
                                   int du) {
  eventJob(eventId, label, 1, du);
}

void VovEdavu::eventJob(const std::optional<std::string>& eventId, const std::optional<std::string>& label, int acc,
                        int du) {
  if (!validEventID(eventId)) return;
  VDANEvent event;
  event.setEvent_id(*eventId);
  event.setLabel(label.value_or(""));
  event.setAcc(acc);
  event.setDu(du);
  eventJob(event);
}

void VovEdavu::eventJob(const VDANEvent& event) {
  ns::Dictionary record = event.attributes();
  sharedInternal()->withLists([&](VovEdavuInternal::Lists& lists) { lists.events.push_back(record); });
  if (!hasDedovJobRunning()) preparePerformJob(kEventJob);
}

bool VovEdavu::validEventID(const std::optional<std::string>& eventId) {
  if (eventId) {
    size_t first = eventId->find_first_not_of(" \t");
    if (first != std::string::npos && eventId->size() <= kMaxEventIdBytes) return true;
  }
  ns::logf("(Warning) Dedov event_id (%s) max bytes length > %zu", orNull(eventId), kMaxEventIdBytes);
  return false;
}

// --- Timed events.

void VovEdavu::beginEvent(const std::optional<std::string>& eventId) { beginEvent(eventId, eventId); }

void VovEdavu::endEvent(const std::optional<std::string>& eventId) { endEvent(eventId, eventId); }

void VovEdavu::beginEvent(const std::optional<std::string>& eventId, const std::optional<std::string>& label) {
  if (!validEventID(eventId)) return;
  VDANEvent event;
  event.setEvent_id(*eventId);
  event.setLabel(nonEmptyText(label) ? *label : *eventId);
  event.setAcc(0);
  event.setSession_id(currentSessionID());
  std::string key = pairKey(eventId, label);
  sharedInternal()->withLists(
      [&](VovEdavuInternal::Lists& lists) { putNewest(lists.eventBeginTimes, key, std::move(event)); });
}

void VovEdavu::endEvent(const std::optional<std::string>& eventId, const std::optional<std::string>& label) {
  if (!validEventID(eventId)) return;
  std::string key = pairKey(eventId, label);
  auto ended = sharedInternal()->withLists(
      [&](VovEdavuInternal::Lists& lists) { return takeNewest(lists.eventBeginTimes, key); });
  if (!ended) return;
  ended->updateDu();
  if (ended->du() < kMaxTimedEventMilliseconds) eventJob(*ended);
}

// --- Key-value events.

void VovEdavu::event(const std::optional<std::string>& eventId, const ns::Dictionary& attributes) {
  event(eventId, attributes, 0);
}

void VovEdavu::event(const std::optional<std::string>& eventId, const ns::Dictionary& attributes, int du) {
  if (!validEventID(eventId) || attributes.empty()) return;
  VDANEkv record(*eventId, std::nullopt, attributes);
  if (du > 0) record.setDu(du);
  addToSession(record.attributes());
  ekvPerformJob();
}

void VovEdavu::beginEvent(const std::optional<std::string>& eventId, const std::optional<std::string>& primarykey,
                          const ns::Dictionary& attributes) {
  if (!validEventID(eventId) || !nonEmptyText(primarykey) || attributes.empty()) return;
  VDANEkv record(*eventId, primarykey, attributes);
  std::string key = pairKey(eventId, primarykey);
  sharedInternal()->withLists(
      [&](VovEdavuInternal::Lists& lists) { putNewest(lists.ekvBeginTimes, key, std::move(record)); });
}

void VovEdavu::endEventPrimarykey(const std::optional<std::string>& eventId,
                                  const std::optional<std::string>& primarykey) {
  if (!validEventID(eventId) || !nonEmptyText(primarykey)) return;
  std::string key = pairKey(eventId, primarykey);
  auto ended = sharedInternal()->withLists(
      [&](VovEdavuInternal::Lists& lists) { return takeNewest(lists.ekvBeginTimes, key); });
  if (!ended) return;
  ended->updateDu();
  if (ended->du() < kMaxTimedEventMilliseconds) addToSession(ended->attributes());
  ekvPerformJob();
}

void VovEdavu::ekvPerformJob() {
  if (!hasDedovJobRunning()) preparePerformJob(kEventJob);
}
