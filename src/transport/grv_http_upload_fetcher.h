// GRVHTTPUploadFetcher: a large body uploaded in chunks over the resumable-upload protocol.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "src/transport/grv_http_fetcher.h"
#include "src/transport/grv_http_fetcher_service.h"

// A first request (the fetcher's own) announces the upload with "X-Upload-Content-Length" and
// "X-Upload-Content-Type" and is answered with the upload location; the data then goes to that
// location in "PUT" requests of at most chunkSize bytes (a remainder under chunkSize + 2500 rides
// with the last chunk), each with its "Content-Range". A 308 reply names the range the server holds
// and the upload continues after it; a retried chunk turns into a status query ("bytes */<total>")
// whose 308 says where to go on. A 308 that moves the upload no further (its range does not grow
// past the chunk's start, lies past the end, or answers an empty upload) is answered at once the
// first time, then after the retry back-off (minRetryInterval doubling, announced by the retry
// delay notifications), and fails the upload with a 308 status error when the next wait would
// reach maxRetryInterval (600 s unless set). A fetcher made with a location resumes with a status query.
//
// Reporting: exactly once, after the last chunk or on the first failure, through the finished
// selector given at begin and then the completion block, with (data, error). Errors: a first
// request with a status above 299 (its code, with its body), or below 300 without a "Location"
// (501); a chunk failing with anything but 308 (kGRVHTTPFetcherStatusDomain with the chunk error's
// code; the location stays, so the upload can be resumed); a chunk that cannot begin
// (kGRVHTTPFetcherErrorDomain -3). The location is cleared after success and after a failure that
// is not a chunk's; locationChangeBlock hears of every change.
// Offsets and lengths are 64-bit. Progress counts the first request's body plus the upload data.
// Threads: as GRVHTTPFetcher; every callback arrives on the delegate queue or the beginning
// thread's run loop. pauseFetching, resumeFetching and stopFetching belong on that thread too.
// Ownership: made by the factories; each chunk is a fetcher this one owns, which holds this one
// as its delegate while it runs, so an upload keeps itself alive until it reports or is stopped.
class GRVHTTPUploadFetcher : public GRVHTTPFetcher {
  NS_DECLARE_CLASS(GRVHTTPUploadFetcher)

 public:
  using LocationChangeBlock = std::function<void(const std::optional<ns::URL>& location)>;
  // The file to upload when there is no data; read by seeking.
  using FileHandle = std::shared_ptr<std::istream>;

  static std::shared_ptr<GRVHTTPUploadFetcher> uploadFetcherWithRequest(
      const ns::URLRequest& request, ns::Data uploadData, std::string uploadMIMEType, uint32_t chunkSize,
      const std::shared_ptr<GRVHTTPFetcherService>& fetcherService);
  static std::shared_ptr<GRVHTTPUploadFetcher> uploadFetcherWithRequest(
      const ns::URLRequest& request, FileHandle uploadFileHandle, std::string uploadMIMEType, uint32_t chunkSize,
      const std::shared_ptr<GRVHTTPFetcherService>& fetcherService);
  // Resumes an upload at a location it received before; begins with a status query.
  static std::shared_ptr<GRVHTTPUploadFetcher> uploadFetcherWithLocation(
      const ns::URL& location, FileHandle uploadFileHandle, std::string uploadMIMEType, uint32_t chunkSize,
      const std::shared_ptr<GRVHTTPFetcherService>& fetcherService);
  // Through the service when there is one; request nullopt makes a fetcher with no first request.
  static std::shared_ptr<GRVHTTPUploadFetcher> uploadFetcherWithRequest(
      const std::optional<ns::URLRequest>& request, const std::shared_ptr<GRVHTTPFetcherService>& fetcherService);

  explicit GRVHTTPUploadFetcher(std::optional<ns::URLRequest> request = std::nullopt);
  ~GRVHTTPUploadFetcher() override;

  void setLocationURL(std::optional<ns::URL> location, std::optional<ns::Data> uploadData, FileHandle uploadFileHandle,
                      std::string uploadMIMEType, uint32_t chunkSize);

  bool beginFetchWithCompletionHandler(CompletionHandler handler) override;
  bool beginFetchWithDelegate(std::shared_ptr<ns::Object> delegate, FinishedSelector finishedSelector) override;
  // Drops the running chunk; resumeFetching goes on with a status query.
  void pauseFetching();
  void resumeFetching();
  bool isPaused() const { return isPaused_; }
  void stopFetching() override;

