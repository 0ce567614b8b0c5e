// The two forms of a Pemo app id: the decimal connection id ("100393032") and the mobile-Pemo id
// ("Pemo" and eight hexadecimal digits, "Pemo25397024"). Known pairs come from a built-in table;
// any other id maps by value (the hex digits read as a number, or the number in hex).
//
// CRZAppidConvert is the engine: one object shared by the whole process keeps the last
// successful conversion until the next call (a failed call clears it). RZAppidConvert instances
// all read and write that one object. No lock: main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CRZAppidConvert {
 public:
  // One row of the table: the mobile-Pemo number (the value of the hex digits), then the
  // connection id. The table ends with the row {0, 0}.
  struct AppIdPair {
    uint32_t mPemo;
    uint32_t connection;
  };

  // The process's one converter.
  static CRZAppidConvert& shared();

  // Converts an id of either form: 1 with both fields set, 0 with both empty. A connection id
  // beyond 32 bits is refused, never wrapped into another id.
  int InitWithAppId(std::string_view appId);
  // Empties both fields.
  void Clear();

  // At most 10 characters, all decimal digits (the empty text passes).
  static bool IsConnectionAppId(std::string_view text);
  // "Pemo" (that case) and exactly 8 hex digits of either case.
  static bool IsMPemoAppId(std::string_view text);
  static const AppIdPair* GetAppIdTable();

  // The fields: decimal connection id and "Pemo%08X"; empty when no conversion holds.
  const std::string& connectionAppId() const { return connection_; }
  const std::string& mPemoAppId() const { return mPemo_; }

 private:
  std::string connection_;
  std::string mPemo_;
};

class RZAppidConvert {
 public:
  // Whether the text is an app id of either form; converts it into the shared converter. nil
  // and texts holding a NUL are refused.
  bool InitWithAppId(const std::optional<std::string>& appId);
  // The connection id; nullopt when no conversion holds.
  std::optional<std::string> GetConnectionAppId() const;
  // The mobile-Pemo id; nullopt when no conversion holds.
  std::optional<std::string> GetMPemoAppId() const;
};
