#include "src/api/comm_structs.h"

NS_DEFINE_CLASS(CommAppUA, TbeObjectV2)
NS_DEFINE_CLASS(CommCommUserbase, TbeObjectV2)
NS_DEFINE_CLASS(CommUpgradeReq, TbeObjectV2)
NS_DEFINE_CLASS(CommUpgradeRsp, TbeObjectV2)
NS_DEFINE_CLASS(CommLaunchReq, TbeObjectV2)
NS_DEFINE_CLASS(CommLaunchRsp, TbeObjectV2)
