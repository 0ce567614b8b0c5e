// The application's own short ways of building and checking an envelope.
#include "src/mrpkit/mrp_packet.h"

MrpPacket::MrpPacket(std::string servant, std::string func) : MrpPacket() {
  withServant(std::move(servant), std::move(func));
}

std::shared_ptr<MrpPacket> MrpPacket::packetWithServant(std::string servant, std::string func) {
  return std::make_shared<MrpPacket>(std::move(servant), std::move(func));
}

bool MrpPacket::isValid() const { return !sServantName().empty() && !sFuncName().empty(); }
