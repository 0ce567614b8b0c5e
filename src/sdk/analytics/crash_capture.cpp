/*
 * Turns a crash into a DedovException: a terminate handler covers uncaught C++ exceptions and one
 * SA_SIGINFO | SA_ONSTACK handler covers the six caught signals. Both go through
 * DedovHandleException, whose atomic flag lets only the first crash in the process be recorded.
 * handleException resets the handlers, posts the exception, waits for the save and then re-raises
 * the signal or calls the previous terminate handler. The state needed to uninstall (previous
 * handlers, active flag) lives in one heap object under a mutex. The executable's image facts are
 * read from its loaded ELF headers and passed to VovEdavuInternal on every install call.
 */
#include "src/sdk/analytics/crash_capture.h"

#include <cxxabi.h>
#include <elf.h>
#include <execinfo.h>
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <typeinfo>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "src/sdk/analytics/vdan_util.h"
#include "src/sdk/analytics/vov_edavu.h"
#include "src/sdk/analytics/vov_edavu_internal.h"

NS_DEFINE_CLASS(DedovException, ns::Object)

namespace {

// Installed and reset in this order.
constexpr int kCaughtSignals[] = {SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE};

// previous[i] holds the action that was in place for kCaughtSignals[i], so install and uninstall
// must walk the array in the same order.
struct Installed {
  std::mutex mutex;
  bool active = false;
  std::terminate_handler previousTerminate = nullptr;
  struct sigaction previous[sizeof kCaughtSignals / sizeof kCaughtSignals[0]] {};
};

// Allocated and never deleted, so it still exists when a crash arrives during static destruction
// at exit.
Installed& installed() {
  static Installed* i = new Installed();
  return *i;
}

// Set by the first crash to reach DedovHandleException and cleared only by the testing uninstall.
std::atomic<bool> handling{false};

// Sets SIG_DFL rather than the saved actions, so a fault while recording, or the later re-raise,
// ends the process at once.
void resetHandlers() {
  std::set_terminate(installed().previousTerminate);
  for (int signal : kCaughtSignals) ::signal(signal, SIG_DFL);
}

// __cxa_demangle returns malloc'd text, freed here; on any failure the mangled name is kept as it
// stands.
std::string demangle(const char* name) {
  int status = 0;
  char* text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  std::string result = status == 0 && text ? text : name;
  std::free(text);
  return result;
}

void terminateHandler() {
  std::string name = "std::terminate";
  std::string reason = "terminate called without an active exception";
  // Null when terminate was reached without an active exception, which keeps the default name and
  // reason.
  if (const std::type_info* type = abi::__cxa_current_exception_type()) {
    name = demangle(type->name());
    reason = "Uncaught exception of type " + name;
    // Rethrowing is the only way to reach what(); exceptions not derived from std::exception keep
    // the "Uncaught exception of type" reason.
    try {
      std::rethrow_exception(std::current_exception());
    } catch (const std::exception& error) {
      reason = error.what();
    } catch (...) {
    }
  }
  DedovHandleException(std::make_shared<DedovException>(name, reason, ns::Dictionary{},
                                                        UncaughtExceptionHandler::backtrace()));
  // Reached when handling returns: no previous terminate handler, one that returned, or a crash
  // already being handled elsewhere; SIGABRT has the default action by then.
  std::abort();
}

void signalHandler(int signal, siginfo_t*, void*) { DedovSignalHandler(signal); }

// A stack of its own for the handlers, so a fault from stack exhaustion can still be handled.
void installAlternateStack() {
  // The stack is allocated once per process, never freed, and registered with sigaltstack for the
  // calling thread only.
  static char* stack = nullptr;
  if (stack) return;
  constexpr size_t kSize = 256 * 1024;
  stack = new char[kSize];
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = kSize;
  sigaltstack(&alternate, nullptr);
}

// 32 bytes holds "0x" and 16 hex digits with room to spare; longer output would be truncated by
// snprintf.
std::string hexText(const char* format, unsigned long long value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

const char* architecture(unsigned machine) {
  switch (machine) {
    case EM_386: return "i386";
    case EM_X86_64: return "x86_64";
    case EM_ARM: return "arm-unknown";
    case EM_PPC:
    case EM_PPC64: return "powerpc";
    default: return "???";
  }
}

// The build id note of the image, when it has one.
std::vector<uint8_t> buildId(const dl_phdr_info& info) {
  // Notes are packed one after another in each PT_NOTE segment; the segment is read at load bias
  // plus its virtual address.
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    const auto& segment = info.dlpi_phdr[i];
    if (segment.p_type != PT_NOTE) continue;
    auto* at = reinterpret_cast<const uint8_t*>(info.dlpi_addr + segment.p_vaddr);
    size_t left = segment.p_memsz;
    while (left >= sizeof(ElfW(Nhdr))) {
      const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
      // Name and descriptor are padded to 4 bytes: a name size of 5 takes 8 bytes, a size of 4
      // stays 4.
      size_t nameSize = (note->n_namesz + 3) & ~size_t{3};
      size_t descSize = (note->n_descsz + 3) & ~size_t{3};
      size_t total = sizeof(ElfW(Nhdr)) + nameSize + descSize;
      // A note running past the segment ends the scan of that segment instead of reading beyond
      // it.
      if (total > left) break;
      const char* name = reinterpret_cast<const char*>(at + sizeof(ElfW(Nhdr)));
      // A GNU build id note: n_namesz 4 ("GNU" and its terminator), type NT_GNU_BUILD_ID; with a
      // 20-byte id, total is 12 + 4 + 20 = 36.
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
        const uint8_t* desc = at + sizeof(ElfW(Nhdr)) + nameSize;
        return std::vector<uint8_t>(desc, desc + note->n_descsz);
      }
      at += total;
      left -= total;
    }
  }
  return {};
}

