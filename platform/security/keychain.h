// sec::Keychain: the platform's keychain of items, kept in process memory. An item is a
// dictionary of attributes (its class, key type, application tag, accessibility, ...) and its value
// data under kSecValueData. Queries match an item when every attribute they name (other than the
// value) is equal in the item.
//
// One shared instance for the process; every method may be called from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/value.h"

namespace sec {

using OSStatus = int32_t;
inline constexpr OSStatus errSecSuccess = 0;
inline constexpr OSStatus errSecDuplicateItem = -25299;
inline constexpr OSStatus errSecItemNotFound = -25300;
inline constexpr OSStatus errSecParam = -50;

// Attribute keys and values, with the platform's texts.
inline constexpr const char* kSecClass = "class";
inline constexpr const char* kSecClassKey = "keys";
inline constexpr const char* kSecAttrKeyType = "type";
inline constexpr const char* kSecAttrKeyTypeRSA = "42";
inline constexpr const char* kSecAttrKeyClass = "kcls";
inline constexpr const char* kSecAttrKeyClassPublic = "0";
inline constexpr const char* kSecAttrApplicationTag = "atag";
inline constexpr const char* kSecAttrAccessible = "pdmn";
inline constexpr const char* kSecAttrAccessibleWhenUnlocked = "ak";
inline constexpr const char* kSecValueData = "v_Data";

class Keychain {
 public:
  static Keychain& shared();

  // Adds an item; errSecDuplicateItem when one with the same attributes is there, errSecParam
  // without a class.
  OSStatus add(ns::Dictionary attributes);
  // Removes every matching item; errSecItemNotFound when there was none.
  OSStatus remove(const ns::Dictionary& query);
  // The first matching item (attributes and value), or nullopt.
  std::optional<ns::Dictionary> copyMatching(const ns::Dictionary& query) const;

  void resetForTesting();

 private:
  static bool matches(const ns::Dictionary& item, const ns::Dictionary& query);

  mutable std::mutex mutex_;
  std::vector<ns::Dictionary> items_;
};

}  // namespace sec
