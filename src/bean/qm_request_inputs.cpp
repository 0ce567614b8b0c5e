/*
 * Defines the class records of the four request inputs, whose behaviour is only their properties.
 */
#include "src/bean/qm_request_inputs.h"

NS_DEFINE_CLASS(QMPostSecretInfo, ns::Object)
NS_DEFINE_CLASS(QMPostCommentInfo, ns::Object)
NS_DEFINE_CLASS(QMPostFavorInfo, ns::Object)
NS_DEFINE_CLASS(QMSignUpInfo, ns::Object)
