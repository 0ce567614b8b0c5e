/*
 * Registers all twelve ZARN reading requests and replies under TbeObjectV2 with NS_DEFINE_CLASS,
 * not the codable form used for the Comm structs.
 */
#include "src/api/zarn_reading.h"

NS_DEFINE_CLASS(ZARNSecretListReq, TbeObjectV2)
NS_DEFINE_CLASS(ZARNSecretListRsp, TbeObjectV2)
NS_DEFINE_CLASS(ZARNContentListReq, TbeObjectV2)
NS_DEFINE_CLASS(ZARNContentListRsp, TbeObjectV2)
NS_DEFINE_CLASS(ZARNPushMsgReq, TbeObjectV2)
NS_DEFINE_CLASS(ZARNPushMsgRsp, TbeObjectV2)
NS_DEFINE_CLASS(ZARNGetMsgNumReq, TbeObjectV2)
NS_DEFINE_CLASS(ZARNGetMsgNumRsp, TbeObjectV2)
NS_DEFINE_CLASS(ZARNSystemListReq, TbeObjectV2)
NS_DEFINE_CLASS(ZARNSystemListRsp, TbeObjectV2)
NS_DEFINE_CLASS(ZARNSglSecretReq, TbeObjectV2)
NS_DEFINE_CLASS(ZARNSglSecretRsp, TbeObjectV2)
