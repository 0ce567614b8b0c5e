// Requests and replies of the "ZARN" calls that read: feeds, comments, notifications, guide items.
//
// Every struct is a schema-driven TbeObjectV2: all fields optional and tagged from 0, getters
// tbe_<field>() and setters setTbe_<field>(v). Integers and flags start at 0 (isRead of a secret
// at 1) and are always written; texts start as "" and are written unless cleared; bytes, nested
// structs and lists start absent and are left out while absent. A field missing from decoded
// bytes keeps its initial value. Instances are used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/data.h"
#include "src/mrpkit/mrp_object_v2.h"
#include "src/api/zarn_records.h"

// Request of "getSecretList".
class ZARNSecretListReq : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNSecretListReq)
  MRP_PROPERTY(std::shared_ptr<ZARNUserId>, tUserId)
  MRP_PROPERTY(std::shared_ptr<ZARNIdRange>, tRange)
  MRP_PROPERTY(int32_t, iCount, 0)
  MRP_PROPERTY(int32_t, iType, 0)
  MRP_PROPERTY(std::optional<std::string>, sCoord, "")
  MRP_TBE_TYPE("ZARN.SecretListReq")
  MRP_DECLARATIONS(ZARNSecretListReq,
                   MRP_FIELD(tUserId, "tbev2_p_0_o_tUserId"),
                   MRP_FIELD(tRange, "tbev2_p_1_o_tRange"),
                   MRP_FIELD(iCount, "tbev2_p_2_o_iCount"),
                   MRP_FIELD(iType, "tbev2_p_3_o_iType"),
                   MRP_FIELD(sCoord, "tbev2_p_4_o_sCoord"))
};

// Reply of "getSecretList".
class ZARNSecretListRsp : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNSecretListRsp)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_PROPERTY(int64_t, lNextBeginId, 0)
  MRP_PROPERTY(int32_t, iLockCount, 0)
  MRP_PROPERTY(std::optional<std::vector<std::shared_ptr<ZARNSecretInfo>>>, vSecrets)
  MRP_TBE_TYPE("ZARN.SecretListRsp")
  MRP_DECLARATIONS(ZARNSecretListRsp,
                   MRP_FIELD(iStatus, "tbev2_p_0_o_iStatus"),
                   MRP_FIELD(lNextBeginId, "tbev2_p_1_o_lNextBeginId"),
                   MRP_FIELD(iLockCount, "tbev2_p_2_o_iLockCount"),
                   MRP_FIELD(vSecrets, "tbev2_p_3_o_vSecrets__x_VOZARNSecretInfo"))
};

// Request of "getSecretContent".
class ZARNContentListReq : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNContentListReq)
  MRP_PROPERTY(std::shared_ptr<ZARNUserId>, tUserId)
  MRP_PROPERTY(int64_t, lFirstId, 0)
  MRP_PROPERTY(int64_t, lSId, 0)
  MRP_TBE_TYPE("ZARN.ContentListReq")
  MRP_DECLARATIONS(ZARNContentListReq,
                   MRP_FIELD(tUserId, "tbev2_p_0_o_tUserId"),
                   MRP_FIELD(lFirstId, "tbev2_p_1_o_lFirstId"),
                   MRP_FIELD(lSId, "tbev2_p_2_o_lSId"))
};

// Reply of "getSecretContent".
class ZARNContentListRsp : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNContentListRsp)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_PROPERTY(int32_t, iFavorNum, 0)
  MRP_PROPERTY(int32_t, iCmtNum, 0)
  MRP_PROPERTY(std::optional<std::vector<std::shared_ptr<ZARNContentInfo>>>, vContents)
  MRP_PROPERTY(std::shared_ptr<ZARNSecretInfo>, tSecret)
  MRP_TBE_TYPE("ZARN.ContentListRsp")
  MRP_DECLARATIONS(ZARNContentListRsp,
                   MRP_FIELD(iStatus, "tbev2_p_0_o_iStatus"),
                   MRP_FIELD(iFavorNum, "tbev2_p_1_o_iFavorNum"),
                   MRP_FIELD(iCmtNum, "tbev2_p_2_o_iCmtNum"),
                   MRP_FIELD(vContents, "tbev2_p_3_o_vContents__x_VOZARNContentInfo"),
                   MRP_FIELD(tSecret, "tbev2_p_4_o_tSecret"))
};

