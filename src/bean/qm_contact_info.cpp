#include "src/bean/qm_contact_info.h"

NS_DEFINE_CLASS(QMContactInfo, ns::Object)
