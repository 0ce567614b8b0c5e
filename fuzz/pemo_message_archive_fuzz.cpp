// A share message archive as another application leaves it on the message pasteboard: decoding
// must never crash, and a message that decodes must write an archive that decodes again.
#include <cstdint>
#include <cstdlib>

#include "src/sdk/pemo/share/pemo_api_object.h"
#include "src/sdk/pemo/share/pemo_pasteboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ns::Data bytes(data, data + size);
  const ns::Value value = pemo_coding::unarchive(bytes);
  if (auto message = value.objectAs<PemoApiMessage>()) {
    auto again = pemo_coding::archive(ns::Value(message));
    if (!again || !pemo_coding::unarchive(*again).objectAs<PemoApiMessage>()) std::abort();
  }
  return 0;
}
