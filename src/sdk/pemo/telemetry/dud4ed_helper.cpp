/*
 * Implements the telemetry's cipher, compression and device helpers. ChiperRC4 runs RC4 with a
 * fixed key, restarting the key schedule on every call. GZip and GUnzip drive zlib, growing the
 * output buffer step by step. getMacAddress and isWiFiAvailable scan the interface list for "en0",
 * and compareNumeric orders version texts. The shared instance builds the environment once through
 * makeEnv. getUser caches the user row under a mutex, loads it from the store on first use, raises
 * the changed flag on a new local day or app version, and writes changed rows back.
 */
#include "src/sdk/pemo/telemetry/dud4ed_helper.h"

#include <unicode/timezone.h>
#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/device/carrier.h"
#include "platform/device/device_facts.h"
#include "platform/device/network_interfaces.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/device.h"
#include "platform/ui/screen.h"
#include "src/sdk/pemo/telemetry/dud4ed_store.h"
#include "src/sdk/pemo/util/dud4ed_free_udid.h"

namespace {

constexpr char kRC4Key[] = "5b2e8d71c0f94a36e8b1d7025c9f4ea3";
// Deflate's output buffer grows by this many bytes each time it fills.
constexpr size_t kGZipStep = 8192;
// Floor for inflate's growth step, e.g. a 600-byte input grows by max(300, 1024) = 1024 bytes.
constexpr size_t kGUnzipMinimumStep = 1024;

std::string textOf(const ns::Value& value) { return value.isString() ? value.stringValue() : std::string(); }

std::string timeZoneName() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  zone->getID(id);
  std::string name;
  id.toUTF8String(name);
  return name;
}

// The local day of the year of a second since 1970.
int localDayOfYear(int64_t seconds) {
  // Adding the local offset before reading with gmtime_r makes tm_yday the local day, e.g. with a
  // +3600 offset, 23:30 UTC falls on the next day.
  const auto local = static_cast<time_t>(seconds + ns::localTimeZoneOffset(ns::Date(static_cast<double>(seconds))));
  std::tm parts{};
  gmtime_r(&local, &parts);
  return parts.tm_yday;
}

}  // namespace

// Builds the 256-entry state from the key, then XORs each byte with the keystream. Because the
// schedule restarts each call, applying it twice restores the data.
void DUD4EDHelper::ChiperRC4(Bytes& data) {
  uint8_t state[256];
  for (int i = 0; i < 256; ++i) state[i] = static_cast<uint8_t>(i);
  // sizeof counts the terminating NUL, which is not part of the key.
  constexpr size_t keyLength = sizeof(kRC4Key) - 1;
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + state[i] + static_cast<uint8_t>(kRC4Key[static_cast<size_t>(i) % keyLength]));
    std::swap(state[i], state[j]);
  }
  uint8_t x = 0;
  uint8_t y = 0;
  for (auto& byte : data) {
    x = static_cast<uint8_t>(x + 1);
    y = static_cast<uint8_t>(y + state[x]);
    std::swap(state[x], state[y]);
    byte ^= state[static_cast<uint8_t>(state[x] + state[y])];
  }
}

int DUD4EDHelper::GZip(const Bytes& input, Bytes* out) {
  if (input.empty() || !out) return -1;
  z_stream stream{};
  // windowBits 31 (15 + 16) asks zlib for a gzip header and trailer rather than the zlib wrapper.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return -1;
  Bytes output(kGZipStep);
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  int rc = Z_OK;
  do {
    if (stream.total_out >= output.size()) output.resize(output.size() + kGZipStep);
    // Writing resumes after the bytes already produced, and the pointer is reloaded because a
    // resize may move the buffer.
    stream.next_out = output.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(output.size() - stream.total_out);
    rc = deflate(&stream, Z_FINISH);
  } while (rc == Z_OK || rc == Z_BUF_ERROR);
  const bool ok = rc == Z_STREAM_END;
  // Cuts the buffer to the bytes deflate actually wrote.
  output.resize(stream.total_out);
  deflateEnd(&stream);
  if (!ok) return -1;
  *out = std::move(output);
  return 0;
}

int DUD4EDHelper::GUnzip(const Bytes& input, Bytes* out) {
  if (input.empty() || !out) return -1;
  z_stream stream{};
  // windowBits 47 (15 + 32) lets zlib detect a gzip or a zlib header by itself.
  if (inflateInit2(&stream, 47) != Z_OK) return -1;
  const size_t step = std::max(input.size() / 2, kGUnzipMinimumStep);
  // Starts at 1.5 times the input plus one, e.g. a 2000-byte input starts with 3001 bytes and
  // grows by 1024.
  Bytes output(input.size() + input.size() / 2 + 1);
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = static_cast<uInt>(input.size());
  int rc = Z_OK;
  while (true) {
    if (stream.total_out >= output.size()) output.resize(output.size() + step);
    stream.next_out = output.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(output.size() - stream.total_out);
    rc = inflate(&stream, Z_SYNC_FLUSH);
    // Both Z_STREAM_END and errors end the loop; only Z_STREAM_END counts as success below.
    if (rc != Z_OK) break;
    // Output space left over with input still unread cannot happen; input used up without the
    // stream's end is a truncated stream.
    if (stream.avail_in == 0 && stream.avail_out != 0) break;
  }
  const bool ok = rc == Z_STREAM_END;
  output.resize(stream.total_out);
  inflateEnd(&stream);
  if (!ok) return -1;
  *out = std::move(output);
  return 0;
}

