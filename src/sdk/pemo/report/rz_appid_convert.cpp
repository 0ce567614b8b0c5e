/*
 * Converts a Pemo app id between its decimal connection form and its "Pemo" plus eight hex digits
 * form. InitWithAppId classifies the text, parses the digits and looks the number up in the
 * built-in table. When no row matches, the other form keeps the same number. Both results are
 * written as text into the process-wide converter. RZAppidConvert is a thin wrapper that refuses
 * absent or NUL-holding text and reads the converter's fields.
 */
#include "src/sdk/pemo/report/rz_appid_convert.h"

#include <charconv>
#include <cstdio>

namespace {

// The pairs the platform published for this kit; the end row stops every lookup.
constexpr CRZAppidConvert::AppIdPair arAppIdTable[] = {
    {0x25397024, 100393032},
    {0x8990AC34, 100393033},
    {0x8E307830, 100393034},
    {0x6BF159C6, 100383649},
    {0x4142A106, 100393105},
    {0, 0},
};

constexpr std::string_view kMPemoPrefix = "Pemo";
constexpr size_t kMaxConnectionDigits = 10;
constexpr size_t kMPemoDigits = 8;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Parses the whole string: trailing junk or a value above 32 bits fails instead of being cut short
// or wrapped, and empty digits read as 0.
std::optional<uint32_t> parse(std::string_view digits, int base) {
  if (digits.empty()) return 0;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

CRZAppidConvert& CRZAppidConvert::shared() {
  static CRZAppidConvert converter;
  return converter;
}

const CRZAppidConvert::AppIdPair* CRZAppidConvert::GetAppIdTable() { return arAppIdTable; }

bool CRZAppidConvert::IsConnectionAppId(std::string_view text) {
  if (text.size() > kMaxConnectionDigits) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool CRZAppidConvert::IsMPemoAppId(std::string_view text) {
  if (text.size() != kMPemoPrefix.size() + kMPemoDigits || text.substr(0, kMPemoPrefix.size()) != kMPemoPrefix) {
    return false;
  }
  for (char c : text.substr(kMPemoPrefix.size())) {
    if (!isHexDigit(c)) return false;
  }
  return true;
}

void CRZAppidConvert::Clear() {
  connection_.clear();
  mPemo_.clear();
}

int CRZAppidConvert::InitWithAppId(std::string_view appId) {
  // Cleared first, so every failing return below leaves both fields empty.
  Clear();
  uint32_t connection = 0;
  uint32_t mPemo = 0;
  if (IsConnectionAppId(appId)) {
    const auto number = parse(appId, 10);
    if (!number) return 0;
    connection = mPemo = *number;
    // The scan stops at the {0, 0} row, so a connection id of 0 never matches a row.
    for (const AppIdPair* row = GetAppIdTable(); row->connection != 0; ++row) {
      if (row->connection == connection) {
        mPemo = row->mPemo;
        break;
      }
    }
  } else if (IsMPemoAppId(appId)) {
    const auto number = parse(appId.substr(kMPemoPrefix.size()), 16);
    if (!number) return 0;
    connection = mPemo = *number;
    for (const AppIdPair* row = GetAppIdTable(); row->mPemo != 0; ++row) {
      if (row->mPemo == mPemo) {
        connection = row->connection;
        break;
      }
    }
  } else {
    return 0;
  }
  // 16 bytes hold the longest outputs: ten decimal digits, or "Pemo" plus eight hex digits, each
  // with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%u", connection);
  connection_ = text;
  // %08X pads and upper-cases, so the input "Pemo0000abcd" comes back as "Pemo0000ABCD".
  std::snprintf(text, sizeof text, "Pemo%08X", mPemo);
  mPemo_ = text;
  return 1;
}

bool RZAppidConvert::InitWithAppId(const std::optional<std::string>& appId) {
  CRZAppidConvert& converter = CRZAppidConvert::shared();
  // A NUL inside the text is refused outright and, like nil, clears the previous conversion.
  if (!appId || appId->find('\0') != std::string::npos) {
    converter.Clear();
    return false;
  }
  return converter.InitWithAppId(*appId) == 1;
}

std::optional<std::string> RZAppidConvert::GetConnectionAppId() const {
  const CRZAppidConvert& converter = CRZAppidConvert::shared();
  if (converter.connectionAppId().empty()) return std::nullopt;
  return converter.connectionAppId();
}

std::optional<std::string> RZAppidConvert::GetMPemoAppId() const {
  const CRZAppidConvert& converter = CRZAppidConvert::shared();
  // Both fields are set and cleared together, so checking the connection field is enough.
  if (converter.connectionAppId().empty()) return std::nullopt;
  return converter.mPemoAppId();
}
