// Keyed unarchiver over archives from other applications, with a codable class whose fields use
// every typed decode and a delegate that substitutes the nearest known ancestor.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/keyed_archiver.h"

namespace {

// Codable record whose encoder and decoder use the same key for each field, so one archive shape
// exercises every typed decode call, from objects and numbers to sizes, insets and raw bytes.
class FuzzRecord : public ns::Object {
  NS_DECLARE_CLASS(FuzzRecord)
 public:
  void encodeWithCoder(ns::KeyedArchiver& coder) const override {
    coder.encodeObject(text, "text");
    coder.encodeInt32(small, "small");
    coder.encodeInt64(big, "big");
    coder.encodeBool(flag, "flag");
    coder.encodeDouble(real, "real");
    coder.encodeFloat(ratio, "ratio");
    coder.encodeCGSize(size, "size");
    coder.encodeUIEdgeInsets(insets, "insets");
    // The bytes are written only when present, so archives made from this record may lack a "raw"
    // key entirely.
    if (raw) coder.encodeBytes(*raw, "raw");
    coder.encodeObject(child, "child");
  }
  bool initWithCoder(ns::KeyedUnarchiver& coder) override {
    text = coder.decodeObjectForKey("text");
    small = coder.decodeInt32ForKey("small");
    big = coder.decodeInt64ForKey("big");
    flag = coder.decodeBoolForKey("flag");
    real = coder.decodeDoubleForKey("real");
    ratio = coder.decodeFloatForKey("ratio");
    size = coder.decodeCGSizeForKey("size");
    insets = coder.decodeUIEdgeInsetsForKey("insets");
    raw = coder.decodeBytesForKey("raw");
    child = coder.decodeObjectForKey("child");
    // Any archive that carries a "decline" key makes the decode refuse, which lets inputs reach
    // the unarchiver's handling of a class that declines to initialize.
    return !coder.containsValueForKey("decline");
  }

  ns::Value text, child;
  int32_t small = 0;
  int64_t big = 0;
  bool flag = false;
  double real = 0;
  float ratio = 0;
  ns::Size size;
  ns::EdgeInsets insets;
  std::optional<ns::Data> raw;
};

NS_DEFINE_CODABLE_CLASS(FuzzRecord, ns::Object)

class Nearest : public ns::KeyedUnarchiverDelegate {
 public:
  // Walks the offered class names in the order given and returns the first one registered here;
  // when none is, nullptr leaves the object undecoded.
  const ns::Class* cannotDecodeObjectOfClassName(ns::KeyedUnarchiver&, const std::string&,
                                                 const std::vector<std::string>& names) override {
    for (const auto& n : names) {
      if (const ns::Class* cls = ns::Class::named(n)) return cls;
    }
    return nullptr;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const ns::Data data(bytes, bytes + size);
  // Static, so one delegate serves every input, while each input gets a fresh unarchiver.
  static auto delegate = std::make_shared<Nearest>();
  ns::KeyedUnarchiver unarchiver(data);
  unarchiver.setDelegate(delegate);
  ns::Value root = unarchiver.decodeObjectForKey("root");
  ns::Value object = unarchiver.decodeObjectForKey("object");
  // A failure is accepted only when it left the root nil and recorded an error; a failure that
  // still produced a root, or said nothing, aborts.
  if (unarchiver.failed() && !(root.isNil() && unarchiver.error())) std::abort();
  // What was read archives again (objects hold only decodable values).
  if (!unarchiver.failed()) {
    // Runs only when decoding succeeded, since a failed unarchiver may hold partial values.
    if (!ns::KeyedArchiver::archivedDataWithRootObject(root)) std::abort();
    if (!ns::KeyedArchiver::archivedDataWithRootObject(object)) std::abort();
  }
  return 0;
}
