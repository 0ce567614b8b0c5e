// Answer URLs that come back to the application for the Pemo kit's web login: the bytes after the
// answer prefix (and as a whole URL), handed to the login kit while two browser logins wait. The
// kit may take or refuse them; nothing may crash.
#include <cstdint>
#include <string>

#include "platform/foundation/run_loop.h"
#include "src/sdk/pemo/kit/rz_login_view_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const bool ready = [] {
    RZLoginViewKit::setAnswerHost("auth");
    return true;
  }();
  (void)ready;
  const std::string text(bytes, bytes + size);
  auto kit = RZLoginViewKit::initWithAppId("100", "rest", {"a"}, {});
  for (const char* serial : {"1", "7"}) {
    kit->setSerial(serial);
    kit->openWithSafari();  // no browser: the login waits under its serial all the same
  }
  kit->handleOpenURL("rezidar100://auth/?" + text);
  kit->handleOpenURL("rezidar100://rest#" + text);
  kit->handleOpenURL(text);
  (void)kit->canHandleOpenURL(text);
  (void)RZLoginViewKit::parseURLParams(text);
  ns::RunLoop::main().runOnce();
  return 0;
}
