// Requests and replies of the "ZARN" calls that change something: posts, comments, likes,
// reports, removals, trails, shares, feedback and push binding.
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

// Request of "postSecret".
class ZARNPostSecretReq : public TbeObjectV2 {
  // tUserId starts null and is left out until set; the five texts go out as empty strings unless
  // set, or are dropped if cleared to std::nullopt, and iColorId is always sent, 0 by default.
  NS_DECLARE_CLASS(ZARNPostSecretReq)
  MRP_PROPERTY(std::shared_ptr<ZARNUserId>, tUserId)
  MRP_PROPERTY(std::optional<std::string>, sBitUrl, "")
  MRP_PROPERTY(int32_t, iColorId, 0)
  MRP_PROPERTY(std::optional<std::string>, sContent, "")
  MRP_PROPERTY(std::optional<std::string>, sLocal, "")
  MRP_PROPERTY(std::optional<std::string>, sCoord, "")
  MRP_TBE_TYPE("ZARN.PostSecretReq")
  MRP_DECLARATIONS(ZARNPostSecretReq,
                   MRP_FIELD(tUserId, "tbev2_p_0_o_tUserId"),
                   MRP_FIELD(sBitUrl, "tbev2_p_1_o_sBitUrl"),
                   MRP_FIELD(iColorId, "tbev2_p_2_o_iColorId"),
                   MRP_FIELD(sContent, "tbev2_p_3_o_sContent"),
                   MRP_FIELD(sLocal, "tbev2_p_4_o_sLocal"),
                   MRP_FIELD(sCoord, "tbev2_p_5_o_sCoord"))
};

// Reply of "postSecret".
class ZARNPostSecretRsp : public TbeObjectV2 {
  // Decoding a reply that lacks tag 1 leaves lSId at 0, so a 0 cannot tell a missing id from a
  // sent zero; iStatus behaves the same way at tag 0.
  NS_DECLARE_CLASS(ZARNPostSecretRsp)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_PROPERTY(int64_t, lSId, 0)
  MRP_TBE_TYPE("ZARN.PostSecretRsp")
  MRP_DECLARATIONS(ZARNPostSecretRsp,
                   MRP_FIELD(iStatus, "tbev2_p_0_o_iStatus"),
                   MRP_FIELD(lSId, "tbev2_p_1_o_lSId"))
};

// Request of "postContent".
class ZARNPostContentReq : public TbeObjectV2 {
  // lSId and lFirstId are plain integers, so a request built without setting them sends 0 for both
  // instead of leaving them out.
  NS_DECLARE_CLASS(ZARNPostContentReq)
  MRP_PROPERTY(std::shared_ptr<ZARNUserId>, tUserId)
  MRP_PROPERTY(int64_t, lSId, 0)
  MRP_PROPERTY(int64_t, lFirstId, 0)
  MRP_PROPERTY(std::optional<std::string>, sContent, "")
  MRP_TBE_TYPE("ZARN.PostContentReq")
  MRP_DECLARATIONS(ZARNPostContentReq,
                   MRP_FIELD(tUserId, "tbev2_p_0_o_tUserId"),
                   MRP_FIELD(lSId, "tbev2_p_1_o_lSId"),
                   MRP_FIELD(lFirstId, "tbev2_p_2_o_lFirstId"),
                   MRP_FIELD(sContent, "tbev2_p_3_o_sContent"))
};

// Reply of "postContent".
class ZARNPostContentRsp : public TbeObjectV2 {
  // tContent stays null when the reply carries no tag 1, so code reading tbe_tContent() must check
  // for null before use.
  NS_DECLARE_CLASS(ZARNPostContentRsp)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_PROPERTY(std::shared_ptr<ZARNContentInfo>, tContent)
  MRP_TBE_TYPE("ZARN.PostContentRsp")
  MRP_DECLARATIONS(ZARNPostContentRsp,
                   MRP_FIELD(iStatus, "tbev2_p_0_o_iStatus"),
                   MRP_FIELD(tContent, "tbev2_p_1_o_tContent"))
};

// Request of "postFavor".
class ZARNPostFavorReq : public TbeObjectV2 {
  // All five integer fields are always written; for example, a request where only iOp was set
  // still sends lId, lSId, iType and lFavoredId as 0.
  NS_DECLARE_CLASS(ZARNPostFavorReq)
  MRP_PROPERTY(std::shared_ptr<ZARNUserId>, tUserId)
  MRP_PROPERTY(int64_t, lId, 0)
  MRP_PROPERTY(int64_t, lSId, 0)
  MRP_PROPERTY(int32_t, iType, 0)
  MRP_PROPERTY(int32_t, iOp, 0)
  MRP_PROPERTY(int64_t, lFavoredId, 0)
  MRP_TBE_TYPE("ZARN.PostFavorReq")
  MRP_DECLARATIONS(ZARNPostFavorReq,
                   MRP_FIELD(tUserId, "tbev2_p_0_o_tUserId"),
                   MRP_FIELD(lId, "tbev2_p_1_o_lId"),
                   MRP_FIELD(lSId, "tbev2_p_2_o_lSId"),
                   MRP_FIELD(iType, "tbev2_p_3_o_iType"),
                   MRP_FIELD(iOp, "tbev2_p_4_o_iOp"),
                   MRP_FIELD(lFavoredId, "tbev2_p_5_o_lFavoredId"))
};

