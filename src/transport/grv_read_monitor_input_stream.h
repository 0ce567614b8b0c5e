// GRVReadMonitorInputStream: an input stream wrapper that hands every chunk read through it to a
// read delegate, so an upload stream's bytes can be logged as they go out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_request.h"

// Reads pass through to the wrapped stream, whose count is returned unchanged; every other stream
// operation (open, close, status, error, delegate) is the wrapped stream's.
// Each non-empty read is handed to the read selector with the read delegate: directly, on the
// thread that made the wrapper; as a copy performed on that thread's run loop from any other
// thread (the network thread reads upload streams). The delegate is held weakly; a delegate gone
// by then is skipped.
// Ownership: the wrapped stream is held; made through the factory (a copy handed to another
// thread keeps the wrapper alive until it is handled). Threads: as any input stream.
class GRVReadMonitorInputStream : public ns::InputStream,
                                  public std::enable_shared_from_this<GRVReadMonitorInputStream> {
 public:
  using ReadSelector = std::function<void(ns::Object& delegate, GRVReadMonitorInputStream& stream,
                                          const uint8_t* bytes, size_t length)>;

  static std::shared_ptr<GRVReadMonitorInputStream> inputStreamWithStream(std::shared_ptr<ns::InputStream> stream);
  explicit GRVReadMonitorInputStream(std::shared_ptr<ns::InputStream> stream);

  void setReadDelegate(std::weak_ptr<ns::Object> delegate) { readDelegate_ = std::move(delegate); }
  void setReadSelector(ReadSelector selector) { readSelector_ = std::move(selector); }
  void setRunLoopModes(std::vector<std::string> modes) { runLoopModes_ = std::move(modes); }
  const std::shared_ptr<ns::InputStream>& inputStream() const { return inputStream_; }

  int64_t read(uint8_t* buffer, size_t maxLength) override;
  void open() override { inputStream_->open(); }
  void close() override { inputStream_->close(); }
  ns::ErrorPtr streamError() const override { return inputStream_->streamError(); }
  ns::StreamStatus streamStatus() const override { return inputStream_->streamStatus(); }
  bool hasBytesAvailable() const override { return inputStream_->hasBytesAvailable(); }
  ns::StreamDelegate* delegate() const override { return inputStream_->delegate(); }
  void setDelegate(ns::StreamDelegate* delegate) override { inputStream_->setDelegate(delegate); }

 private:
  std::shared_ptr<ns::InputStream> inputStream_;
  std::shared_ptr<ns::RunLoop> thread_;
  // Our run loops have one mode; kept so callers that name modes can still set them.
  std::vector<std::string> runLoopModes_;
  std::weak_ptr<ns::Object> readDelegate_;
  ReadSelector readSelector_;
};
