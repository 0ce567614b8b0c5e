// ui::Pasteboard: the pasteboards through which applications on the device hand each other data:
// the general pasteboard, named pasteboards (made on demand, removable) and unique ones.
//
// A pasteboard holds a list of items; an item maps pasteboard types (texts such as
// "public.utf8-plain-text" or any name two applications agree on) to property-list values:
// strings, data (keyed archives and binary property lists travel as data), numbers, dates,
// arrays and dictionaries. As on the phone, a string stored under a type that is not a text type
// reads back as its UTF-8 bytes. Every change to the items raises the change count.
//
// Pasteboards are device-wide: every simulated application in this process sees the same ones.
// A persistent pasteboard (the general one always) also lives in a file under the device's shared
// folder, so other processes see it and it outlives this one; it is reread whenever its file has
// changed, and written atomically under a file lock, so a reader never sees half a write.
// Non-persistent named pasteboards end with the process.
//
// Ownership: shared_ptr; the device keeps each named pasteboard until it is removed. Threads:
// every method may be called from any thread. Failure: a missing pasteboard is nullptr; a value
// that is not a property list is not stored (the setter answers false); a pasteboard file that
// cannot be read, or was written by something else, reads as empty and is logged, never trusted
// further and never a crash.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/value.h"

namespace ui {

inline constexpr const char* kPasteboardNameGeneral = "qm.pasteboard.general";
inline constexpr const char* kPasteboardTypeUTF8PlainText = "public.utf8-plain-text";
inline constexpr const char* kPasteboardTypePlainText = "public.plain-text";
inline constexpr const char* kPasteboardTypeText = "public.text";

// One item: pasteboard type to value.
using PasteboardItem = ns::Dictionary;

class Pasteboard : public std::enable_shared_from_this<Pasteboard> {
 public:
  static std::shared_ptr<Pasteboard> generalPasteboard();
  // The pasteboard of that name; made (not persistent) when missing and create is true, else
  // nullptr. An empty name gives nullptr; the general pasteboard's name gives the general one.
  static std::shared_ptr<Pasteboard> pasteboardWithName(const std::string& name, bool create);
  // A new pasteboard with a name no other has.
  static std::shared_ptr<Pasteboard> pasteboardWithUniqueName();
  // Removes the named pasteboard (and its file); objects still held keep working, unnamed.
  static void removePasteboardWithName(const std::string& name);

  // The folder the simulated applications share (the persistent pasteboards' home). Set by the
  // host or a test; else the environment variable QM_SHARED_FOLDER; else a folder for this user
  // under the system's temporary folder.
  static std::string sharedFolder();
  static void setSharedFolder(const std::string& path);
  // Forgets every pasteboard held in memory (the files stay) and uses folder (when given) as the
  // shared folder.
  static void resetForTesting(const std::string& folder = {});

  const std::string& name() const { return name_; }
  bool isPersistent() const;
  // Persisting writes the pasteboard's file now; ending it removes the file.
  void setPersistent(bool persistent);
  int64_t changeCount();

  size_t numberOfItems();
  std::vector<PasteboardItem> items();
  // Replaces the items. Entries whose key is not a string or whose value is not a property list
  // are left out; false when any was.
  bool setItems(const std::vector<PasteboardItem>& items);
  bool addItems(const std::vector<PasteboardItem>& items);

  // The types of the first item.
  std::vector<std::string> pasteboardTypes();
  bool containsPasteboardTypes(const std::vector<std::string>& types);

  // The first item's value under type, as bytes: data as it is, a string as its UTF-8 bytes,
  // other values as a binary property list. nullopt when no item has the type.
  std::optional<ns::Data> dataForPasteboardType(const std::string& type);
  // The first item's value under type (nil when absent), read back as described above.
  ns::Value valueForPasteboardType(const std::string& type);
  // Replace the items with one item holding the value under type.
  void setData(const ns::Data& data, const std::string& type);
  bool setValue(const ns::Value& value, const std::string& type);

  // The first text item, as text.
  std::optional<std::string> string();
  void setString(const std::string& text);

  // Made by the static functions only.
  Pasteboard(std::string name, bool persistent, std::string folder);

 private:
  struct Stamp {
    int64_t inode = -1;
    int64_t size = -1;
    int64_t modified = -1;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  static std::optional<Stamp> stampOf(const std::string& path);
  static std::shared_ptr<Pasteboard> lookup(const std::string& name, bool create, bool persistent);
  std::string filePath() const;
  // With mutex_ held: reread the file when it changed since last seen (persistent only).
  void refreshLocked();
  // With mutex_ and the folder lock held: read or write the file.
  bool loadLocked();
  bool writeLocked();
  // Replaces or appends items and raises the change count, persisting when persistent.
  bool change(const std::vector<PasteboardItem>& items, bool append);
  void forgetName();

  const std::string name_;
  const std::string folder_;  // where its file lives
  mutable std::mutex mutex_;
  std::atomic<bool> persistent_;
  std::atomic<bool> named_{true};
  std::vector<PasteboardItem> items_;
  int64_t changeCount_ = 0;
  Stamp stamp_;
};

}  // namespace ui