  std::optional<ns::URL> locationURL() const;
  void setLocationURL(std::optional<ns::URL> location);
  void setLocationChangeBlock(LocationChangeBlock block);
  const std::optional<ns::Data>& uploadData() const { return uploadData_; }
  const FileHandle& uploadFileHandle() const { return uploadFileHandle_; }
  const std::string& uploadMIMEType() const { return uploadMIMEType_; }
  uint32_t chunkSize() const { return chunkSize_.load(); }
  void setChunkSize(uint32_t size) { chunkSize_ = size; }
  uint64_t currentOffset() const { return currentOffset_.load(); }
  // The chunk fetcher while a chunk is out, else this fetcher.
  std::shared_ptr<GRVHTTPFetcher> activeFetcher();
  std::shared_ptr<GRVHTTPFetcher> chunkFetcher() const;

  uint64_t fullUploadLength();
  // nullopt when the file cannot be read there.
  std::optional<ns::Data> uploadSubdataWithOffset(uint64_t offset, uint64_t length);

  // The last chunk's status and headers; the first request's before any chunk answered.
  int statusCode() const override;
  std::optional<ns::HTTPHeaderFields> responseHeaders() const override;
  // Stored for this fetcher's progress reports rather than handed to the chunks.
  void setSentDataSelector(SentDataSelector selector);
  // The selector the chunks report progress through, when the caller wants progress.
  SentDataSelector sentDataSelector() const override;

  void connectionDidFinishLoading(ns::URLConnection& connection) override;
  void connectionDidSendBodyData(ns::URLConnection& connection, int64_t bytesWritten, int64_t totalBytesWritten,
                                 int64_t totalBytesExpectedToWrite) override;

  // Steps, public for the chunk fetchers' callbacks. offset -1 is a status query.
  void uploadNextChunkWithOffset(int64_t offset);
  void uploadNextChunkWithOffset(int64_t offset, const ns::Dictionary& fetcherProperties);
  void chunkFetcherFinished(GRVHTTPFetcher& chunkFetcher, const std::optional<ns::Data>& data,
                            const ns::ErrorPtr& error);
  bool chunkFetcherWillRetry(GRVHTTPFetcher& chunkFetcher, bool suggestedWillRetry, const ns::ErrorPtr& error);
  void uploadFetcherDidSendBytes(int64_t bytesSent, int64_t totalBytesSent);

 protected:
  bool shouldReleaseCallbacksUponCompletion() const override { return false; }

 private:
  void handleResumeIncompleteStatusForChunkFetcher(GRVHTTPFetcher& chunkFetcher);
  // The back-off before answering a 308 that held nothing new.
  void beginStallTimer(double wait, int64_t offset, const ns::Dictionary& properties);
  void endStallTimer();
  void firstRequestEnded(const std::optional<ns::Data>& data, const ns::ErrorPtr& error);
  void destroyChunkFetcher();
  void reportProgressManually();
  void invokeFinalCallbacksWithData(const std::optional<ns::Data>& data, const ns::ErrorPtr& error,
                                    bool shouldInvalidateLocation);

  mutable std::mutex uploadMutex_;  // guards chunkFetcher_, locationURL_ and the change block
  std::shared_ptr<GRVHTTPFetcher> chunkFetcher_;
  SentDataSelector delegateSentDataSelector_;
  FinishedSelector delegateFinishedSelector_;
  CompletionHandler delegateCompletionBlock_;
  bool needsManualProgress_ = false;
  uint64_t initialBodyLength_ = 0;
  uint64_t initialBodySent_ = 0;
  std::optional<ns::URL> locationURL_;
  LocationChangeBlock locationChangeBlock_;
  std::optional<ns::Data> uploadData_;
  FileHandle uploadFileHandle_;
  int64_t fileLength_ = -1;
  std::string uploadMIMEType_;
  std::atomic<uint32_t> chunkSize_{0};
  std::atomic<bool> isPaused_{false};
  bool isRestartedUpload_ = false;
  std::atomic<uint64_t> currentOffset_{0};
  std::optional<ns::HTTPHeaderFields> responseHeaders_;
  std::atomic<int> statusCode_{-1};
  uint32_t stalledReplies_ = 0;  // 308s in a row that held nothing new
  double lastStallWait_ = 0;
  std::shared_ptr<ns::Timer> stallTimer_;  // under uploadMutex_

  // Joins the base fetcher's report of the first request with this fetcher's own, so the caller
  // hears once: the base's report only notes the outcome while the first response is handled.
  bool isFirstRequestRunning_ = false;
  bool isHandlingFirstResponse_ = false;
  bool firstRequestReported_ = false;
  std::optional<ns::Data> firstRequestData_;
  bool hasReported_ = false;
};
