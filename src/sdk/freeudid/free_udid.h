// FreeUDID and VovEdavuFreeUDID: the 40-digit device identifier that every application on the
// device following the same protocol agrees on.
//
// Each application keeps its own record in its user defaults under "FreeUDID" and a copy in one of
// 100 shared persistent pasteboards "org.FreeUDID.slot.0" ... "org.FreeUDID.slot.99" (a keyed
// archive of the record as the item of type "org.FreeUDID"). Without a local record the value
// found most often on the slots is taken over (a tie goes to the value seen first in slot order),
// and only when no slot holds one is a new value made: the MD5 of a new UUID's text as 32
// lower-case hex digits, then 8 hex digits of a random 32-bit value (ns::UUID and ns::Random, so a
// test can fix it). An opted-out application gets 40 zeros.
//
// The names share every stored item and differ only in their process cache: each name computes
// the value once per process and answers from its cache afterwards. A third name is one more
// `class X : public freeudid::Named<X> {};`.
//
// Ownership: class methods only; the caches live for the process. Threads: any; a name's cache
// and its computation are serialised by a lock. Failure: nothing fails visibly. Slots are outside
// data written by other applications: a slot that cannot be unarchived, or whose record is not a
// dictionary, counts as an empty slot, and an identifier that is not 40 lower-case hex digits
// counts as none.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace ui {
class Pasteboard;
}

namespace freeudid {

inline constexpr const char* kErrorDomain = "org.FreeUDID";
inline constexpr const char* kDefaultsKey = "FreeUDID";
inline constexpr const char* kAppUIDKey = "FreeUDID_appUID";
inline constexpr const char* kCreatedKey = "FreeUDID_createdTS";
inline constexpr const char* kSlotKey = "FreeUDID_slot";
inline constexpr const char* kOptOutKey = "FreeUDID_optOutTS";
inline constexpr const char* kPasteboardType = "org.FreeUDID";
inline constexpr const char* kSlotPrefix = "org.FreeUDID.slot.";
inline constexpr int kSlotCount = 100;

// One name's process cache and the computation behind it.
class Core {
 public:
  // The identifier; with error given, the status of the table of codes 0, 1 and 2 is stored in it.
  std::string valueWithError(ns::ErrorPtr* error);
  void setOptOut(bool optOut);
  // Forgets the cached value, as a new process would.
  void resetForTesting();

  // The record in the slot's "org.FreeUDID" item; empty when there is none or it is unreadable.
  static ns::Dictionary getDictFromPasteboard(ui::Pasteboard& pasteboard);
  static void setDictForPasteboard(const ns::Dictionary& dict, ui::Pasteboard& pasteboard);
  static std::string generateFreshFreeUDID();

 private:
  std::string compute(ns::ErrorPtr* error);

  std::mutex mutex_;
  std::optional<std::string> cache_;
};

// The class methods of one name over its own Core.
template <typename Name>
class Named {
 public:
  static std::string value() { return core().valueWithError(nullptr); }
  static std::string valueWithError(ns::ErrorPtr* error) { return core().valueWithError(error); }
  static void setOptOut(bool optOut) { core().setOptOut(optOut); }
  static ns::Dictionary _getDictFromPasteboard(ui::Pasteboard& pasteboard) {
    return Core::getDictFromPasteboard(pasteboard);
  }
  static void _setDict(const ns::Dictionary& dict, ui::Pasteboard& pasteboard) {
    Core::setDictForPasteboard(dict, pasteboard);
  }
  static std::string _generateFreshFreeUDID() { return Core::generateFreshFreeUDID(); }
  static void resetForTesting() { core().resetForTesting(); }

 private:
  static Core& core() {
    static Core instance;
    return instance;
  }
};

}  // namespace freeudid

// The push kit's name.
class FreeUDID : public freeudid::Named<FreeUDID> {};
// The analytics kit's name.
class VovEdavuFreeUDID : public freeudid::Named<VovEdavuFreeUDID> {};
