// The envelope of every server call: a length-prefixed request-packet record whose buffer holds a
// named-attribute map with the call's request or reply struct.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/value.h"
#include "src/mrpkit/mrp_attribute.h"
#include "src/mrpkit/mrp_object.h"

// MrpRequestPacket: the ten fixed fields of an envelope (version, packet and message type, request
// id, servant and function name, payload buffer, time-out, two string maps), written and read in
// tag order 1 to 10, every one required, with no struct heads around them.
//
// The request id is the whole seconds since 2001-01-01 UTC of ns::Clock at creation, cut to 32
// bits, so two packets made within one second share it. context and status hold strings under
// string keys; other kinds are written as they are but a peer reads them as a failed decode.
// One thread at a time. unpack leaves the packet as it was when the bytes do not decode.
class MrpRequestPacket : public MrpObject {
  NS_DECLARE_CLASS(MrpRequestPacket)
 public:
  MrpRequestPacket();

  int16_t iVersion() const { return iVersion_; }
  void setIVersion(int16_t v) { iVersion_ = v; }
  int16_t cPacketType() const { return cPacketType_; }
  void setCPacketType(int16_t v) { cPacketType_ = v; }
  int32_t iMessageType() const { return iMessageType_; }
  void setIMessageType(int32_t v) { iMessageType_ = v; }
  int32_t iRequestId() const { return iRequestId_; }
  void setIRequestId(int32_t v) { iRequestId_ = v; }
  const std::string& sServantName() const { return sServantName_; }
  void setSServantName(std::string v) { sServantName_ = std::move(v); }
  const std::string& sFuncName() const { return sFuncName_; }
  void setSFuncName(std::string v) { sFuncName_ = std::move(v); }
  const ns::Data& sBuffer() const { return sBuffer_; }
  void setSBuffer(ns::Data v) { sBuffer_ = std::move(v); }
  int32_t iTimeout() const { return iTimeout_; }
  void setITimeout(int32_t v) { iTimeout_ = v; }
  const ns::Dictionary& context() const { return context_; }
  void setContext(ns::Dictionary v) { context_ = std::move(v); }
  const ns::Dictionary& status() const { return status_; }
  void setStatus(ns::Dictionary v) { status_ = std::move(v); }

  bool pack(MrpOutputStream& stream) const override;
  bool unpack(MrpInputStream& stream) override;

  // The request id a packet made now would carry.
  static int32_t currentRequestId();

 protected:
  // Fields 1 to 10 with buffer in place of sBuffer.
  bool packFields(MrpOutputStream& stream, const ns::Data& buffer) const;

 private:
  int16_t iVersion_ = 2;
  int16_t cPacketType_ = 0;
  int32_t iMessageType_ = 0;
  int32_t iRequestId_ = 0;
  std::string sServantName_;
  std::string sFuncName_;
  ns::Data sBuffer_;
  int32_t iTimeout_ = 0;
  ns::Dictionary context_;
  ns::Dictionary status_;
};

// MrpPacket: the envelope as sent and received: a 4-byte big-endian length of the whole envelope,
// then the ten fields, with sBuffer carrying the attribute map ("tReq" holds a request struct,
// "tRsp" a reply struct).
//
// Encoding derives sBuffer from the attributes; decoding checks the length prefix against the
// data, reads the fields and rebuilds the attributes from sBuffer. A prefix that disagrees with
// the data, data shorter than the prefix or data that does not decode leave the packet as it was
// (a fresh packet then stays invalid) and fromData answers false. One thread at a time.
class MrpPacket : public MrpRequestPacket {
  NS_DECLARE_CLASS(MrpPacket)
 public:
  MrpPacket();
  // The request-packet defaults, then version 2, servant and function.
  MrpPacket(std::string servant, std::string func);

  // A new packet with the defaults and an empty attribute map.
  static std::shared_ptr<MrpPacket> packet();
  // A new packet with a fresh request id, version 2, servant and function.
  static std::shared_ptr<MrpPacket> packetWithServant(std::string servant, std::string func);
  // Sets version 2, servant and function on this packet.
  MrpPacket& withServant(std::string servant, std::string func);
  // Both the servant name and the function name are present and not empty.
  bool isValid() const;

  const MrpAttribute& attributes() const { return *attributes_; }

  // Stores a schema-driven struct (an MrpObjectV2) under name with its own type name; any other
  // object, or none, is ignored. False when nothing was stored.
  bool putObjectAttr(const std::string& name, const std::shared_ptr<MrpObject>& value);
  // Stores any struct under name with the caller's type name. False when nothing was stored.
  bool putObjectAttr(const std::string& name, const std::string& type, const MrpObject& value);
  // Stores bytes ("list<char>"), a string ("string"), a number (its type letter) or a
  // schema-driven struct (its type name) by the value's own attribute setter; other kinds are
  // ignored. False when nothing was stored.
  bool putDataAttr(const std::string& name, const ns::Value& value);
  // The attribute of that name decoded as a struct of cls, whatever type name it was stored
  // under; nullptr when cls is no struct class, the name is absent or the bytes do not decode.
  std::shared_ptr<MrpObject> getObjectAttr(const std::string& name, const ns::Class& cls) const;
  template <typename T>
  std::shared_ptr<T> getObjectAttr(const std::string& name) const {
    return std::dynamic_pointer_cast<T>(getObjectAttr(name, T::staticClass()));
  }

  bool pack(MrpOutputStream& stream) const override;
  bool unpack(MrpInputStream& stream) override;

  // The ten fields and the attribute names with their type names, one a line.
  std::string description() const override;

 private:
  std::shared_ptr<MrpAttribute> attributes_;
};
