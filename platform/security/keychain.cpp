/*
 * Keeps keychain items as a vector of attribute dictionaries guarded by one mutex, which each
 * public method holds for its whole body. matches() is the shared test. add runs it with the new
 * item's attributes as the query to find duplicates, and remove and copyMatching run it with the
 * caller's query. Insertion order decides which item copyMatching returns first.
 */
#include "platform/security/keychain.h"

namespace sec {

Keychain& Keychain::shared() {
  static Keychain keychain;
  return keychain;
}

// The value data is never compared, so a query's data has no effect, and an empty query matches
// every item.
bool Keychain::matches(const ns::Dictionary& item, const ns::Dictionary& query) {
  for (const auto& [key, value] : query) {
    if (key == ns::Value(kSecValueData)) continue;
    const ns::Value* own = item.find(key);
    if (!own || !(*own == value)) return false;
  }
  return true;
}

OSStatus Keychain::add(ns::Dictionary attributes) {
  if (!attributes.contains(kSecClass)) return errSecParam;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& item : items_) {
    // An existing item that holds all the new attributes counts as a duplicate, even when it has
    // more.
    if (matches(item, attributes)) return errSecDuplicateItem;
  }
  items_.push_back(std::move(attributes));
  return errSecSuccess;
}

OSStatus Keychain::remove(const ns::Dictionary& query) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t before = items_.size();
  std::erase_if(items_, [&](const ns::Dictionary& item) { return matches(item, query); });
  return items_.size() == before ? errSecItemNotFound : errSecSuccess;
}

std::optional<ns::Dictionary> Keychain::copyMatching(const ns::Dictionary& query) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& item : items_) {
    if (matches(item, query)) return item;
  }
  return std::nullopt;
}

void Keychain::resetForTesting() {
  std::lock_guard<std::mutex> lock(mutex_);
  items_.clear();
}

}  // namespace sec