// Returning 1 stops dl_iterate_phdr after the first object in every case, so facts stays nil when
// its header cannot be read.
int collectExecutable(dl_phdr_info* info, size_t, void* out) {
  // The first object is the program itself.
  auto* facts = static_cast<ns::Value*>(out);
  const ElfW(Phdr)* first = nullptr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& segment = info->dlpi_phdr[i];
    // The loadable segment at file offset 0 is the one that maps the ELF header itself.
    if (segment.p_type == PT_LOAD && segment.p_offset == 0) {
      first = &segment;
      break;
    }
  }
  if (!first) return 1;
  auto header = reinterpret_cast<const unsigned char*>(info->dlpi_addr + first->p_vaddr);
  if (std::memcmp(header, ELFMAG, SELFMAG) != 0) return 1;
  bool is64 = header[EI_CLASS] == ELFCLASS64;
  unsigned machine = is64 ? reinterpret_cast<const Elf64_Ehdr*>(header)->e_machine
                          : reinterpret_cast<const Elf32_Ehdr*>(header)->e_machine;

  char path[4096];
  // readlink does not terminate the text, so the returned length bounds it; on failure the name is
  // empty.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  // find_last_of gives npos when there is no slash, and npos + 1 wraps to 0, keeping the whole
  // text: "/usr/bin/app" gives "app", "app" stays "app".
  std::string file = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
  ns::Dictionary dictionary{
      {"image_name", file.substr(file.find_last_of('/') + 1)},
      {"image_base_address", hexText("0x%08lx", reinterpret_cast<uintptr_t>(header))},
  };
  if (is64) {
    dictionary.set("binary_slide_address", hexText("0x%08llx", first->p_vaddr));
  } else {
    dictionary.set("slide_address", hexText("0x%08x", static_cast<unsigned>(first->p_vaddr)));
  }
  auto id = buildId(*info);
  // Only the first 16 bytes are used; dashes before bytes 4, 6, 8 and 10 give 8-4-4-4-12 uppercase
  // hex digits. An id shorter than 16 bytes gives no "binary_uuid".
  if (id.size() >= 16) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string uuid;
    for (size_t i = 0; i < 16; ++i) {
      if (i == 4 || i == 6 || i == 8 || i == 10) uuid += '-';
      uuid += kDigits[id[i] >> 4];
      uuid += kDigits[id[i] & 0xF];
    }
    dictionary.set("binary_uuid", uuid);
  }
  dictionary.set("cpu_arch", architecture(machine));
  *facts = dictionary;
  return 1;
}

}  // namespace

ns::Value dedovExecutableImageFacts() {
  ns::Value facts;
  dl_iterate_phdr(collectExecutable, &facts);
  return facts;
}

