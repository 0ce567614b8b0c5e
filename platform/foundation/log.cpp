/*
 * Sends each logged line, under one global mutex, to the innermost live LogCapture, else to the
 * installed sink, else to standard error. Captures form a stack through previous_, pushed on
 * construction and popped on destruction.
 */
#include "platform/foundation/log.h"
#include "platform/foundation/log_sink.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace ns {

struct LogCapture::State {
  mutable std::mutex mutex;
  std::vector<std::string> lines;
};

namespace {
std::mutex& sinkMutex() {
  // Guards both currentCapture and currentSink.
  static std::mutex m;
  return m;
}
LogCapture*& currentCapture() {
  static LogCapture* c = nullptr;
  return c;
}
LogSink& currentSink() {
  static LogSink sink;
  return sink;
}
}  // namespace

LogSink setLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  std::swap(currentSink(), sink);
  return sink;
}

void log(const std::string& line) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  if (LogCapture* c = currentCapture()) {
    // Locks are taken in this order: the sink mutex, then the capture's own; the readers below
    // take only the latter.
    std::lock_guard<std::mutex> l2(c->state_->mutex);
    c->state_->lines.push_back(line);
    return;
  }
  if (const LogSink& sink = currentSink()) {
    sink(line);
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

void logf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vlogf(format, args);
  va_end(args);
}

void vlogf(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // Measured on a copy because vsnprintf consumes the argument list, so args stays fresh for the
  // real write.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The extra byte takes the terminating NUL in the string's own terminator slot; a format error
  // logs an empty line.
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  log(text);
}

LogCapture::LogCapture() : state_(new State) {
  std::lock_guard<std::mutex> lock(sinkMutex());
  previous_ = currentCapture();
  currentCapture() = this;
}

LogCapture::~LogCapture() {
  {
    std::lock_guard<std::mutex> lock(sinkMutex());
    // Restores the capture that was current at construction, so captures must end in reverse order
    // of creation.
    currentCapture() = previous_;
  }
  delete state_;
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->lines;
}

bool LogCapture::contains(const std::string& text) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  for (const auto& l : state_->lines) {
    if (l.find(text) != std::string::npos) return true;
  }
  return false;
}

void LogCapture::clear() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->lines.clear();
}

}  // namespace ns
