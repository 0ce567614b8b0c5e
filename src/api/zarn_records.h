// The records nested in the requests and replies of the "ZARN" module: caller identity, id
// window, secret and comment.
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

// Caller identity, first field of most ZARN requests.
class ZARNUserId : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNUserId)
  MRP_PROPERTY(std::optional<std::string>, sUA, "")
  MRP_PROPERTY(std::optional<ns::Data>, vGuid)
  MRP_PROPERTY(int64_t, lUId, 0)
  MRP_PROPERTY(std::optional<std::string>, sToken, "")
  MRP_TBE_TYPE("ZARN.UserId")
  MRP_DECLARATIONS(ZARNUserId,
                   MRP_FIELD(sUA, "tbev2_p_0_o_sUA"),
                   MRP_FIELD(vGuid, "tbev2_p_1_o_vGuid"),
                   MRP_FIELD(lUId, "tbev2_p_2_o_lUId"),
                   MRP_FIELD(sToken, "tbev2_p_3_o_sToken"))
};

// Id window of a paged list request.
class ZARNIdRange : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNIdRange)
  MRP_PROPERTY(int64_t, lBeginId, 0)
  MRP_PROPERTY(int64_t, lEndId, 0)
  MRP_TBE_TYPE("ZARN.IdRange")
  MRP_DECLARATIONS(ZARNIdRange,
                   MRP_FIELD(lBeginId, "tbev2_p_0_o_lBeginId"),
                   MRP_FIELD(lEndId, "tbev2_p_1_o_lEndId"))
};

// One secret, element of replies.
class ZARNSecretInfo : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNSecretInfo)
  MRP_PROPERTY(int64_t, lSId, 0)
  MRP_PROPERTY(int64_t, lUId, 0)
  MRP_PROPERTY(int32_t, iColorId, 0)
  MRP_PROPERTY(std::optional<std::string>, sBitUrl, "")
  MRP_PROPERTY(std::optional<std::string>, sContent, "")
  MRP_PROPERTY(int32_t, iType, 0)
  MRP_PROPERTY(std::optional<std::string>, sLocal, "")
  MRP_PROPERTY(int32_t, iFavorNum, 0)
  MRP_PROPERTY(int32_t, iCmtNum, 0)
  MRP_PROPERTY(int8_t, isFavor, 0)
  MRP_PROPERTY(int8_t, isRead, 1)
  MRP_PROPERTY(int32_t, isRemove, 0)
  MRP_PROPERTY(int32_t, iNotRead, 0)
  MRP_PROPERTY(int32_t, iNtfyType, 0)
  MRP_PROPERTY(int32_t, iReportNum, 0)
  MRP_TBE_TYPE("ZARN.SecretInfo")
  MRP_DECLARATIONS(ZARNSecretInfo,
                   MRP_FIELD(lSId, "tbev2_p_0_o_lSId"),
                   MRP_FIELD(lUId, "tbev2_p_1_o_lUId"),
                   MRP_FIELD(iColorId, "tbev2_p_2_o_iColorId"),
                   MRP_FIELD(sBitUrl, "tbev2_p_3_o_sBitUrl"),
                   MRP_FIELD(sContent, "tbev2_p_4_o_sContent"),
                   MRP_FIELD(iType, "tbev2_p_5_o_iType"),
                   MRP_FIELD(sLocal, "tbev2_p_6_o_sLocal"),
                   MRP_FIELD(iFavorNum, "tbev2_p_7_o_iFavorNum"),
                   MRP_FIELD(iCmtNum, "tbev2_p_8_o_iCmtNum"),
                   MRP_FIELD(isFavor, "tbev2_p_9_o_isFavor"),
                   MRP_FIELD(isRead, "tbev2_p_10_o_isRead"),
                   MRP_FIELD(isRemove, "tbev2_p_11_o_isRemove"),
                   MRP_FIELD(iNotRead, "tbev2_p_12_o_iNotRead"),
                   MRP_FIELD(iNtfyType, "tbev2_p_13_o_iNtfyType"),
                   MRP_FIELD(iReportNum, "tbev2_p_14_o_iReportNum"))
};

// One comment, element of replies.
class ZARNContentInfo : public TbeObjectV2 {
  NS_DECLARE_CLASS(ZARNContentInfo)
  MRP_PROPERTY(int64_t, lCId, 0)
  MRP_PROPERTY(int64_t, lSId, 0)
  MRP_PROPERTY(int64_t, lUId, 0)
  MRP_PROPERTY(int8_t, isFirst, 0)
  MRP_PROPERTY(std::optional<std::string>, Time, "")
  MRP_PROPERTY(std::optional<std::string>, sContent, "")
  MRP_PROPERTY(int32_t, iFavorNum, 0)
  MRP_PROPERTY(int8_t, isFavor, 0)
  MRP_PROPERTY(int32_t, iPortrait, 0)
  MRP_PROPERTY(int8_t, bIsMe, 0)
  MRP_PROPERTY(int32_t, iFloor, 0)
  MRP_PROPERTY(int32_t, isRemove, 0)
  MRP_TBE_TYPE("ZARN.ContentInfo")
  MRP_DECLARATIONS(ZARNContentInfo,
                   MRP_FIELD(lCId, "tbev2_p_0_o_lCId"),
                   MRP_FIELD(lSId, "tbev2_p_1_o_lSId"),
                   MRP_FIELD(lUId, "tbev2_p_2_o_lUId"),
                   MRP_FIELD(isFirst, "tbev2_p_3_o_isFirst"),
                   MRP_FIELD(Time, "tbev2_p_4_o_Time"),
                   MRP_FIELD(sContent, "tbev2_p_5_o_sContent"),
                   MRP_FIELD(iFavorNum, "tbev2_p_6_o_iFavorNum"),
                   MRP_FIELD(isFavor, "tbev2_p_7_o_isFavor"),
                   MRP_FIELD(iPortrait, "tbev2_p_8_o_iPortrait"),
                   MRP_FIELD(bIsMe, "tbev2_p_9_o_bIsMe"),
                   MRP_FIELD(iFloor, "tbev2_p_10_o_iFloor"),
                   MRP_FIELD(isRemove, "tbev2_p_11_o_isRemove"))
};
