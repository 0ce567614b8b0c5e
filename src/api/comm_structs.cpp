/*
 * Registers each Comm struct as a codable class under TbeObjectV2.
 */
#include "src/api/comm_structs.h"

NS_DEFINE_CODABLE_CLASS(CommAppUA, TbeObjectV2)
NS_DEFINE_CODABLE_CLASS(CommCommUserbase, TbeObjectV2)
NS_DEFINE_CODABLE_CLASS(CommUpgradeReq, TbeObjectV2)
NS_DEFINE_CODABLE_CLASS(CommUpgradeRsp, TbeObjectV2)
NS_DEFINE_CODABLE_CLASS(CommLaunchReq, TbeObjectV2)
NS_DEFINE_CODABLE_CLASS(CommLaunchRsp, TbeObjectV2)
