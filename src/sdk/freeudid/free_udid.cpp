/*
 * Works out one identifier shared across apps on a device, kept both in a record in the user
 * defaults and as copies in a fixed set of named pasteboard slots, each slot holding an archived
 * dictionary. valueWithError caches the first result under the mutex. compute reads the local
 * record, surveys every slot, keeps the local id or else adopts the most frequent slot id or a
 * fresh one, writes the record into a free or own slot, and reports through the error code: 0, 1
 * for opted out, or 2 for a discrepancy. setOptOut rewrites the local record and this
 * application's slot copy, then drops the cache so the next read recomputes.
 */
#include "src/sdk/freeudid/free_udid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/random.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/uuid.h"
#include "platform/security/digest.h"
#include "platform/ui/pasteboard.h"

namespace freeudid {

namespace {

constexpr const char* kCachedText = "FreeUDID in cache from first call";
constexpr const char* kRetrievedText = "FreeUDID succesfully retrieved";
constexpr const char* kDiscrepancyText =
    "Found a discrepancy between stored FreeUDID (reliable) and redundant copies; one of the apps on the device is "
    "most likely corrupting the FreeUDID protocol";

// Every outcome, success included, is reported through the error out-parameter with a code; a null
// pointer skips this.
void setStatus(ns::ErrorPtr* error, int64_t code, const std::string& text) {
  if (error) *error = ns::Error::make(kErrorDomain, code, ns::Dictionary{{"description", text}});
}

// The platform's description of a date, "2014-05-13 22:13:20 +0000".
std::string describeDate(ns::Date date) {
  // Floor division keeps the time of day non-negative before 1970. For -1 second, days is -1 and
  // rest is 86399, giving 23:59:59 on the day before.
  auto seconds = static_cast<int64_t>(std::floor(date.secondsSince1970));
  int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  int64_t rest = seconds - days * 86400;
  int64_t year = 0;
  unsigned month = 0, day = 0;
  ns::Date::civilFromDays(days, year, month, day);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld +0000", static_cast<long long>(year), month,
                day, static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60));
  return text;
}

// Only what the protocol writes counts as an identifier; anything else in a record is noise.
bool isIdentifier(const ns::Value& value) {
  const std::string* text = value.asString();
  // An identifier is exactly 40 characters of digits and lowercase a to f, the length
  // generateFreshFreeUDID builds; uppercase letters are rejected.
  if (!text || text->size() != 40) return false;
  for (char c : *text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string slotName(int slot) { return kSlotPrefix + std::to_string(slot); }

std::string applicationUniqueID(ns::UserDefaults& defaults) {
  ns::Value stored = defaults.objectForKey(kAppUIDKey);
  // A missing or empty stored id yields a new UUID on each call. It is kept only when compute
  // writes it into a new local record.
  if (const std::string* text = stored.asString(); text && !text->empty()) return *text;
  return ns::UUID().UUIDString();
}

// The local record; a value of another kind counts as none.
std::optional<ns::Dictionary> storedRecord(ns::UserDefaults& defaults) {
  const ns::Value stored = defaults.objectForKey(kDefaultsKey);
  if (const ns::Dictionary* record = stored.asDictionary()) return *record;
  return std::nullopt;
}

}  // namespace

std::string Core::valueWithError(ns::ErrorPtr* error) {
  std::lock_guard lock(mutex_);
  // After the first computation the cached value comes back with code 0, even when the first
  // result was the opt-out zeros or a discrepancy.
  if (cache_) {
    setStatus(error, 0, kCachedText);
    return *cache_;
  }
  std::string value = compute(error);
  cache_ = value;
  return value;
}

void Core::resetForTesting() {
  std::lock_guard lock(mutex_);
  cache_.reset();
}

std::string Core::compute(ns::ErrorPtr* error) {
  auto defaults = ns::UserDefaults::standardUserDefaults();
  const std::string appUID = applicationUniqueID(*defaults);

  std::optional<ns::Dictionary> local = storedRecord(*defaults);
  std::optional<std::string> localID;
  std::string mySlot;
  bool optedOut = false;
  std::optional<ns::Date> optOutDate;
  if (local) {
    // A malformed local id is treated as missing and is replaced below.
    if (const ns::Value* id = local->find(kDefaultsKey); id && isIdentifier(*id)) localID = id->stringValue();
    if (const ns::Value* slot = local->find(kSlotKey)) mySlot = slot->stringValue();
    // The opt-out key being present is enough to mark opt-out; the date is optional.
    if (const ns::Value* when = local->find(kOptOutKey)) {
      optedOut = true;
      if (const ns::Date* date = when->asDate()) optOutDate = *date;
    }
  }

  // The survey: how often each identifier stands in the slots, in the order first seen.
  std::vector<std::pair<std::string, int>> counts;
  std::string freeSlot;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const std::string name = slotName(slot);
    auto pasteboard = ui::Pasteboard::pasteboardWithName(name, false);
    // A slot that does not open here (asked with false, unlike the write below with true) can take
    // the record.
    if (!pasteboard) {
      if (freeSlot.empty()) freeSlot = name;
      continue;
    }
    ns::Dictionary record = getDictFromPasteboard(*pasteboard);
    if (const ns::Value* id = record.find(kDefaultsKey); id && isIdentifier(*id)) {
      const std::string& text = id->stringValue();
      auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == text; });
      if (it == counts.end()) {
        counts.emplace_back(text, 1);
      } else {
        ++it->second;
      }
    } else if (freeSlot.empty()) {
      // A slot that opens but holds no valid identifier is also free; the first such slot is the
      // one chosen.
      freeSlot = name;
    }
    // A slot written under this application's id becomes its slot, overriding the slot named in
    // the local record.
    if (const ns::Value* owner = record.find(kAppUIDKey); owner && owner->stringValue() == appUID) {
      mySlot = name;
      // This application's slot can only narrow the opt-out: opted out locally but not in the slot
      // means not opted out, and the slot's date replaces the local one.
      if (optedOut) {
        const ns::Value* when = record.find(kOptOutKey);
        optedOut = when != nullptr;
        optOutDate = when && when->asDate() ? std::optional(*when->asDate()) : std::nullopt;
      }
    }
  }
  std::optional<std::string> mostFrequent;
  int best = 0;
  // Ties go to the identifier seen first, since only a strictly larger count replaces the best:
  // slots A, B, B, A give A.
  for (const auto& [id, count] : counts) {
    if (count > best) {
      best = count;
      mostFrequent = id;
    }
  }

  bool discrepancy = false;
  bool save = false;
  std::string chosen;
  // A valid local id always wins; a different majority in the slots only sets code 2.
  if (localID) {
    chosen = *localID;
    discrepancy = mostFrequent && *mostFrequent != chosen;
  } else {
    // Without a local id, the majority id is adopted, or a new one is made when no slot holds any.
    chosen = mostFrequent ? *mostFrequent : generateFreshFreeUDID();
    if (!local) {
      local = ns::Dictionary{{kDefaultsKey, chosen}, {kAppUIDKey, appUID}, {kCreatedKey, ns::Date::now()}};
    } else {
      // A record that lost its identifier keeps the rest (an opt-out date) and takes the chosen one,
      // so the value does not change from one launch to the next.
      local->set(kDefaultsKey, chosen);
    }
    save = true;
  }

  // The record is written only when this application has no slot yet or the free slot is its own,
  // so an application with a valid slot never takes a second one.
  if (!freeSlot.empty() && (mySlot.empty() || freeSlot == mySlot)) {
    if (auto pasteboard = ui::Pasteboard::pasteboardWithName(freeSlot, true)) {
      pasteboard->setPersistent(true);
      local->set(kSlotKey, freeSlot);
      setDictForPasteboard(*local, *pasteboard);
      save = true;
    }
  }

  // The defaults are written only when something changed: a new or repaired identifier, or a slot
  // write.
  if (local && save) {
    defaults->setObject(*local, kDefaultsKey);
    defaults->synchronize();
  }

  // An opted-out application gets forty '0' characters instead of the chosen identifier, although
  // the record and slot above are still saved.
  if (optedOut) {
    if (error) {
      char text[512];
      std::snprintf(text, sizeof text, "Application with unique id %s is opted-out from FreeUDID as of %s",
                    appUID.c_str(), optOutDate ? describeDate(*optOutDate).c_str() : "(null)");
      setStatus(error, 1, text);
    }
    return std::string(40, '0');
  }
  setStatus(error, discrepancy ? 2 : 0, discrepancy ? kDiscrepancyText : kRetrievedText);
  return chosen;
}

