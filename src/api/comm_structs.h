// The "Comm" module: the client description and the launch and upgrade-check calls.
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

// Client description inside CommCommUserbase.
class CommAppUA : public TbeObjectV2 {
  NS_DECLARE_CLASS(CommAppUA)
  MRP_PROPERTY(int32_t, ePlat, 0)
  MRP_PROPERTY(std::optional<std::string>, sVersion, "")
  MRP_PROPERTY(std::optional<std::string>, sChannel, "")
  MRP_PROPERTY(int32_t, iWidth, 0)
  MRP_PROPERTY(int32_t, iHeight, 0)
  MRP_PROPERTY(std::optional<std::string>, sOSVersion, "")
  MRP_PROPERTY(std::optional<std::string>, sDevice, "")
  MRP_TBE_TYPE("Comm.AppUA")
  MRP_DECLARATIONS(CommAppUA,
                   MRP_FIELD(ePlat, "tbev2_p_0_o_ePlat"),
                   MRP_FIELD(sVersion, "tbev2_p_1_o_sVersion"),
                   MRP_FIELD(sChannel, "tbev2_p_2_o_sChannel"),
                   MRP_FIELD(iWidth, "tbev2_p_3_o_iWidth"),
                   MRP_FIELD(iHeight, "tbev2_p_4_o_iHeight"),
                   MRP_FIELD(sOSVersion, "tbev2_p_5_o_sOSVersion"),
                   MRP_FIELD(sDevice, "tbev2_p_6_o_sDevice"))
};

// Client base record of the launch and upgrade requests.
class CommCommUserbase : public TbeObjectV2 {
  NS_DECLARE_CLASS(CommCommUserbase)
  MRP_PROPERTY(int32_t, eType, 0)
  MRP_PROPERTY(std::optional<ns::Data>, vGuid)
  MRP_PROPERTY(std::shared_ptr<CommAppUA>, tUA)
  MRP_PROPERTY(std::optional<std::string>, sIMEI, "")
  MRP_PROPERTY(int64_t, wtuid, 0)
  MRP_TBE_TYPE("Comm.CommUserbase")
  MRP_DECLARATIONS(CommCommUserbase,
                   MRP_FIELD(eType, "tbev2_p_0_o_eType"),
                   MRP_FIELD(vGuid, "tbev2_p_1_o_vGuid"),
                   MRP_FIELD(tUA, "tbev2_p_2_o_tUA"),
                   MRP_FIELD(sIMEI, "tbev2_p_3_o_sIMEI"),
                   MRP_FIELD(wtuid, "tbev2_p_4_o_wtuid"))
};

// Request of "doUpgrade".
class CommUpgradeReq : public TbeObjectV2 {
  NS_DECLARE_CLASS(CommUpgradeReq)
  MRP_PROPERTY(std::shared_ptr<CommCommUserbase>, tUB)
  MRP_PROPERTY(int32_t, iUpgradeType, 0)
  MRP_TBE_TYPE("Comm.UpgradeReq")
  MRP_DECLARATIONS(CommUpgradeReq,
                   MRP_FIELD(tUB, "tbev2_p_0_o_tUB"),
                   MRP_FIELD(iUpgradeType, "tbev2_p_1_o_iUpgradeType"))
};

// Reply of "doUpgrade".
class CommUpgradeRsp : public TbeObjectV2 {
  NS_DECLARE_CLASS(CommUpgradeRsp)
  MRP_PROPERTY(int32_t, iStatus, 0)
  MRP_PROPERTY(std::optional<std::string>, sTitle, "")
  MRP_PROPERTY(std::optional<std::string>, sText, "")
  MRP_PROPERTY(std::optional<std::string>, sURL, "")
  MRP_PROPERTY(std::optional<std::string>, sReleaseTime, "")
  MRP_TBE_TYPE("Comm.UpgradeRsp")
  MRP_DECLARATIONS(CommUpgradeRsp,
                   MRP_FIELD(iStatus, "tbev2_p_0_o_iStatus"),
                   MRP_FIELD(sTitle, "tbev2_p_1_o_sTitle"),
                   MRP_FIELD(sText, "tbev2_p_2_o_sText"),
                   MRP_FIELD(sURL, "tbev2_p_3_o_sURL"),
                   MRP_FIELD(sReleaseTime, "tbev2_p_4_o_sReleaseTime"))
};

// Request of "doLaunch".
class CommLaunchReq : public TbeObjectV2 {
  NS_DECLARE_CLASS(CommLaunchReq)
  MRP_PROPERTY(std::shared_ptr<CommCommUserbase>, tUB)
  MRP_TBE_TYPE("Comm.LaunchReq")
  MRP_DECLARATIONS(CommLaunchReq,
                   MRP_FIELD(tUB, "tbev2_p_0_o_tUB"))
};

// Reply of "doLaunch".
class CommLaunchRsp : public TbeObjectV2 {
  NS_DECLARE_CLASS(CommLaunchRsp)
  MRP_PROPERTY(std::optional<ns::Data>, vGuid)
  MRP_PROPERTY(int32_t, iTime, 0)
  MRP_PROPERTY(std::shared_ptr<CommUpgradeRsp>, tUpgradeRsp)
  MRP_TBE_TYPE("Comm.LaunchRsp")
  MRP_DECLARATIONS(CommLaunchRsp,
                   MRP_FIELD(vGuid, "tbev2_p_0_o_vGuid"),
                   MRP_FIELD(iTime, "tbev2_p_1_o_iTime"),
                   MRP_FIELD(tUpgradeRsp, "tbev2_p_2_o_tUpgradeRsp"))
};
