/*
 * Encodes and decodes the call envelope. MrpRequestPacket writes its ten fields through packFields
 * and reads them back in the same tag order, assigning members only after every read has
 * succeeded. MrpPacket wraps those fields in a four-byte length prefix, which pack back-patches
 * once the size is known. On writing, it fills field 7 from its attribute map; after a successful
 * read, it rebuilds that map from sBuffer. description renders all of it as indented text.
 */
#include "src/mrpkit/mrp_packet.h"

#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/date.h"
#include "src/mrpkit/mrp_object_v2.h"
#include "src/mrpkit/mrp_stream.h"

NS_DEFINE_CODABLE_CLASS(MrpRequestPacket, MrpObject)
NS_DEFINE_CODABLE_CLASS(MrpPacket, MrpRequestPacket)

namespace {

// A map descriptor with NSString as both value and key, built once on first use and shared by the
// reads of context and status.
const std::shared_ptr<const MrpPair>& stringToString() {
  static const auto pair =
      MrpPair::pairWithValue(MrpDescriptor::ofClass("NSString"), MrpDescriptor::ofClass("NSString"));
  return pair;
}

}  // namespace

MrpRequestPacket::MrpRequestPacket() : iRequestId_(currentRequestId()) {}

int32_t MrpRequestPacket::currentRequestId() {
  const double seconds = ns::Date::now().timeIntervalSinceReferenceDate();
  // A time that is not finite, or too large for int64_t, returns 0 because the conversion below
  // would otherwise be undefined.
  if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18) return 0;
  // Truncated toward zero, then cut to the low 32 bits.
  return static_cast<int32_t>(static_cast<int64_t>(seconds));
}

bool MrpRequestPacket::pack(MrpOutputStream& stream) const { return packFields(stream, sBuffer_); }

// The results of the writes are not checked one by one, because a failure sticks to the stream and
// the final failed() check covers every field. The tag order 1 to 10 must match the reads in
// unpack.
bool MrpRequestPacket::packFields(MrpOutputStream& stream, const ns::Data& buffer) const {
  stream.writeNumber(ns::Value(iVersion_), 1, true);
  stream.writeNumber(ns::Value(cPacketType_), 2, true);
  stream.writeNumber(ns::Value(iMessageType_), 3, true);
  stream.writeNumber(ns::Value(iRequestId_), 4, true);
  // The names go through the string_view overload, which has no absent case, so they are written
  // even when empty.
  stream.writeString(std::string_view(sServantName_), 5);
  stream.writeString(std::string_view(sFuncName_), 6);
  stream.writeData(buffer, 7);
  stream.writeNumber(ns::Value(iTimeout_), 8, true);
  stream.writeDictionary(ns::Value(context_), 9, true);
  stream.writeDictionary(ns::Value(status_), 10, true);
  return !stream.failed();
}

bool MrpRequestPacket::unpack(MrpInputStream& stream) {
  // Every read happens before any member is touched, so a failure part-way through leaves this
  // packet unchanged.
  const ns::Value version = stream.readNumber(1, true);
  const ns::Value packetType = stream.readNumber(2, true);
  const ns::Value messageType = stream.readNumber(3, true);
  const ns::Value requestId = stream.readNumber(4, true);
  ns::Value servant = stream.readString(5, true);
  ns::Value func = stream.readString(6, true);
  std::optional<std::span<const uint8_t>> buffer = stream.readBytes(7, true);
  const ns::Value timeout = stream.readNumber(8, true);
  ns::Value context = stream.readDictionary(9, true, *stringToString());
  ns::Value status = stream.readDictionary(10, true, *stringToString());
  // A string that is not UTF-8 reads as nil without failing the stream; a required field must
  // not be missing, so that is a failed decode too.
  if (!stream.failed() && (!servant.isString() || !func.isString())) stream.fail("mrp packet: name is not UTF-8");
  if (stream.failed()) return false;

  // Each value is narrowed with static_cast to its member's width, keeping the low bits.
  iVersion_ = static_cast<int16_t>(version.int64Value());
  cPacketType_ = static_cast<int16_t>(packetType.int64Value());
  iMessageType_ = static_cast<int32_t>(messageType.int64Value());
  iRequestId_ = static_cast<int32_t>(requestId.int64Value());
  sServantName_ = std::move(*servant.asString());
  sFuncName_ = std::move(*func.asString());
  // The bytes are copied out of the span into the packet's own buffer.
  sBuffer_.assign(buffer->begin(), buffer->end());
  iTimeout_ = static_cast<int32_t>(timeout.int64Value());
  context_ = *context.asDictionary();
  status_ = *status.asDictionary();
  return true;
}

MrpPacket::MrpPacket() : attributes_(std::make_shared<MrpAttribute>()) {}

std::shared_ptr<MrpPacket> MrpPacket::packet() { return std::make_shared<MrpPacket>(); }

MrpPacket& MrpPacket::withServant(std::string servant, std::string func) {
  setIVersion(2);
  setSServantName(std::move(servant));
  setSFuncName(std::move(func));
  return *this;
}

// A null value, or an object that is not an MrpObjectV2, makes the cast yield null, which
// short-circuits to false before anything is stored.
bool MrpPacket::putObjectAttr(const std::string& name, const std::shared_ptr<MrpObject>& value) {
  const auto* structValue = dynamic_cast<const MrpObjectV2*>(value.get());
  return structValue && structValue->setInAttributes(*attributes_, name);
}