void Core::setOptOut(bool optOut) {
  // Computes first, so a local record and a slot entry exist before the opt-out is written to
  // them.
  valueWithError(nullptr);
  auto defaults = ns::UserDefaults::standardUserDefaults();
  // A missing record starts empty, so the saved one then holds only the opt-out key.
  ns::Dictionary record = storedRecord(*defaults).value_or(ns::Dictionary{});
  if (optOut) {
    record.set(kOptOutKey, ns::Date::now());
  } else {
    record.remove(kOptOutKey);
  }
  defaults->setObject(record, kDefaultsKey);
  defaults->synchronize();
  // The survey takes the opt-out state from the slot this application wrote, so that copy must
  // say the same, or the choice would be undone by the next launch. A slot that another
  // application has since taken over is left alone.
  const ns::Value mySlot = record.get(kSlotKey);
  if (const std::string* slot = mySlot.asString()) {
    if (auto pasteboard = ui::Pasteboard::pasteboardWithName(*slot, false)) {
      ns::Dictionary copy = getDictFromPasteboard(*pasteboard);
      if (copy.contains(kAppUIDKey) && copy.get(kAppUIDKey) == record.get(kAppUIDKey)) {
        setDictForPasteboard(record, *pasteboard);
      }
    }
  }
  std::lock_guard lock(mutex_);
  // Dropping the cache makes the next valueWithError recompute and see the new state. The lock is
  // taken only for this step, since valueWithError above takes it itself.
  cache_.reset();
}

ns::Dictionary Core::getDictFromPasteboard(ui::Pasteboard& pasteboard) {
  std::optional<ns::Data> data = pasteboard.dataForPasteboardType(kPasteboardType);
  // No data, or data that does not unarchive to a dictionary, yields an empty dictionary, which
  // the survey treats as a free slot.
  if (!data) return {};
  ns::Value record = ns::KeyedUnarchiver::unarchiveObjectWithData(*data);
  if (const ns::Dictionary* dict = record.asDictionary()) return *dict;
  return {};
}

void Core::setDictForPasteboard(const ns::Dictionary& dict, ui::Pasteboard& pasteboard) {
  // Nothing is written when archiving fails.
  if (auto data = ns::KeyedArchiver::archivedDataWithRootObject(dict)) pasteboard.setData(*data, kPasteboardType);
}

std::string Core::generateFreshFreeUDID() {
  // The hex form of an MD5 digest of a new UUID string, followed by eight hex digits from a random
  // number.
  std::string id = ns::hexString(sec::md5(ns::UUID().UUIDString()));
  char random[9];
  std::snprintf(random, sizeof random, "%08x", ns::Random::arc4random() % 4294967295u);
  return id + random;
}

}  // namespace freeudid
