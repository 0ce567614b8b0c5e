/*
 * Keeps a process-wide registry of named pasteboards and, for persistent ones, mirrors each
 * board's items and change count into a binary property-list file in a shared folder so other
 * processes see them. Reads of a persistent board take its mutex, then a shared flock on the
 * folder's .lock file, and reread the file only when its stamp (inode, size, mtime) changed.
 * Changes take the exclusive lock, reload, edit and rewrite. Only property-list values under
 * string types are stored, and strings stored under non-text types read back as data. Board
 * methods take the mutex before the folder lock.
 */
#include "platform/ui/pasteboard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <system_error>

#include "platform/foundation/log.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/uuid.h"

namespace ui {

namespace fs = std::filesystem;

namespace {

// Deepest nesting a pasteboard value may have.
constexpr int kMaxValueDepth = 64;
// File names longer than this end in a hash of the whole name instead.
constexpr size_t kMaxFileNameLength = 180;

// The mutex guards both the folder and the name map. The map holds one board per name, so lookups
// of a name return the same instance.
struct Registry {
  std::mutex mutex;
  std::string folder;
  std::map<std::string, std::shared_ptr<Pasteboard>> named;
};

// Allocated once and never deleted, so it stays usable from code that runs during static
// destruction.
Registry& registry() {
  static auto* r = new Registry();
  return *r;
}

std::string defaultFolder() {
  // A non-empty QM_SHARED_FOLDER wins. Otherwise the folder is per user under the temp directory,
  // e.g. /tmp/qm-device-501 for uid 501.
  if (const char* env = std::getenv("QM_SHARED_FOLDER"); env && *env) return env;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  return (base / ("qm-device-" + std::to_string(getuid()))).string();
}

bool isTextType(const std::string& type) {
  return type == kPasteboardTypeUTF8PlainText || type == kPasteboardTypePlainText || type == kPasteboardTypeText;
}

// Callers start at depth 1, so containers may nest 64 deep. Any kind not listed here fails.
bool isPropertyListValue(const ns::Value& value, int depth) {
  if (depth > kMaxValueDepth) return false;
  switch (value.kind()) {
    case ns::Value::Kind::Bool:
    case ns::Value::Kind::Int:
    case ns::Value::Kind::UInt:
    case ns::Value::Kind::Double:
    case ns::Value::Kind::String:
    case ns::Value::Kind::Data:
    case ns::Value::Kind::Date:
      return true;
    case ns::Value::Kind::Array:
      for (const auto& element : *value.asArray()) {
        if (!isPropertyListValue(element, depth + 1)) return false;
      }
      return true;
    case ns::Value::Kind::Dictionary:
      for (const auto& [key, element] : *value.asDictionary()) {
        if (!key.isString() || !isPropertyListValue(element, depth + 1)) return false;
      }
      return true;
    default:
      return false;
  }
}

// The item with only its storable entries; whether all were.
bool cleanItem(const PasteboardItem& item, PasteboardItem& clean) {
  bool all = true;
  for (const auto& [type, value] : item) {
    // Entries with a non-string type or an unstorable value are dropped, and the rest are kept.
    if (type.isString() && isPropertyListValue(value, 1)) {
      clean.set(type, value);
    } else {
      all = false;
    }
  }
  return all;
}

// How a stored value reads back under type.
ns::Value readBack(const ns::Value& value, const std::string& type) {
  // Text types keep strings. Any other type hands them back as data, so a string stored under a
  // binary type reads as its bytes.
  if (value.isString() && !isTextType(type)) return ns::Value(ns::dataFromString(value.stringValue()));
  return value;
}

std::string fileNameFor(const std::string& name) {
  static const char* hex = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : name) {
    // Everything except letters, digits and . _ - is percent-encoded, so "a/b" becomes "a%2Fb" and
    // no name can reach outside the folder.
    if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  // An empty or dot-led name gets a leading %, so "" maps to "%.pasteboard" and ".x" to
  // "%.x.pasteboard" rather than a hidden file.
  if (encoded.empty() || encoded.front() == '.') encoded.insert(0, "%");
  if (encoded.size() > kMaxFileNameLength) {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    char tail[20];
    std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(hash));
    // The first 163 characters, plus "-" and 16 hex digits of a hash of the raw name, give exactly
    // 180 characters before the suffix.
    encoded = encoded.substr(0, kMaxFileNameLength - 17) + tail;
  }
  return encoded + ".pasteboard";
}

// An advisory lock on the shared folder, so processes never read a pasteboard file while another
// renames a new one into place mid-read of the pair (stamp, content).
class FolderLock {
 public:
  FolderLock(const std::string& folder, bool exclusive) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A failed open leaves fd_ at -1, and the caller proceeds without the lock.
    fd_ = open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      // A wait cut short by a signal is retried. The lock is released when the destructor closes
      // the descriptor.
      while (flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

std::string pasteboardFolder() { return Pasteboard::sharedFolder() + "/pasteboards"; }

}  // namespace

// --- Registry

std::string Pasteboard::sharedFolder() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // Computed on first use unless setSharedFolder already set a folder.
  if (r.folder.empty()) r.folder = defaultFolder();
  return r.folder;
}

// Only boards looked up afterwards use the new folder; existing boards keep the folder they were
// made with.
void Pasteboard::setSharedFolder(const std::string& path) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.folder = path;
}

