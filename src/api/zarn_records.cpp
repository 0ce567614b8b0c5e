/*
 * Defines the codable class registrations for the four ZARN record types, each based on
 * TbeObjectV2.
 */
#include "src/api/zarn_records.h"

NS_DEFINE_CODABLE_CLASS(ZARNUserId, TbeObjectV2)
NS_DEFINE_CODABLE_CLASS(ZARNIdRange, TbeObjectV2)
NS_DEFINE_CODABLE_CLASS(ZARNSecretInfo, TbeObjectV2)
NS_DEFINE_CODABLE_CLASS(ZARNContentInfo, TbeObjectV2)
