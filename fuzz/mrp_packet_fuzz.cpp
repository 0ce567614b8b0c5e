// Decodes arbitrary bytes as a reply envelope and takes every reply struct of the server's
// vocabulary from it. A packet that decodes must encode again and decode from its own bytes.
#include <cstddef>
#include <cstdint>

#include "platform/foundation/log.h"
#include "src/api/api.h"
#include "src/mrpkit/mrp_packet.h"

namespace {

template <typename T>
void reply(const MrpPacket& packet, const ns::Data& bytes) {
  (void)packet.getObjectAttr<T>("tRsp");
  T direct;
  (void)direct.fromData(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ns::LogCapture quiet;
  const ns::Data bytes(data, data + size);
  MrpPacket packet;
  if (!packet.fromData(bytes)) {
    if (packet.isValid() || !packet.attributes().tbe_uniAttributes().empty()) __builtin_trap();
    return 0;
  }
  reply<ZARNSecretListRsp>(packet, bytes);
  reply<ZARNContentListRsp>(packet, bytes);
  reply<ZARNPostContentRsp>(packet, bytes);
  reply<ZARNPushMsgRsp>(packet, bytes);
  reply<ZARNSystemListRsp>(packet, bytes);
  reply<ZARNGetMsgNumRsp>(packet, bytes);
  reply<ZARNSglSecretRsp>(packet, bytes);
  reply<CommLaunchRsp>(packet, bytes);
  reply<CommUpgradeRsp>(packet, bytes);

  std::optional<ns::Data> again = packet.toData();
  if (!again) __builtin_trap();
  MrpPacket copy;
  if (!copy.fromData(*again)) __builtin_trap();
  if (copy.sServantName() != packet.sServantName() || copy.sFuncName() != packet.sFuncName()) __builtin_trap();
  return 0;
}