void Pasteboard::resetForTesting(const std::string& folder) {
  // Declared before the lock guard, so the old boards are released only after the mutex is
  // unlocked.
  std::map<std::string, std::shared_ptr<Pasteboard>> dropped;
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  dropped.swap(r.named);
  r.folder = folder.empty() ? defaultFolder() : folder;
}

Pasteboard::Pasteboard(std::string name, bool persistent, std::string folder)
    : name_(std::move(name)), folder_(std::move(folder)), persistent_(persistent) {}

std::shared_ptr<Pasteboard> Pasteboard::generalPasteboard() { return lookup(kPasteboardNameGeneral, true, true); }

std::shared_ptr<Pasteboard> Pasteboard::pasteboardWithName(const std::string& name, bool create) {
  if (name.empty()) return nullptr;
  if (name == kPasteboardNameGeneral) return generalPasteboard();
  return lookup(name, create, false);
}

std::shared_ptr<Pasteboard> Pasteboard::pasteboardWithUniqueName() {
  return lookup("qm.pasteboard.unique." + ns::UUID().UUIDString(), true, false);
}

std::shared_ptr<Pasteboard> Pasteboard::lookup(const std::string& name, bool create, bool persistent) {
  std::string folder = pasteboardFolder();
  std::string file = folder + "/" + fileNameFor(name);
  std::error_code ec;
  auto& r = registry();
  std::shared_ptr<Pasteboard> board;
  {
    std::lock_guard lock(r.mutex);
    if (auto it = r.named.find(name); it != r.named.end()) {
      board = it->second;
      bool general = name == kPasteboardNameGeneral;
      // A cached persistent board whose file is gone is dropped and marked unnamed, so its holders
      // stop touching disk. The general board is kept regardless.
      if (!general && board->isPersistent() && !fs::exists(file, ec)) {
        // Another application removed it.
        board->forgetName();
        r.named.erase(it);
        board.reset();
      }
    }
    if (!board) {
      bool onDisk = fs::exists(file, ec);
      // Without create, a name exists only if it is cached or on disk.
      if (!onDisk && !create) return nullptr;
      // A file left by another process makes the new board persistent even when persistence was
      // not asked for.
      board = std::make_shared<Pasteboard>(name, persistent || onDisk, folder);
      r.named[name] = board;
    }
  }
  return board;
}

void Pasteboard::removePasteboardWithName(const std::string& name) {
  if (name.empty()) return;
  std::shared_ptr<Pasteboard> board;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (auto it = r.named.find(name); it != r.named.end()) {
      board = it->second;
      r.named.erase(it);
    }
  }
  // Holders keep an in-memory board that no longer reads or writes the file.
  if (board) board->forgetName();
  // Exclusive, so no reader is between stamp and content when the file disappears.
  FolderLock lock(pasteboardFolder(), true);
  std::error_code ec;
  fs::remove(pasteboardFolder() + "/" + fileNameFor(name), ec);
}

void Pasteboard::forgetName() { named_ = false; }

// --- Persistence

