// The operator's private key and decryption, under the tests' names (see operator/key).
#pragma once

#include "operator/key/operator_key.h"

namespace qmtest {

using qmop::builtInPrivateKeyPem;
using qmop::rsaDecryptHex;
using qmop::rsaDecryptRaw;
using qmop::rsaDecryptText;

}  // namespace qmtest
