// The certificate built into the application: a self-signed X.509 certificate of the project's own
// 1024-bit RSA key (tools/make_built_in_keys.sh makes it). Its public key encrypts the phone
// numbers, passwords and contact lines that only the operator's server may read; the private key
// is kept by the server side alone. Immutable; safe from any thread.
#pragma once

#include "platform/foundation/data.h"

namespace QMBuiltIn {

// The certificate's DER bytes.
const ns::Data& certificate();

}  // namespace QMBuiltIn
