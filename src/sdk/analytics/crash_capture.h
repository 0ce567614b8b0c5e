// Crash capture of the analytics kit: a terminate handler for uncaught C++ exceptions and handlers
// for six fatal signals (SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE). A crash is turned into
// a DedovException, reported as "VovEdavuCrashCatch" (VovEdavu records it as an error record with
// the executable's facts, ends the session and saves the job file) and the process then ends as it
// would have: by the same signal, or through the previous terminate handler.
//
// A crash is handled once, on the thread that crashed, on an alternate signal stack where the
// installing thread has one; the handlers are reset before anything is recorded, so a second fault
// ends the process at once. Nothing here throws out of a handler.
//
// Image facts describe the application's own executable (its ELF headers as loaded): name, load
// address, link address of its first segment, build id as a UUID text and architecture.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

inline constexpr const char* kCrashCatchNotification = "VovEdavuCrashCatch";
inline constexpr const char* kSignalRaisedExceptionName = "DEdovSignalRaisedException";
inline constexpr const char* kUncaughtExceptionHandlerSignalExceptionName =
    "UncaughtExceptionHandlerSignalExceptionName";
inline constexpr const char* kUncaughtExceptionHandlerSignalKey = "UncaughtExceptionHandlerSignalKey";
inline constexpr const char* kUncaughtExceptionHandlerAddressesKey = "UncaughtExceptionHandlerAddressesKey";

// What crashed: an exception's name, reason and user info and the stack where it was caught.
class DedovException : public ns::Object {
  NS_DECLARE_CLASS(DedovException)
 public:
  DedovException() = default;
  DedovException(std::string name, std::string reason, ns::Dictionary userInfo, std::vector<std::string> stack)
      : name_(std::move(name)), reason_(std::move(reason)), userInfo_(std::move(userInfo)), stack_(std::move(stack)) {}

  const std::string& name() const { return name_; }
  const std::string& reason() const { return reason_; }
  const ns::Dictionary& userInfo() const { return userInfo_; }
  const std::vector<std::string>& callStackSymbols() const { return stack_; }

 private:
  std::string name_;
  std::string reason_;
  ns::Dictionary userInfo_;
  std::vector<std::string> stack_;
};

class UncaughtExceptionHandler {
 public:
  // Signal numbers to names (SIGPIPE has none, SIGTRAP is named but not caught).
  static const std::map<int, std::string>& signals();
  // The calling thread's stack as symbol lines.
  static std::vector<std::string> backtrace();

  // Resets the handlers, reports the crash, waits for the save (VovEdavu::crashWait) and ends the
  // process as the crash would have.
  void handleException(const std::shared_ptr<DedovException>& exception);
  // Posts "VovEdavuCrashCatch" with the exception.
  void validateAndSaveCriticalApplicationData(const std::shared_ptr<DedovException>& exception);
};

void DedovInstallUncaughtExceptionHandler();
// Hands the exception to a new UncaughtExceptionHandler, on the calling thread.
void DedovHandleException(const std::shared_ptr<DedovException>& exception);
void DedovSignalHandler(int signal);
// Whether the terminate handler and every signal handler are the kit's.
bool DedovUncaughtExceptionHandlerInstalled();
// Puts back what was there before installation and forgets a crash in progress.
void DedovUninstallUncaughtExceptionHandlerForTesting();

// The facts of the running executable: "image_name", "image_base_address", "binary_slide_address"
// (64-bit) or "slide_address" (32-bit), "binary_uuid" (when it has a build id), "cpu_arch"; nil when
// its headers cannot be read.
ns::Value dedovExecutableImageFacts();
