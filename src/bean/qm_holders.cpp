/*
 * Defines the class records of the two holders, whose behaviour is only their properties.
 */
#include "src/bean/qm_holders.h"

NS_DEFINE_CLASS(QMSecretDetailInfo, ns::Object)
NS_DEFINE_CLASS(QMCommentListInfo, ns::Object)
