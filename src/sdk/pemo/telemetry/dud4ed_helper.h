// DUD4EDHelper: the telemetry's ciphers and device facts. RC4 with the collector's fixed key, gzip
// over zlib, the hardware address of "en0", and the environment and user row it keeps.
//
// The class operations are stateless and thread-safe. The shared instance gathers the environment
// once; getUser keeps the user after its first load and is guarded.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "src/sdk/pemo/telemetry/dud4ed_event.h"

class DUD4EDHelper {
 public:
  using Bytes = std::vector<uint8_t>;

  // Enciphers (and deciphers) in place; the key schedule starts afresh every call.
  static void ChiperRC4(Bytes& data);
  // Gzip-wrapped deflate. 0, or -1 for an empty input, a missing out or a zlib failure.
  static int GZip(const Bytes& input, Bytes* out);
  // Inflates a gzip or zlib stream. 0 only when the stream ends; -1 for an empty input, a
  // missing out, a damaged or truncated stream.
  static int GUnzip(const Bytes& input, Bytes* out);
  // "%02X:..." of "en0"'s link address, or the failure text in its place.
  static std::string getMacAddress();
  // Whether "en0" has an IPv4 address and is not loopback.
  static bool isWiFiAvailable();

  // Versions compared as texts whose digit runs count as numbers: below 0, 0 or above 0.
  static int compareNumeric(const std::string& a, const std::string& b);

  static DUD4EDHelper& getInstance();

  const DUD4EDEnv& getEnv() const { return env_; }
  // The user row with its type brought up to date (stored when it changed); none when it cannot
  // be loaded.
  std::optional<DUD4EDUser> getUser();

  // Gathers the environment again and forgets the user.
  void resetForTesting();

 private:
  DUD4EDHelper();
  static DUD4EDEnv makeEnv();

  DUD4EDEnv env_;
  std::mutex userMutex_;
  std::optional<DUD4EDUser> user_;
};
