// A struct of every member kind the schema knows, and a believable feed reply built from the real
// wire structures; shared by the tests, the fuzz targets and the benchmark of the codec.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/api/zarn_reading.h"
#include "src/mrpkit/mrp_object_v2.h"

// Every kind of member the schema knows, one required.
class SampleEverything : public TbeObjectV2 {
  NS_DECLARE_CLASS(SampleEverything)
  MRP_PROPERTY(bool, bFlag, false)
  MRP_PROPERTY(int16_t, iShort, 0)
  MRP_PROPERTY(float, fRatio, 0)
  MRP_PROPERTY(double, dScore, 0)
  MRP_PROPERTY(std::optional<ns::Data>, vBlob)
  MRP_PROPERTY(std::shared_ptr<ZARNIdRange>, tRange)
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
std::shared_ptr<ZARNSecretListRsp> makeSamplePage(int n);
