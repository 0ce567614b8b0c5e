// Objects another application leaves on a Sayo pasteboard: the keyed archive of an object's
// dictionary, rebuilt through the kit's class tables. Nothing may crash; what is made must store
// back to a dictionary naming its own class.
#include <cstdint>
#include <cstdlib>

#include "platform/foundation/keyed_archiver.h"
#include "src/sdk/sayo/sy_requests.h"

namespace {

template <typename T>
void check(const std::shared_ptr<T>& object) {
  if (!object) return;
  ns::Dictionary stored;
  object->storeToDictionary(stored);
  if (stored.get("__class").stringValue() != object->className()) std::abort();
  (void)object->validate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ns::Value root = ns::KeyedUnarchiver::unarchiveObjectWithData(ns::Data(data, data + size));
  const ns::Dictionary* dictionary = root.asDictionary();
  if (!dictionary) return 0;
  check(SYBaseRequest::mappedObjectWithDictionary(*dictionary));
  check(SYBaseResponse::mappedObjectWithDictionary(*dictionary));
  if (auto message = SYMessageObject::messageWithDictionary(*dictionary)) (void)message->validate();
  return 0;
}