// Request of "getPushMsg".
class ZARNPushMsgReq : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNPushMsgReq)
  MRP_PROPERTY(std::shared_ptr<ZARNUserId>, tUserId)
  MRP_PROPERTY(std::shared_ptr<ZARNIdRange>, tRange)
  MRP_PROPERTY(int32_t, iCount, 0)
  MRP_PROPERTY(std::optional<std::string>, sCoord, "")
  MRP_TBE_TYPE("ZARN.PushMsgReq")
  MRP_DECLARATIONS(ZARNPushMsgReq,
                   MRP_FIELD(tUserId, "tbev2_p_0_o_tUserId"),
                   MRP_FIELD(tRange, "tbev2_p_1_o_tRange"),
                   MRP_FIELD(iCount, "tbev2_p_2_o_iCount"),
                   MRP_FIELD(sCoord, "tbev2_p_3_o_sCoord"))
};

// Reply of "getPushMsg".
class ZARNPushMsgRsp : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNPushMsgRsp)
  MRP_PROPERTY(int64_t, lNextBeginId, 0)
  MRP_PROPERTY(std::optional<std::vector<std::shared_ptr<ZARNSecretInfo>>>, vSecrets)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_TBE_TYPE("ZARN.PushMsgRsp")
  MRP_DECLARATIONS(ZARNPushMsgRsp,
                   MRP_FIELD(lNextBeginId, "tbev2_p_0_o_lNextBeginId"),
                   MRP_FIELD(vSecrets, "tbev2_p_1_o_vSecrets__x_VOZARNSecretInfo"),
                   MRP_FIELD(iStatus, "tbev2_p_2_o_iStatus"))
};

// Request of "getMsgNum".
class ZARNGetMsgNumReq : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNGetMsgNumReq)
  MRP_PROPERTY(std::shared_ptr<ZARNUserId>, tUserId)
  MRP_TBE_TYPE("ZARN.GetMsgNumReq")
  MRP_DECLARATIONS(ZARNGetMsgNumReq,
                   MRP_FIELD(tUserId, "tbev2_p_0_o_tUserId"))
};

// Reply of "getMsgNum".
class ZARNGetMsgNumRsp : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNGetMsgNumRsp)
  MRP_PROPERTY(int32_t, iCount, 0)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_TBE_TYPE("ZARN.GetMsgNumRsp")
  MRP_DECLARATIONS(ZARNGetMsgNumRsp,
                   MRP_FIELD(iCount, "tbev2_p_0_o_iCount"),
                   MRP_FIELD(iStatus, "tbev2_p_1_o_iStatus"))
};

// Request of "getSystemList".
class ZARNSystemListReq : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNSystemListReq)
  MRP_PROPERTY(std::shared_ptr<ZARNUserId>, tUserId)
  MRP_TBE_TYPE("ZARN.SystemListReq")
  MRP_DECLARATIONS(ZARNSystemListReq,
                   MRP_FIELD(tUserId, "tbev2_p_0_o_tUserId"))
};

// Reply of "getSystemList".
class ZARNSystemListRsp : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNSystemListRsp)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_PROPERTY(std::optional<std::vector<std::shared_ptr<ZARNSecretInfo>>>, vSystems)
  MRP_TBE_TYPE("ZARN.SystemListRsp")
  MRP_DECLARATIONS(ZARNSystemListRsp,
                   MRP_FIELD(iStatus, "tbev2_p_0_o_iStatus"),
                   MRP_FIELD(vSystems, "tbev2_p_1_o_vSystems__x_VOZARNSecretInfo"))
};

// One secret by id; no call sends it.
class ZARNSglSecretReq : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNSglSecretReq)
  MRP_PROPERTY(int64_t, lSId, 0)
  MRP_TBE_TYPE("ZARN.SglSecretReq")
  MRP_DECLARATIONS(ZARNSglSecretReq,
                   MRP_FIELD(lSId, "tbev2_p_0_o_lSId"))
};

// One secret with its comments; no call reads it.
class ZARNSglSecretRsp : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNSglSecretRsp)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_PROPERTY(std::shared_ptr<ZARNSecretInfo>, tSecret)
  MRP_PROPERTY(std::optional<std::vector<std::shared_ptr<ZARNContentInfo>>>, vContents)
  MRP_TBE_TYPE("ZARN.SglSecretRsp")
  MRP_DECLARATIONS(ZARNSglSecretRsp,
                   MRP_FIELD(iStatus, "tbev2_p_0_o_iStatus"),
                   MRP_FIELD(tSecret, "tbev2_p_1_o_tSecret"),
                   MRP_FIELD(vContents, "tbev2_p_2_o_vContents__x_VOZARNContentInfo"))
};
