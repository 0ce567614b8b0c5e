// Struct classes shaped like the server's feed records, shared by the tests, the fuzz targets and
// the benchmark of the codec.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/mrpkit/mrp_object_v2.h"

class SampleUserId : public TbeObjectV2 {
  NS_DECLARE_CLASS(SampleUserId)
  MRP_PROPERTY(std::optional<std::string>, sUA, "")
  MRP_PROPERTY(std::optional<ns::Data>, vGuid)
  MRP_PROPERTY(int64_t, lUId, 0)
  MRP_PROPERTY(std::optional<std::string>, sToken, "")
  MRP_TBE_TYPE("Sample.UserId")
  MRP_DECLARATIONS(SampleUserId,
                   MRP_FIELD(sUA, "tbev2_p_0_o_sUA"),
                   MRP_FIELD(vGuid, "tbev2_p_1_o_vGuid"),
                   MRP_FIELD(lUId, "tbev2_p_2_o_lUId"),
                   MRP_FIELD(sToken, "tbev2_p_3_o_sToken"))
};

class SampleIdRange : public TbeObjectV2 {
  NS_DECLARE_CLASS(SampleIdRange)
  MRP_PROPERTY(int64_t, lBeginId, 0)
  MRP_PROPERTY(int64_t, lEndId, 0)
  MRP_TBE_TYPE("Sample.IdRange")
  MRP_DECLARATIONS(SampleIdRange,
                   MRP_FIELD(lBeginId, "tbev2_p_0_o_lBeginId"),
                   MRP_FIELD(lEndId, "tbev2_p_1_o_lEndId"))
};

class SampleSecret : public TbeObjectV2 {
  NS_DECLARE_CLASS(SampleSecret)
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
  MRP_TBE_TYPE("Sample.Secret")
  MRP_DECLARATIONS(SampleSecret,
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

class SampleSecretPage : public TbeObjectV2 {
  NS_DECLARE_CLASS(SampleSecretPage)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_PROPERTY(int64_t, lNextBeginId, 0)
  MRP_PROPERTY(int32_t, iLockCount, 0)
  MRP_PROPERTY(std::optional<std::vector<std::shared_ptr<SampleSecret>>>, vSecrets)
  MRP_TBE_TYPE("Sample.SecretPage")
  MRP_DECLARATIONS(SampleSecretPage,
                   MRP_FIELD(iStatus, "tbev2_p_0_o_iStatus"),
                   MRP_FIELD(lNextBeginId, "tbev2_p_1_o_lNextBeginId"),
                   MRP_FIELD(iLockCount, "tbev2_p_2_o_iLockCount"),
                   MRP_FIELD(vSecrets, "tbev2_p_3_o_vSecrets__x_VOSampleSecret"))
};

// Every kind of member the schema knows, one required.
class SampleEverything : public TbeObjectV2 {
  NS_DECLARE_CLASS(SampleEverything)
  MRP_PROPERTY(bool, bFlag, false)
  MRP_PROPERTY(int16_t, iShort, 0)
  MRP_PROPERTY(float, fRatio, 0)
  MRP_PROPERTY(double, dScore, 0)
  MRP_PROPERTY(std::optional<ns::Data>, vBlob)
  MRP_PROPERTY(std::shared_ptr<SampleIdRange>, tRange)
  MRP_PROPERTY(std::optional<std::vector<int64_t>>, vIds)
  MRP_PROPERTY(std::optional<std::vector<std::string>>, vNames)
  MRP_PROPERTY(std::optional<ns::Dictionary>, mGroups)
  MRP_PROPERTY(std::optional<std::string>, sName, "")
  MRP_PROPERTY(std::optional<std::vector<std::vector<int64_t>>>, vGrid)
  MRP_TBE_TYPE("Sample.Everything")
  MRP_DECLARATIONS(SampleEverything,
                   MRP_FIELD(bFlag, "tbev2_p_0_o_bFlag"),
                   MRP_FIELD(iShort, "tbev2_p_1_o_iShort"),
                   MRP_FIELD(fRatio, "tbev2_p_2_o_fRatio"),
                   MRP_FIELD(dScore, "tbev2_p_3_o_dScore"),
                   MRP_FIELD(vBlob, "tbev2_p_4_o_vBlob"),
                   MRP_FIELD(tRange, "tbev2_p_5_o_tRange"),
                   MRP_FIELD(vIds, "tbev2_p_6_o_vIds__x_VONSNumber"),
                   MRP_FIELD(vNames, "tbev2_p_7_o_vNames__x_VONSString"),
                   MRP_FIELD(mGroups, "tbev2_p_8_o_mGroups__x_M09ONSStringVONSNumber"),
                   MRP_FIELD(sName, "tbev2_p_9_r_sName"),
                   MRP_FIELD(vGrid, "tbev2_p_20_o_vGrid__x_VVONSNumber"))
};

// A page of n secrets with the texts and numbers a real feed page carries.
std::shared_ptr<SampleSecretPage> makeSamplePage(int n);
