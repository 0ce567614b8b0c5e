// What the telemetry collector may send back: arbitrary bytes inflated as gzip, then deciphered as
// an enciphered reply and read for its online configuration. Nothing may crash or hang, and an
// inflated stream must compress back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "src/sdk/pemo/telemetry/dud4ed_helper.h"
#include "src/sdk/pemo/telemetry/dud4ed_store.h"
#include "src/sdk/pemo/util/rz_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DUD4EDHelper::Bytes input(data, data + size);
  DUD4EDHelper::Bytes inflated;
  if (DUD4EDHelper::GUnzip(input, &inflated) == 0 && !inflated.empty()) {
    DUD4EDHelper::Bytes again;
    DUD4EDHelper::Bytes back;
    if (DUD4EDHelper::GZip(inflated, &again) != 0 || DUD4EDHelper::GUnzip(again, &back) != 0 || back != inflated) {
      std::abort();
    }
  }
  DUD4EDHelper::ChiperRC4(input);
  const RZJCObject reply = RZJSONDecoder::decoderWithParseOptions(0)->objectWithData(input);
  const ns::Value cfg = reply.value()["cfg"];
  if (const ns::Dictionary* parts = cfg.asDictionary()) {
    for (const auto& [type, part] : *parts) {
      DUD4EDDataConfig config;
      if (const ns::Dictionary* dictionary = part.asDictionary()) config.decode(*dictionary);
    }
  }
  return 0;
}