std::string DUD4EDHelper::getMacAddress() {
  bool named = false;
  for (const auto& address : dev::NetworkInterfaces::addresses()) {
    if (address.name != "en0") continue;
    named = true;
    // Only a 6-byte link-layer entry gives the address; other "en0" entries, such as IPv4 ones,
    // just mark the name as seen.
    if (address.family == dev::AddressFamily::Link && address.linkAddress.size() == 6) {
      const auto& b = address.linkAddress;
      char text[18];
      std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
      return text;
    }
  }
  // The first text means "en0" was listed without a usable link address; the second means "en0"
  // was not listed at all.
  return named ? "sysctl msgBuffer failure" : "if_nametoindex failure";
}

bool DUD4EDHelper::isWiFiAvailable() {
  for (const auto& address : dev::NetworkInterfaces::addresses()) {
    if (address.name == "en0" && address.family == dev::AddressFamily::IPv4 && !address.isLoopback) return true;
  }
  return false;
}

// Digit runs are compared as numbers: leading zeros are skipped, then the shorter run is smaller,
// then the runs compare as texts. Other characters compare byte by byte. For example, "6.10" is
// above "6.9", and "007" equals "7".
int DUD4EDHelper::compareNumeric(const std::string& a, const std::string& b) {
  size_t i = 0;
  size_t j = 0;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      while (i < a.size() && a[i] == '0') ++i;
      while (j < b.size() && b[j] == '0') ++j;
      const size_t startA = i;
      const size_t startB = j;
      while (i < a.size() && digit(a[i])) ++i;
      while (j < b.size() && digit(b[j])) ++j;
      const std::string runA = a.substr(startA, i - startA);
      const std::string runB = b.substr(startB, j - startB);
      if (runA.size() != runB.size()) return runA.size() < runB.size() ? -1 : 1;
      if (runA != runB) return runA < runB ? -1 : 1;
      continue;
    }
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  // When one text is a prefix of the other, the longer is larger, e.g. "6.0" is below "6.0.1".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

DUD4EDHelper& DUD4EDHelper::getInstance() {
  static auto* helper = new DUD4EDHelper;  // reached from the telemetry's queues until exit
  return *helper;
}

DUD4EDHelper::DUD4EDHelper() : env_(makeEnv()) {}

DUD4EDEnv DUD4EDHelper::makeEnv() {
  DUD4EDEnv env;
  const auto device = ui::Device::currentDevice();
  env.os_version = device->systemVersion();
  // The vendor identifier is requested only when the system version is 6.0 or above by
  // compareNumeric.
  if (compareNumeric(env.os_version, "6.0") >= 0) env.ifv = device->identifierForVendor();
  env.devicename = dev::DeviceFacts::shared().machine();
  env.modulename = device->model();
  env.jailbroken = false;
  env.timezone = timeZoneName();
  const auto size = ui::Screen::mainScreen()->currentModeSize();
  char resolution[64];
  // "%.f" prints no decimals, e.g. a 750 by 1334 mode becomes "750x1334".
  std::snprintf(resolution, sizeof resolution, "%.fx%.f", size.width, size.height);
  env.resolution = resolution;
  env.deviceid = DUD4EDFreeUDID::value();
  const ns::Value languages = ns::UserDefaults::standardUserDefaults()->arrayForKey("AppleLanguages");
  if (languages.isArray() && languages.count() > 0) env.language = textOf(languages.at(0));
  if (auto carrier = dev::TelephonyNetworkInfo().subscriberCellularProvider()) {
    // The country and network codes are joined with no separator.
    env.mccmnc = carrier->mobileCountryCode + carrier->mobileNetworkCode;
  }
  const auto bundle = ns::Bundle::mainBundle();
  env.app_version = textOf(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"));
  // Falls back to the bundle version, then to "unknown", so app_version is never empty.
  if (env.app_version.empty()) env.app_version = textOf(bundle->objectForInfoDictionaryKey("CFBundleVersion"));
  if (env.app_version.empty()) env.app_version = "unknown";
  return env;
}

std::optional<DUD4EDUser> DUD4EDHelper::getUser() {
  bool held;
  {
    std::lock_guard lock(userMutex_);
    // Only the presence check holds the lock. If two threads both load, the later result is
    // dropped because user_ is filled only while empty.
    held = user_.has_value();
  }
  // The load waits on the store's queue, whose own tasks may be here too: never under the lock.
  std::optional<DUD4EDUser> loaded;
  if (!held) loaded = DUD4EDStore::getInstance().loadUser();
  std::lock_guard lock(userMutex_);
  if (!user_) user_ = std::move(loaded);
  if (!user_) return std::nullopt;
  const auto now = static_cast<int64_t>(ns::Clock::nowSeconds());
  const int64_t tag = user_->tagTime;
  int32_t base = user_->userType;
  // A new local day sets the changed bit and makes base 1. For example, type 0 tagged yesterday
  // becomes 2; 2 differs from base 1, so the row is stored with tagTime set to now.
  if (now > tag && localDayOfYear(now) != localDayOfYear(tag)) {
    user_->userType |= kDUD4EDUserTypeChanged;
    base = 1;
  }
  if (user_->appVer != env_.app_version) {
    user_->userType = base | kDUD4EDUserTypeChanged;
    user_->appVer = env_.app_version;
  }
  // The row is written back only when the type differs from base, and tagTime is refreshed at that
  // point.
  if (user_->userType != base) {
    user_->tagTime = static_cast<uint32_t>(now);
    DUD4EDStore::getInstance().storeUser(user_);
  }
  return user_;
}

void DUD4EDHelper::resetForTesting() {
  std::lock_guard lock(userMutex_);
  // The environment is rebuilt and the user forgotten, so the next getUser loads from the store
  // again.
  env_ = makeEnv();
  user_.reset();
}
