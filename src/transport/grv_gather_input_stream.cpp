/*
 * Reads a list of buffers as one stream. read copies across buffer boundaries, tracking the
 * current buffer and the offset within it. A one-byte stand-by stream supplies status, error and
 * events, and read drains it once the buffers run out so that it reports the end. setDelegate
 * routes the stand-by's events through this object, which passes them on naming itself. close
 * releases the buffers and resets the position, so later reads return 0.
 */
#include "src/transport/grv_gather_input_stream.h"

#include <algorithm>
#include <cstring>

std::shared_ptr<GRVGatherInputStream> GRVGatherInputStream::streamWithArray(std::vector<ns::Data> buffers) {
  return std::make_shared<GRVGatherInputStream>(std::move(buffers));
}

// The stand-by holds one byte, so it reaches its end only when read drains it.
GRVGatherInputStream::GRVGatherInputStream(std::vector<ns::Data> buffers)
    : buffers_(std::move(buffers)), delegate_(this), standBy_(std::make_unique<ns::DataInputStream>(ns::dataFromString("x"))) {}

// Detaches this object so the stand-by sends it no events after destruction.
GRVGatherInputStream::~GRVGatherInputStream() { standBy_->setDelegate(nullptr); }

void GRVGatherInputStream::open() { standBy_->open(); }

void GRVGatherInputStream::close() {
  standBy_->close();
  buffers_.clear();
  bufferIndex_ = 0;
  offset_ = 0;
}

int64_t GRVGatherInputStream::read(uint8_t* buffer, size_t maxLength) {
  size_t copied = 0;
  // Example: buffers of 3 and 5 bytes with maxLength 4 copy 3, move on, then copy 1, leaving
  // offset 1. An empty buffer gives n of 0 and is skipped at once.
  while (copied < maxLength && bufferIndex_ < buffers_.size()) {
    const ns::Data& current = buffers_[bufferIndex_];
    const size_t left = current.size() - static_cast<size_t>(offset_);
    const size_t n = std::min(left, maxLength - copied);
    if (n) std::memcpy(buffer + copied, current.data() + offset_, n);
    copied += n;
    offset_ += static_cast<int64_t>(n);
    if (static_cast<size_t>(offset_) == current.size()) {
      ++bufferIndex_;
      offset_ = 0;
    }
  }
  // Only a read that copies nothing drains, so a final short read still returns its bytes first.
  if (copied == 0 && bufferIndex_ >= buffers_.size()) {
    // Drain the stand-by stream so that its status, and the events it sends, say "at end".
    uint8_t scratch[8];
    while (standBy_->read(scratch, sizeof scratch) > 0) {
    }
  }
  return static_cast<int64_t>(copied);
}

ns::ErrorPtr GRVGatherInputStream::streamError() const { return standBy_->streamError(); }

ns::StreamStatus GRVGatherInputStream::streamStatus() const { return standBy_->streamStatus(); }

ns::StreamDelegate* GRVGatherInputStream::delegate() const { return delegate_; }

void GRVGatherInputStream::setDelegate(ns::StreamDelegate* delegate) {
  // nullptr or this restores self-delegation and mutes the stand-by.
  if (delegate && delegate != this) {
    delegate_ = delegate;
    standBy_->setDelegate(this);
  } else {
    delegate_ = this;
    standBy_->setDelegate(nullptr);
  }
}

void GRVGatherInputStream::streamHandleEvent(ns::InputStream&, ns::StreamEvent event) {
  if (delegate_ && delegate_ != this) delegate_->streamHandleEvent(*this, event);
}
