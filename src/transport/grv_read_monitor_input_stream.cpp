/*
 * Passes reads through to the wrapped stream and reports each non-empty chunk to the read
 * delegate, off-thread reads going to the creating thread's run loop.
 */
#include "src/transport/grv_read_monitor_input_stream.h"

std::shared_ptr<GRVReadMonitorInputStream> GRVReadMonitorInputStream::inputStreamWithStream(
    std::shared_ptr<ns::InputStream> stream) {
  return std::make_shared<GRVReadMonitorInputStream>(std::move(stream));
}

GRVReadMonitorInputStream::GRVReadMonitorInputStream(std::shared_ptr<ns::InputStream> stream)
    : inputStream_(std::move(stream)), thread_(ns::RunLoop::current().shared_from_this()) {}

int64_t GRVReadMonitorInputStream::read(uint8_t* buffer, size_t maxLength) {
  const int64_t n = inputStream_->read(buffer, maxLength);
  // End of stream (0) and errors (negative) are returned without a report.
  if (n <= 0 || !readSelector_) return n;
  auto delegate = readDelegate_.lock();
  if (!delegate) return n;
  if (thread_->isCurrent()) {
    readSelector_(*delegate, *this, buffer, static_cast<size_t>(n));
    return n;
  }
  auto me = weak_from_this().lock();
  if (!me) return n;  // only a shared wrapper can be named after this call returns
  // Copied because the caller may reuse its buffer once read returns, before the run loop performs
  // the report.
  std::vector<uint8_t> copy(buffer, buffer + n);
  std::weak_ptr<ns::Object> weakDelegate = delegate;
  thread_->perform([me, selector = readSelector_, weakDelegate, copy = std::move(copy)] {
    if (auto target = weakDelegate.lock()) selector(*target, *me, copy.data(), copy.size());
  });
  return n;
}
