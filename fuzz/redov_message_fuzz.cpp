// Pasteboard data of the REdov exchange: an archived request or response from another
// application, read with the exchange's classes only, checked and archived again.
#include <cstdint>
#include <cstdlib>

#include "src/sdk/pemo/redov/rezidar_api_object.h"
#include "src/sdk/pemo/redov/rezidar_message_pack.h"
#include "src/sdk/pemo/redov/rezidar_message_parse.h"
#include "src/sdk/pemo/redov/rezidar_req_mgr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const ns::Data data(bytes, bytes + size);
  const std::shared_ptr<ns::Object> message = RezidarMessageParse::unarchiveMessage(data);
  if (!message) return 0;
  bool known = false;
  for (const ns::Class* cls : RezidarMessageParse::exchangeClasses()) known = known || message->isMemberOf(*cls);
  if (!known) std::abort();
  (void)RezidarMessagePack::messageVaild(message);
  if (const auto response = RezidarApiResp::respFromReq(message)) {
    if (!RezidarMessagePack::dataWithRezidarReqMessage(response)) std::abort();
    RezidarReqMgr::instance().addReq(response->objReq());
    (void)RezidarReqMgr::instance().isContainMessageType(1, 1);
    RezidarReqMgr::resetForTesting();
  }
  return 0;
}