// Reply of "postFavor".
class ZARNPostFavorRsp : public TbeObjectV2 {
  // iStatus is the only field, so a reply with no bytes for it decodes to iStatus 0.
  NS_DECLARE_CLASS(ZARNPostFavorRsp)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_TBE_TYPE("ZARN.PostFavorRsp")
  MRP_DECLARATIONS(ZARNPostFavorRsp,
                   MRP_FIELD(iStatus, "tbev2_p_0_o_iStatus"))
};

// Request of "postReport".
class ZARNPostReportReq : public TbeObjectV2 {
  // Each tag is the number after p_ in the field string: tUserId 0, lSId 1, iType 2, lReportedId
  // 3. Editing those strings changes the encoded tags, whatever order the properties are declared
  // in.
  NS_DECLARE_CLASS(ZARNPostReportReq)
  MRP_PROPERTY(std::shared_ptr<ZARNUserId>, tUserId)
  MRP_PROPERTY(int64_t, lSId, 0)
  MRP_PROPERTY(int32_t, iType, 0)
  MRP_PROPERTY(int64_t, lReportedId, 0)
  MRP_TBE_TYPE("ZARN.PostReportReq")
  MRP_DECLARATIONS(ZARNPostReportReq,
                   MRP_FIELD(tUserId, "tbev2_p_0_o_tUserId"),
                   MRP_FIELD(lSId, "tbev2_p_1_o_lSId"),
                   MRP_FIELD(iType, "tbev2_p_2_o_iType"),
                   MRP_FIELD(lReportedId, "tbev2_p_3_o_lReportedId"))
};

// Reply of "postReport".
class ZARNPostReportRsp : public TbeObjectV2 {
  // Same one-field shape as the other status replies; it differs from them only in its
  // MRP_TBE_TYPE name.
  NS_DECLARE_CLASS(ZARNPostReportRsp)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_TBE_TYPE("ZARN.PostReportRsp")
  MRP_DECLARATIONS(ZARNPostReportRsp,
                   MRP_FIELD(iStatus, "tbev2_p_0_o_iStatus"))
};

// Request of "removeSecret".
class ZARNRemoveSecretReq : public TbeObjectV2 {
  // lUId here is its own tag 1, separate from the lUId inside tUserId; setting one never fills the
  // other, and an unset lUId is sent as 0.
  NS_DECLARE_CLASS(ZARNRemoveSecretReq)
  MRP_PROPERTY(std::shared_ptr<ZARNUserId>, tUserId)
  MRP_PROPERTY(int64_t, lUId, 0)
  MRP_PROPERTY(int64_t, lSId, 0)
  MRP_TBE_TYPE("ZARN.RemoveSecretReq")
  MRP_DECLARATIONS(ZARNRemoveSecretReq,
                   MRP_FIELD(tUserId, "tbev2_p_0_o_tUserId"),
                   MRP_FIELD(lUId, "tbev2_p_1_o_lUId"),
                   MRP_FIELD(lSId, "tbev2_p_2_o_lSId"))
};

// Reply of "removeSecret".
class ZARNRemoveSecretRsp : public TbeObjectV2 {
  // A decoded reply without tag 0 keeps iStatus at 0.
  NS_DECLARE_CLASS(ZARNRemoveSecretRsp)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_TBE_TYPE("ZARN.RemoveSecretRsp")
  MRP_DECLARATIONS(ZARNRemoveSecretRsp,
                   MRP_FIELD(iStatus, "tbev2_p_0_o_iStatus"))
};

// Request of "cleanTrail".
class ZARNCleanTrailReq : public TbeObjectV2 {
  // lSId and lCId are both always sent; with only one of them set, the other goes out as 0.
  NS_DECLARE_CLASS(ZARNCleanTrailReq)
  MRP_PROPERTY(std::shared_ptr<ZARNUserId>, tUserId)
  MRP_PROPERTY(int64_t, lSId, 0)
  MRP_PROPERTY(int64_t, lCId, 0)
  MRP_TBE_TYPE("ZARN.CleanTrailReq")
  MRP_DECLARATIONS(ZARNCleanTrailReq,
                   MRP_FIELD(tUserId, "tbev2_p_0_o_tUserId"),
                   MRP_FIELD(lSId, "tbev2_p_1_o_lSId"),
                   MRP_FIELD(lCId, "tbev2_p_2_o_lCId"))
};

// Reply of "cleanTrail".
class ZARNCleanTrailRsp : public TbeObjectV2 {
  // iStatus only, 0 when absent from the decoded bytes.
  NS_DECLARE_CLASS(ZARNCleanTrailRsp)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_TBE_TYPE("ZARN.CleanTrailRsp")
  MRP_DECLARATIONS(ZARNCleanTrailRsp,
                   MRP_FIELD(iStatus, "tbev2_p_0_o_iStatus"))
};