// What tells one version of a file from the next: a rename puts a new inode in place, so even
// two writes within one clock tick differ.
std::optional<Pasteboard::Stamp> Pasteboard::stampOf(const std::string& path) {
  struct stat info {};
  // A missing file gives nullopt. Otherwise the mtime is folded into nanoseconds.
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return Stamp{static_cast<int64_t>(info.st_ino), static_cast<int64_t>(info.st_size),
               static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::string Pasteboard::filePath() const { return folder_ + "/" + fileNameFor(name_); }

bool Pasteboard::isPersistent() const { return persistent_; }

void Pasteboard::setPersistent(bool persistent) {
  std::lock_guard lock(mutex_);
  // The general board stays persistent, and a removed board stays as it is.
  if (name_ == kPasteboardNameGeneral || !named_ || persistent == persistent_) return;
  FolderLock folderLock(folder_, true);
  if (persistent) {
    persistent_ = true;
    // Turning persistence on publishes the in-memory items right away.
    writeLocked();
  } else {
    persistent_ = false;
    std::error_code ec;
    fs::remove(filePath(), ec);
    // A cleared stamp means no file has been seen, which loadLocked relies on.
    stamp_ = {};
  }
}

void Pasteboard::refreshLocked() {
  // In-memory boards have nothing to refresh.
  if (!persistent_ || !named_) return;
  FolderLock folderLock(folder_, false);
  loadLocked();
}

// Reads the file when it differs from what was read last. The folder lock is held by the caller.
bool Pasteboard::loadLocked() {
  std::string path = filePath();
  std::optional<Stamp> now = stampOf(path);
  if (!now) {
    // A non-empty stamp means a file was read before. A board that never had a file keeps its
    // items.
    if (stamp_ != Stamp{}) {
      // The file went away under us: another application removed or cleared it.
      items_.clear();
      stamp_ = {};
    }
    return true;
  }
  // An unchanged stamp means the cached items are current.
  if (*now == stamp_) return true;
  // Stamped before parsing, so an unreadable version is parsed once, not on every read.
  stamp_ = *now;

  ns::ErrorPtr error;
  ns::Value stored = ns::propertyListWithContentsOfFile(path, &error);
  const ns::Dictionary* dict = stored.asDictionary();
  const ns::Value* itemsValue = dict ? dict->find("items") : nullptr;
  const ns::Array* items = itemsValue ? itemsValue->asArray() : nullptr;
  // The file must name this board. Otherwise, as with a parse failure, the items are emptied.
  if (!dict || dict->get("name").stringValue() != name_ || !items) {
    ns::logf("Pasteboard: unreadable file for \"%s\"; it reads as empty", name_.c_str());
    items_.clear();
    return false;
  }
  std::vector<PasteboardItem> loaded;
  for (const auto& item : *items) {
    const ns::Dictionary* entries = item.asDictionary();
    // Items that are not dictionaries are skipped. The items kept lose any unstorable entries.
    if (!entries) continue;
    PasteboardItem clean;
    cleanItem(*entries, clean);
    loaded.push_back(std::move(clean));
  }
  items_ = std::move(loaded);
  // The count only grows, so a file carrying a lower count never moves it back.
  changeCount_ = std::max(changeCount_, dict->get("changeCount").int64Value());
  return true;
}

// Writes the file atomically. The folder lock is held (exclusively) by the caller.
bool Pasteboard::writeLocked() {
  ns::Array items;
  for (const auto& item : items_) items.push_back(ns::Value(item));
  ns::Dictionary file{{"name", name_}, {"changeCount", changeCount_}, {"items", ns::Value(std::move(items))}};
  ns::ErrorPtr error;
  std::string path = filePath();
  if (!ns::writePropertyListToFile(ns::Value(std::move(file)), path, ns::PropertyListFormat::Binary, &error)) {
    ns::logf("Pasteboard: could not write \"%s\": %s", name_.c_str(),
             error ? error->localizedDescription().c_str() : "unknown error");
    return false;
  }
  // Recording the stamp of this write saves rereading the file on the next refresh.
  stamp_ = stampOf(path).value_or(Stamp{});
  return true;
}

bool Pasteboard::change(const std::vector<PasteboardItem>& items, bool append) {
  std::vector<PasteboardItem> clean;
  bool all = true;
  for (const auto& item : items) {
    PasteboardItem entries;
    // cleanItem runs before &&, so every item is cleaned even after one has failed.
    all = cleanItem(item, entries) && all;
    clean.push_back(std::move(entries));
  }
  if (!all) ns::logf("Pasteboard: \"%s\" left out values that are not property lists", name_.c_str());

  // Cleaning happens before the lock, so the mutex is not held while values are copied.
  std::lock_guard lock(mutex_);
  bool persist = persistent_ && named_;
  std::optional<FolderLock> folderLock;
  if (persist) {
    folderLock.emplace(folder_, true);
    loadLocked();  // another process may have written since
  }
  // Appending to what the file held keeps items written by another process.
  if (append) {
    for (auto& item : clean) items_.push_back(std::move(item));
  } else {
    items_ = std::move(clean);
  }
  // Every change bumps the count, even when every value was dropped.
  ++changeCount_;
  if (persist) writeLocked();
  // Returns false when some entries were left out; the change is still made.
  return all;
}

// --- Items

int64_t Pasteboard::changeCount() {
  std::lock_guard lock(mutex_);
  refreshLocked();
  return changeCount_;
}

size_t Pasteboard::numberOfItems() {
  std::lock_guard lock(mutex_);
  refreshLocked();
  return items_.size();
}

std::vector<PasteboardItem> Pasteboard::items() {
  std::lock_guard lock(mutex_);
  refreshLocked();
  std::vector<PasteboardItem> result;
  for (const auto& item : items_) {
    PasteboardItem out;
    for (const auto& [type, value] : item) out.set(type, readBack(value, type.stringValue()));
    result.push_back(std::move(out));
  }
  return result;
}

bool Pasteboard::setItems(const std::vector<PasteboardItem>& items) { return change(items, false); }

bool Pasteboard::addItems(const std::vector<PasteboardItem>& items) { return change(items, true); }

std::vector<std::string> Pasteboard::pasteboardTypes() {
  std::lock_guard lock(mutex_);
  refreshLocked();
  std::vector<std::string> types;
  if (items_.empty()) return types;
  // Only the first item's types are listed, in that item's entry order.
  for (const auto& [type, value] : items_.front()) types.push_back(type.stringValue());
  return types;
}

bool Pasteboard::containsPasteboardTypes(const std::vector<std::string>& types) {
  std::lock_guard lock(mutex_);
  refreshLocked();
  for (const auto& item : items_) {
    for (const auto& type : types) {
      // True when any item carries any of the types. An empty list gives false.
      if (item.contains(type)) return true;
    }
  }
  return false;
}

ns::Value Pasteboard::valueForPasteboardType(const std::string& type) {
  std::lock_guard lock(mutex_);
  refreshLocked();
  for (const auto& item : items_) {
    // The first item holding the type wins.
    if (const ns::Value* value = item.find(type)) return readBack(*value, type);
  }
  return {};
}

std::optional<ns::Data> Pasteboard::dataForPasteboardType(const std::string& type) {
  ns::Value value = valueForPasteboardType(type);
  if (value.isNil()) return std::nullopt;
  if (const ns::Data* data = value.asData()) return *data;
  if (value.isString()) return ns::dataFromString(value.stringValue());
  // Other values come back as their binary property-list encoding.
  return ns::PropertyListSerialization::dataWithPropertyList(value, ns::PropertyListFormat::Binary);
}

void Pasteboard::setData(const ns::Data& data, const std::string& type) {
  change({PasteboardItem{{type, ns::Value(data)}}}, false);
}

bool Pasteboard::setValue(const ns::Value& value, const std::string& type) {
  // A value that cannot be stored is refused whole, leaving the board unchanged, rather than
  // stored as an empty item.
  if (!isPropertyListValue(value, 1)) return false;
  return change({PasteboardItem{{type, value}}}, false);
}

std::optional<std::string> Pasteboard::string() {
  // The types are tried in this order. The first string or data found wins, and data is decoded as
  // text.
  for (const char* type : {kPasteboardTypeUTF8PlainText, kPasteboardTypePlainText, kPasteboardTypeText}) {
    ns::Value value = valueForPasteboardType(type);
    if (value.isString()) return value.stringValue();
    if (const ns::Data* data = value.asData()) return ns::stringFromData(*data);
  }
  return std::nullopt;
}

// Always stored under the UTF-8 plain-text type.
void Pasteboard::setString(const std::string& text) { setValue(ns::Value(text), kPasteboardTypeUTF8PlainText); }

}  // namespace ui
