/*
 * Only the class definition; the jar's methods are inline in its header.
 */
#include "src/transport/grv_cookie_storage.h"

NS_DEFINE_CLASS(GRVCookieStorage, ns::HTTPCookieStorage)
