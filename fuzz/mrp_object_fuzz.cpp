// Decodes arbitrary bytes as schema-driven structs and as an attribute map. Whatever decodes must
// encode again and decode from its own bytes.
#include <cstddef>
#include <cstdint>

#include "platform/foundation/log.h"
#include "src/mrpkit/mrp_attribute.h"
#include "tests/mrpkit/mrp_samples.h"

namespace {

template <typename T>
void roundTrip(const ns::Data& bytes) {
  T object;
  if (!object.fromData(bytes)) return;
  std::optional<ns::Data> again = object.toData();
  if (!again) __builtin_trap();
  T copy;
  if (!copy.fromData(*again)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ns::LogCapture quiet;
  const ns::Data bytes(data, data + size);
  roundTrip<ZARNSecretListRsp>(bytes);
  roundTrip<SampleEverything>(bytes);
  auto attributes = MrpAttribute::fromAttributeData(bytes);
  auto reread = MrpAttribute::fromAttributeData(attributes->attributeData());
  if (reread->tbe_uniAttributes().size() != attributes->tbe_uniAttributes().size()) __builtin_trap();
  for (const auto& [name, inner] : attributes->tbe_uniAttributes()) {
    (void)MrpObject::objectWithName<ZARNSecretListRsp>(name.stringValue(), "", *attributes);
    (void)MrpAttribute::numberWithName(name.stringValue(), *attributes);
  }
  return 0;
}