bool MrpPacket::putObjectAttr(const std::string& name, const std::string& type, const MrpObject& value) {
  return value.setInAttributes(*attributes_, name, type);
}

// Kinds are tried in the order bytes, string, number, struct. The first three always answer true,
// whatever the setter does.
bool MrpPacket::putDataAttr(const std::string& name, const ns::Value& value) {
  if (const ns::Data* bytes = value.asData()) {
    MrpAttribute::setInAttributes(*bytes, *attributes_, name);
  } else if (const std::string* text = value.asString()) {
    MrpAttribute::setInAttributes(*text, *attributes_, name);
  } else if (value.isNumber()) {
    MrpAttribute::setInAttributes(value, *attributes_, name);
  } else if (auto object = value.objectAs<MrpObject>()) {
    return putObjectAttr(name, object);
  } else {
    return false;
  }
  return true;
}

std::shared_ptr<MrpObject> MrpPacket::getObjectAttr(const std::string& name, const ns::Class& cls) const {
  // Classes outside MrpObject's hierarchy are rejected before any decoding is attempted.
  if (!cls.isSubclassOf(MrpObject::staticClass())) return nullptr;
  return MrpObject::objectWithName(cls, name, "", *attributes_);
}

bool MrpPacket::pack(MrpOutputStream& stream) const {
  // start is kept so the prefix can be patched later. The prefix counts its own four bytes, so if
  // the fields take 96 bytes, the patched value is 100.
  const int32_t start = stream.cursor();
  // The length is known only at the end; a placeholder keeps its place.
  stream.writeInt4(0);
  // On failure the zero placeholder stays, but the stream is failed, so data() yields nothing.
  if (!packFields(stream, attributes_->attributeData())) return false;
  stream.patchInt4(start, stream.cursor() - start);
  return !stream.failed();
}

bool MrpPacket::unpack(MrpInputStream& stream) {
  // Checked before reading, so a stream too short to hold the prefix fails with its own message.
  if (stream.remaining() < 4) {
    stream.fail("mrp parse be wrong in unpack,you need check the mrppacket is invalid!!! (no length prefix)");
    return false;
  }
  stream.setHeadType(TBE_TYPE_INT4);
  const uint32_t prefix = static_cast<uint32_t>(stream.readInt4());
  if (stream.failed()) return false;
  // The prefix must equal the size of the whole stream, not what remains, so the envelope has to
  // be the entire data; 100 bytes of data need a prefix of 100. The cast to uint32_t turns a
  // negative prefix into a large value, which also fails the comparison.
  if (prefix != static_cast<uint32_t>(stream.streamSize())) {
    stream.fail("mrp parse be wrong in unpack,you need check the mrppacket is invalid!!! (length prefix " +
                std::to_string(prefix) + " for " + std::to_string(stream.streamSize()) + " bytes)");
    return false;
  }
  // The fields are read into a copy first, so a failure leaves this packet as it was.
  MrpRequestPacket fields;
  if (!fields.unpack(stream)) return false;
  // Assigning through the base reference replaces only the ten request fields; attributes_ is then
  // rebuilt from the newly read buffer.
  static_cast<MrpRequestPacket&>(*this) = std::move(fields);
  attributes_ = MrpAttribute::fromAttributeData(sBuffer());
  return true;
}

namespace {

// String keys and values appear raw, without quotes, and other kinds appear through description();
// entries are joined with a comma and a space.
std::string describeMap(const ns::Dictionary& map) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : map) {
    out += first ? "" : ", ";
    first = false;
    out += (key.isString() ? *key.asString() : key.description()) + ": " +
           (value.isString() ? *value.asString() : value.description());
  }
  return out + "}";
}

}  // namespace

std::string MrpPacket::description() const {
  std::string out = "MrpPacket {\n";
  out += "\tiVersion: " + std::to_string(iVersion()) + "\n";
  out += "\tcPacketType: " + std::to_string(cPacketType()) + "\n";
  out += "\tiMessageType: " + std::to_string(iMessageType()) + "\n";
  out += "\tiRequestId: " + std::to_string(iRequestId()) + "\n";
  out += "\tsServantName: " + sServantName() + "\n";
  out += "\tsFuncName: " + sFuncName() + "\n";
  out += "\tsBuffer: " + std::to_string(sBuffer().size()) + " bytes\n";
  out += "\tiTimeout: " + std::to_string(iTimeout()) + "\n";
  out += "\tcontext: " + describeMap(context()) + "\n";
  out += "\tstatus: " + describeMap(status()) + "\n";
  out += "\tattributes: {\n";
  // Each attribute maps a name to a dictionary of type names and their bytes. A name whose entry
  // is not a dictionary prints with nothing after the colon, and bytes that are not data count as
  // 0.
  for (const auto& [name, inner] : attributes_->tbe_uniAttributes()) {
    out += "\t\t" + (name.isString() ? *name.asString() : name.description()) + ":";
    if (const ns::Dictionary* types = inner.asDictionary()) {
      for (const auto& [type, bytes] : *types) {
        out += " " + (type.isString() ? *type.asString() : type.description()) + " (" +
               std::to_string(bytes.isData() ? bytes.asData()->size() : 0) + " bytes)";
      }
    }
    out += "\n";
  }
  return out + "\t}\n}\n";
}