// Request of "setUserSecretShare".
class ZARNShareSecretReq : public TbeObjectV2 {
  // Unlike the other requests here, this one carries no tUserId; lSId at tag 0 is its only field
  // and is always written.
  NS_DECLARE_CLASS(ZARNShareSecretReq)
  MRP_PROPERTY(int64_t, lSId, 0)
  MRP_TBE_TYPE("ZARN.ShareSecretReq")
  MRP_DECLARATIONS(ZARNShareSecretReq,
                   MRP_FIELD(lSId, "tbev2_p_0_o_lSId"))
};

// Reply of "setUserSecretShare".
class ZARNShareSecretRsp : public TbeObjectV2 {
  // iStatus only, 0 when absent from the decoded bytes.
  NS_DECLARE_CLASS(ZARNShareSecretRsp)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_TBE_TYPE("ZARN.ShareSecretRsp")
  MRP_DECLARATIONS(ZARNShareSecretRsp,
                   MRP_FIELD(iStatus, "tbev2_p_0_o_iStatus"))
};

// Request of "feedBack".
class ZARNFeedBackReq : public TbeObjectV2 {
  // Four texts follow the nested identity; any left untouched is sent as an empty string, while
  // setting one to std::nullopt leaves its tag out.
  NS_DECLARE_CLASS(ZARNFeedBackReq)
  MRP_PROPERTY(std::shared_ptr<ZARNUserId>, tUserId)
  MRP_PROPERTY(std::optional<std::string>, sContent, "")
  MRP_PROPERTY(std::optional<std::string>, sPlatform, "")
  MRP_PROPERTY(std::optional<std::string>, sSystem, "")
  MRP_PROPERTY(std::optional<std::string>, sVersion, "")
  MRP_TBE_TYPE("ZARN.FeedBackReq")
  MRP_DECLARATIONS(ZARNFeedBackReq,
                   MRP_FIELD(tUserId, "tbev2_p_0_o_tUserId"),
                   MRP_FIELD(sContent, "tbev2_p_1_o_sContent"),
                   MRP_FIELD(sPlatform, "tbev2_p_2_o_sPlatform"),
                   MRP_FIELD(sSystem, "tbev2_p_3_o_sSystem"),
                   MRP_FIELD(sVersion, "tbev2_p_4_o_sVersion"))
};

// Reply of "feedBack".
class ZARNFeedBackRsp : public TbeObjectV2 {
  // iStatus only, 0 when absent from the decoded bytes.
  NS_DECLARE_CLASS(ZARNFeedBackRsp)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_TBE_TYPE("ZARN.FeedBackRsp")
  MRP_DECLARATIONS(ZARNFeedBackRsp,
                   MRP_FIELD(iStatus, "tbev2_p_0_o_iStatus"))
};

// Request of "bindMsg" (the reply is not decoded).
class ZARNBindMsgReq : public TbeObjectV2 {
  // channelid keeps its lowercase spelling in both the property and the field string, so its
  // getter is tbe_channelid() and its setter setTbe_channelid(v).
  NS_DECLARE_CLASS(ZARNBindMsgReq)
  MRP_PROPERTY(std::shared_ptr<ZARNUserId>, tUserId)
  MRP_PROPERTY(std::optional<std::string>, sId, "")
  MRP_PROPERTY(int32_t, iType, 0)
  MRP_PROPERTY(std::optional<std::string>, channelid, "")
  MRP_TBE_TYPE("ZARN.BindMsgReq")
  MRP_DECLARATIONS(ZARNBindMsgReq,
                   MRP_FIELD(tUserId, "tbev2_p_0_o_tUserId"),
                   MRP_FIELD(sId, "tbev2_p_1_o_sId"),
                   MRP_FIELD(iType, "tbev2_p_2_o_iType"),
                   MRP_FIELD(channelid, "tbev2_p_3_o_channelid"))
};

// An @ notice to users; no call sends it.
class ZARNAtMsgReq : public TbeObjectV2 {
  // vUserIds and vPhones are absent until set; a set but empty vector is present and is written,
  // while an absent one is left out.
  NS_DECLARE_CLASS(ZARNAtMsgReq)
  MRP_PROPERTY(std::shared_ptr<ZARNUserId>, tUserId)
  MRP_PROPERTY(int64_t, lSId, 0)
  MRP_PROPERTY(std::optional<std::vector<int64_t>>, vUserIds)
  MRP_PROPERTY(std::optional<std::vector<std::string>>, vPhones)
  MRP_TBE_TYPE("ZARN.AtMsgReq")
  MRP_DECLARATIONS(ZARNAtMsgReq,
                   MRP_FIELD(tUserId, "tbev2_p_0_o_tUserId"),
                   MRP_FIELD(lSId, "tbev2_p_1_o_lSId"),
                   MRP_FIELD(vUserIds, "tbev2_p_2_o_vUserIds__x_VONSNumber"),
                   MRP_FIELD(vPhones, "tbev2_p_3_o_vPhones__x_VONSString"))
};