// SIGPIPE has no entry, so its reason reads "(null)"; SIGTRAP has one but is never installed.
const std::map<int, std::string>& UncaughtExceptionHandler::signals() {
  static const std::map<int, std::string> names = {
      {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"},
      {SIGILL, "SIGILL"},   {SIGSEGV, "SIGSEGV"}, {SIGTRAP, "SIGTRAP"},
  };
  return names;
}

// At most 128 frames; backtrace_symbols returns one malloc'd block, freed after copying, and null
// leaves the list empty.
std::vector<std::string> UncaughtExceptionHandler::backtrace() {
  void* frames[128];
  int count = ::backtrace(frames, 128);
  std::vector<std::string> lines;
  if (char** symbols = backtrace_symbols(frames, count)) {
    lines.assign(symbols, symbols + count);
    std::free(symbols);
  }
  return lines;
}

void UncaughtExceptionHandler::handleException(const std::shared_ptr<DedovException>& exception) {
  // Handlers are reset before anything is posted, so a fault while recording ends the process with
  // the default action.
  resetHandlers();
  VovEdavuInternal::setCrashing(true);
  try {
    validateAndSaveCriticalApplicationData(exception);
    VovEdavu::crashWait(1.0);
  } catch (...) {
    // Recording is best effort; the process ends either way.
  }
  const ns::Value& signal = exception->userInfo().get(kUncaughtExceptionHandlerSignalKey);
  // The signal number is present only in exceptions made by DedovSignalHandler; terminate crashes
  // take the other branch.
  if (signal.isInteger()) {
    // Delivered once this handler returns, now with the default action.
    raise(static_cast<int>(signal.int64Value()));
  } else if (installed().previousTerminate) {
    installed().previousTerminate();
  }
}

void UncaughtExceptionHandler::validateAndSaveCriticalApplicationData(const std::shared_ptr<DedovException>& exception) {
  ns::NotificationCenter::defaultCenter().postNotificationName(kCrashCatchNotification, exception);
}

void DedovHandleException(const std::shared_ptr<DedovException>& exception) {
  // exchange returns the earlier value, so only the first caller records; a later one returns and
  // its caller re-raises or aborts.
  if (handling.exchange(true)) {
    // Another thread is handling a crash: this one ends the process as it would have.
    resetHandlers();
    return;
  }
  UncaughtExceptionHandler().handleException(exception);
}

// Example reason: SIGSEGV gives "Application received signal SIGSEGV".
void DedovSignalHandler(int signal) {
  try {
    const auto& names = UncaughtExceptionHandler::signals();
    auto name = names.find(signal);
    std::string reason = "Application received signal " + (name != names.end() ? name->second : "(null)");
    DedovHandleException(std::make_shared<DedovException>(
        kSignalRaisedExceptionName, reason, ns::Dictionary{{kUncaughtExceptionHandlerSignalKey, signal}},
        UncaughtExceptionHandler::backtrace()));
  } catch (...) {
  }
  // When the handling could not run, still end as the signal would have.
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// The mutex and active flag make repeated installs keep the first saved handlers; the image facts
// are sent again on each call.
void DedovInstallUncaughtExceptionHandler() {
  auto& state = installed();
  std::lock_guard lock(state.mutex);
  if (!state.active) {
    state.previousTerminate = std::set_terminate(terminateHandler);
    installAlternateStack();
    struct sigaction action {};
    action.sa_sigaction = signalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kCaughtSignals); ++i) sigaction(kCaughtSignals[i], &action, &state.previous[i]);
    state.active = true;
  }
  VovEdavuInternal::updateErrorSupportInfo(dedovExecutableImageFacts());
}

bool DedovUncaughtExceptionHandlerInstalled() {
  // Checks the live handlers, so any of them replaced since installation gives false.
  if (std::get_terminate() != terminateHandler) return false;
  for (int signal : kCaughtSignals) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    if (!(current.sa_flags & SA_SIGINFO) || current.sa_sigaction != signalHandler) return false;
  }
  return true;
}

// Restores the saved actions, not SIG_DFL, and clears handling so a later test can record another
// crash.
void DedovUninstallUncaughtExceptionHandlerForTesting() {
  auto& state = installed();
  std::lock_guard lock(state.mutex);
  if (state.active) {
    std::set_terminate(state.previousTerminate);
    for (size_t i = 0; i < std::size(kCaughtSignals); ++i) sigaction(kCaughtSignals[i], &state.previous[i], nullptr);
    state.active = false;
  }
  handling = false;
  VovEdavuInternal::setCrashing(false);
}

void VovEdavu::saveCrashInfo(const ns::Notification& notification) {
  // Notifications whose object is not a DedovException are ignored.
  auto exception = notification.object.objectAs<DedovException>();
  if (!exception) return;
  auto defaults = ns::UserDefaults::standardUserDefaults();
  // The version is written and synchronized before the error text is built.
  defaults->setObject(VDANUtil::appVersionString(), "VDAppVersion");
  defaults->synchronize();
  auto stack = exception->callStackSymbols();
  // An exception without its own stack takes the stack of the thread delivering the notification.
  if (stack.empty()) stack = UncaughtExceptionHandler::backtrace();
  ns::Array lines(stack.begin(), stack.end());
  const ns::Value& addresses = exception->userInfo().get(kUncaughtExceptionHandlerAddressesKey);
  // Reason, the addresses text or "(null)", and the stack description, one per line.
  std::string text = exception->reason() + "\n" + (addresses.isString() ? addresses.stringValue() : "(null)") +
                     "\n" + ns::Value(lines).description();
  VovEdavuInternal::error(text);
}
