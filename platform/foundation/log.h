// ns::log: the system's log. Lines go to standard error unless a capture is installed; tests
// install a LogCapture to read what was logged. Thread-safe.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>
#include <vector>

namespace ns {

// Writes one line (a trailing newline is not needed).
void log(const std::string& line);
// printf-style; the format is checked by the compiler.
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same over an argument list, for loggers of their own that forward to the log.
void vlogf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// While alive, collects every logged line instead of writing it to standard error. Captures
// nest; the innermost receives the lines.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  // Whether any line contains text.
  bool contains(const std::string& text) const;
  void clear();

 private:
  friend void log(const std::string&);
  struct State;
  State* state_;
  LogCapture* previous_;
};

}  // namespace ns
