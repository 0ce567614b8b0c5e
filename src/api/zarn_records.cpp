#include "src/api/zarn_records.h"

NS_DEFINE_CLASS(ZARNUserId, TbeObjectV2)
NS_DEFINE_CLASS(ZARNIdRange, TbeObjectV2)
NS_DEFINE_CLASS(ZARNSecretInfo, TbeObjectV2)
NS_DEFINE_CLASS(ZARNContentInfo, TbeObjectV2)
