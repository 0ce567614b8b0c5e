// Kalo exchange records from the pasteboard: the content as a property list, each entry as a
// record (with its "fileData" moved beside it as the transport does), every reader run on it;
// and the same bytes as a keyed archive of the kit's registration models.
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/keyed_archiver.h"
#include "platform/foundation/property_list.h"
#include "src/sdk/kalo/app_communicate_data.h"
#include "src/sdk/kalo/app_register_info.h"

namespace {

void readAll(const ns::Value& entry) {
  auto record = AppCommunicateData::initWithPropertList(entry);
  if (const ns::Data* bytes = entry["fileData"].asData()) record->setFileData(*bytes);
  (void)record->textMessage();
  (void)record->mediaMessage();
  (void)record->mediaInternalMessage();
  (void)record->authRequest();
  (void)record->DataToReq();
  (void)record->DataToResp();
  // Whatever was read can be sent back.
  if (auto message = record->mediaInternalMessage()) {
    AppCommunicateData answer;
    if (!answer.MakeMediaInternalMessage(message)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const ns::Data data(bytes, bytes + size);
  const ns::Value content = ns::PropertyListSerialization::propertyListWithData(data);
  readAll(content);
  if (const ns::Dictionary* entries = content.asDictionary()) {
    for (const auto& [key, entry] : *entries) readAll(entry);
  }
  const ns::Value root = ns::KeyedUnarchiver::unarchiveObjectWithData(data);
  if (auto info = root.objectAs<AppRegisterInfo>()) (void)info->description();
  return 0;
}
