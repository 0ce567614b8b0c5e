// Reads arbitrary bytes through the tagged binary reader. The first byte picks what the reader is
// told to expect; the rest is the data.
#include <cstddef>
#include <cstdint>

#include "platform/foundation/log.h"
#include "src/mrpkit/mrp_stream.h"
#include "tests/mrpkit/mrp_samples.h"

namespace {

MrpDescriptor descriptorFor(uint8_t choice) {
  static const char* const kExts[] = {
      "VONSNumber", "M09ONSStringM09ONSStringONSData", "VVONSString", "VOZARNSecretInfo", "M09ONSStringVONSNumber",
      "ONSData",
  };
  return MrpPair::pairFromExtStr(kExts[choice % (sizeof kExts / sizeof kExts[0])]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  (void)ZARNSecretInfo::staticClass();
  ns::LogCapture quiet;
  const uint8_t choice = data[0];
  MrpInputStream in(data + 1, size - 1);
  switch (choice >> 5) {
    case 0:
    case 1:
      (void)in.readAnything(0, true, descriptorFor(choice));
      break;
    case 2:
      // A struct of no known fields: everything in it is skipped.
      (void)in.readObject(0, true, MrpObjectV2::staticClass());
      break;
    case 3:
      (void)in.readObject(0, true, ZARNSecretListRsp::staticClass());
      break;
    case 4:
      (void)in.readObject(0, true, SampleEverything::staticClass());
      break;
    default:
      // Fields of every kind, each optional, in tag order.
      for (int tag = 0; tag < 16 && !in.failed(); ++tag) {
        (void)in.readNumber(tag, false);
        (void)in.readString(tag, false);
        (void)in.readData(tag, false);
        (void)in.readArray(tag, false, MrpDescriptor::ofClass("NSNumber"));
      }
      break;
  }
  if (in.cursor() > in.streamSize()) __builtin_trap();
  return 0;
}
