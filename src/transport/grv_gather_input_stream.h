// GRVGatherInputStream: a list of byte buffers read as one input stream, so a multipart body goes
// out without copying its parts together.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/data.h"
#include "platform/foundation/url_request.h"

// Reads the buffers in order, then reports the end. Status and events are those of a stand-by
// stream over one byte, which the gather stream drains when its own buffers run out, so the usual
// open/at-end/closed life and delegate events come from an ordinary stream.
// Ownership: the buffers are held until close(). The delegate is not owned; without one the
// stream is its own delegate and passes no events on.
// Threads: one thread at a time, as any input stream.
class GRVGatherInputStream : public ns::InputStream, public ns::StreamDelegate {
 public:
  static std::shared_ptr<GRVGatherInputStream> streamWithArray(std::vector<ns::Data> buffers);
  explicit GRVGatherInputStream(std::vector<ns::Data> buffers);
  ~GRVGatherInputStream() override;

  void open() override;
  // Releases the buffers.
  void close() override;
  int64_t read(uint8_t* buffer, size_t maxLength) override;
  // Always true: the end is learnt by reading.
  bool hasBytesAvailable() const override { return true; }
  ns::ErrorPtr streamError() const override;
  ns::StreamStatus streamStatus() const override;
  ns::StreamDelegate* delegate() const override;
  void setDelegate(ns::StreamDelegate* delegate) override;

  // The stand-by stream's events, passed on naming this stream.
  void streamHandleEvent(ns::InputStream& stream, ns::StreamEvent event) override;

 private:

  std::vector<ns::Data> buffers_;
  size_t bufferIndex_ = 0;
  int64_t offset_ = 0;
  ns::StreamDelegate* delegate_;
  std::unique_ptr<ns::DataInputStream> standBy_;
};
