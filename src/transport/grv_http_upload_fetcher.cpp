/*
 * Runs a resumable upload in chunks. Unless a location is given, the fetcher's own request goes
 * first through the base class; a success with a Location header gives the upload URL. Each chunk
 * is then a ChunkFetcher sending a PUT with a Content-Range. A 308 reply's Range header tells
 * where to go on, and stalled 308s back off as retries do. uploadMutex_ guards the location, the
 * current chunk, the copied response headers, the stall timer and the location-change block.
 * invokeFinalCallbacksWithData reports exactly once, and that report ends each path.
 */
#include "src/transport/grv_http_upload_fetcher.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"

NS_DEFINE_CLASS(GRVHTTPUploadFetcher, GRVHTTPFetcher)

namespace {

// Remainders under chunk size plus this go out with the chunk before them.
constexpr uint64_t kChunkSlack = 2500;

// A chunk is a plain fetcher, except that a 308 is this protocol's "resume incomplete", never a
// redirect to follow, even when it names a new "Location".
class ChunkFetcher : public GRVHTTPFetcher {
 public:
  using GRVHTTPFetcher::GRVHTTPFetcher;
  std::optional<ns::URLRequest> connectionWillSendRequest(ns::URLConnection& connection, ns::URLRequest request,
                                                         const ns::HTTPURLResponse& redirectResponse) override {
    // Leaving the 308 unfollowed lets it end the chunk, and chunkFetcherFinished then handles it
    // as a status-domain error with code 308.
    if (redirectResponse.statusCode() == 308) return std::nullopt;
    return GRVHTTPFetcher::connectionWillSendRequest(connection, std::move(request), redirectResponse);
  }
};

// The pattern must take exactly one %llu; 64 characters fit a 20-digit number plus the short
// patterns used here.
std::string format(const char* pattern, uint64_t a) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, static_cast<unsigned long long>(a));
  return text;
}

// Example: (0, 9999, 25000) gives "bytes 0-9999/25000". Three 20-digit numbers and the fixed text
// fit in 96 characters.
std::string rangeText(uint64_t first, uint64_t last, uint64_t total) {
  char text[96];
  std::snprintf(text, sizeof text, "bytes %llu-%llu/%llu", static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(last), static_cast<unsigned long long>(total));
  return text;
}

std::optional<uint64_t> parseNumber(std::string_view text) {
  // The whole text must be decimal digits: "", "12a", "-1" or a value past uint64_t all give
  // nullopt.
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "bytes=<first>-<last>": the offset after last; 0 when absent or malformed.
uint64_t offsetAfterRange(const std::optional<std::string>& header) {
  static constexpr std::string_view kPrefix = "bytes=";
  if (!header || header->compare(0, kPrefix.size(), kPrefix) != 0) return 0;
  std::string_view rest = std::string_view(*header).substr(kPrefix.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return 0;
  auto first = parseNumber(rest.substr(0, dash));
  auto last = parseNumber(rest.substr(dash + 1));
  // A last of UINT64_MAX would wrap to 0 when incremented, so it is treated as malformed.
  if (!first || !last || *last == UINT64_MAX) return 0;
  // Example: "bytes=0-9999" gives 10000, the first byte the server lacks.
  return *last + 1;
}

ns::ErrorPtr statusError(int64_t code, const std::optional<ns::Data>& data) {
  ns::Dictionary info;
  // The body is attached under kGRVHTTPFetcherStatusDataKey only when there is a non-empty one.
  if (data && !data->empty()) info.set(kGRVHTTPFetcherStatusDataKey, ns::Value(*data));
  return ns::Error::make(kGRVHTTPFetcherStatusDomain, code, std::move(info));
}

}  // namespace

// --- Making.

std::shared_ptr<GRVHTTPUploadFetcher> GRVHTTPUploadFetcher::uploadFetcherWithRequest(
    const std::optional<ns::URLRequest>& request, const std::shared_ptr<GRVHTTPFetcherService>& fetcherService) {
  // Only with both a service and a request does the service make the fetcher. Otherwise it is
  // constructed here, and any service is attached afterward.
  if (fetcherService && request) {
    return std::static_pointer_cast<GRVHTTPUploadFetcher>(
        fetcherService->fetcherWithRequest(*request, GRVHTTPFetcherService::fetcherClass<GRVHTTPUploadFetcher>()));
  }
  auto fetcher = std::make_shared<GRVHTTPUploadFetcher>(request);
  if (fetcherService) fetcher->setService(fetcherService);
  return fetcher;
}

std::shared_ptr<GRVHTTPUploadFetcher> GRVHTTPUploadFetcher::uploadFetcherWithRequest(
    const ns::URLRequest& request, ns::Data uploadData, std::string uploadMIMEType, uint32_t chunkSize,
    const std::shared_ptr<GRVHTTPFetcherService>& fetcherService) {
  // The data and file-handle makers differ only in which source setLocationURL receives; without a
  // location they start with the first request.
  auto fetcher = uploadFetcherWithRequest(std::optional<ns::URLRequest>(request), fetcherService);
  fetcher->setLocationURL(std::nullopt, std::move(uploadData), nullptr, std::move(uploadMIMEType), chunkSize);
  return fetcher;
}

std::shared_ptr<GRVHTTPUploadFetcher> GRVHTTPUploadFetcher::uploadFetcherWithRequest(
    const ns::URLRequest& request, FileHandle uploadFileHandle, std::string uploadMIMEType, uint32_t chunkSize,
    const std::shared_ptr<GRVHTTPFetcherService>& fetcherService) {
  auto fetcher = uploadFetcherWithRequest(std::optional<ns::URLRequest>(request), fetcherService);
  fetcher->setLocationURL(std::nullopt, std::nullopt, std::move(uploadFileHandle), std::move(uploadMIMEType),
                          chunkSize);
  return fetcher;
}

std::shared_ptr<GRVHTTPUploadFetcher> GRVHTTPUploadFetcher::uploadFetcherWithLocation(
    const ns::URL& location, FileHandle uploadFileHandle, std::string uploadMIMEType, uint32_t chunkSize,
    const std::shared_ptr<GRVHTTPFetcherService>& fetcherService) {
  // Given a location, the fetcher has no request of its own and is marked as a restarted upload,
  // so it begins with a status query.
  auto fetcher = uploadFetcherWithRequest(std::nullopt, fetcherService);
  fetcher->setLocationURL(location, std::nullopt, std::move(uploadFileHandle), std::move(uploadMIMEType), chunkSize);
  return fetcher;
}

GRVHTTPUploadFetcher::GRVHTTPUploadFetcher(std::optional<ns::URLRequest> request)
    : GRVHTTPFetcher(std::move(request)) {}

GRVHTTPUploadFetcher::~GRVHTTPUploadFetcher() = default;

void GRVHTTPUploadFetcher::setLocationURL(std::optional<ns::URL> location, std::optional<ns::Data> uploadData,
                                          FileHandle uploadFileHandle, std::string uploadMIMEType,
                                          uint32_t chunkSize) {
  // A restarted upload skips the first request in beginFetchWithDelegate.
  isRestartedUpload_ = location.has_value();
  {
    std::lock_guard lock(uploadMutex_);
    locationURL_ = std::move(location);
  }
  uploadData_ = std::move(uploadData);
  uploadFileHandle_ = std::move(uploadFileHandle);
  uploadMIMEType_ = std::move(uploadMIMEType);
  chunkSize_ = chunkSize;
  // The -1 sentinels mean the file is not yet measured and no chunk has reported a status. They
  // are set before fullUploadLength runs below, so the new source is measured.
  fileLength_ = -1;
  statusCode_ = -1;
  if (auto request = mutableRequest()) {
    // The full length must be known before the first request, so it is measured here from the
    // source just stored.
    request->setValue(format("%llu", fullUploadLength()), "X-Upload-Content-Length");
    request->setValue(uploadMIMEType_, "X-Upload-Content-Type");
    setMutableRequest(std::move(request));
  }
}

// --- The data.

uint64_t GRVHTTPUploadFetcher::fullUploadLength() {
  // Data in memory wins. Otherwise the file is measured once, by seeking to its end, and the
  // length is cached in fileLength_. A failed tellg gives 0, and so does having no source.
  if (uploadData_) return uploadData_->size();
  if (fileLength_ < 0 && uploadFileHandle_) {
    // Clearing first lets the seek work after an earlier read left eof or fail set.
    uploadFileHandle_->clear();
    uploadFileHandle_->seekg(0, std::ios::end);
    const auto end = uploadFileHandle_->tellg();
    fileLength_ = end < 0 ? 0 : static_cast<int64_t>(end);
  }
  return fileLength_ < 0 ? 0 : static_cast<uint64_t>(fileLength_);
}

std::optional<ns::Data> GRVHTTPUploadFetcher::uploadSubdataWithOffset(uint64_t offset, uint64_t length) {
  if (uploadData_) {
    // The check compares length with size - offset, so offset + length cannot overflow. Example:
    // size 100, offset 90, length 20 fails because 20 > 10.
    if (offset > uploadData_->size() || length > uploadData_->size() - offset) return std::nullopt;
    return ns::Data(uploadData_->begin() + static_cast<ptrdiff_t>(offset),
                    uploadData_->begin() + static_cast<ptrdiff_t>(offset + length));
  }
  if (!uploadFileHandle_) return std::nullopt;
  std::istream& file = *uploadFileHandle_;
  file.clear();
  file.seekg(static_cast<std::streamoff>(offset));
  ns::Data data(length);
  if (length) file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(length));
  // A failed seek or a short read gives nullopt, so a chunk is never sent with fewer bytes than
  // its Content-Range states. A length of 0 reads nothing and returns empty data.
  if (!file || static_cast<uint64_t>(file.gcount()) != length) {
    ns::logf("uploadFileHandle exception: %s", "could not read the upload file at its offset");
    return std::nullopt;
  }
  return data;
}

// --- Location.

std::optional<ns::URL> GRVHTTPUploadFetcher::locationURL() const {
  std::lock_guard lock(uploadMutex_);
  return locationURL_;
}

void GRVHTTPUploadFetcher::setLocationURL(std::optional<ns::URL> location) {
  LocationChangeBlock block;
  {
    std::lock_guard lock(uploadMutex_);
    // Locations are compared by absolute string; two absent locations count as the same, and then
    // the block is not called.
    const bool same = location.has_value() == locationURL_.has_value() &&
                      (!location || location->absoluteString() == locationURL_->absoluteString());
    if (same) return;
    locationURL_ = location;
    block = locationChangeBlock_;
  }
  // The block is copied under the lock but called after it is released, so it runs without holding
  // uploadMutex_.
  if (block) block(location);
}

void GRVHTTPUploadFetcher::setLocationChangeBlock(LocationChangeBlock block) {
  std::lock_guard lock(uploadMutex_);
  locationChangeBlock_ = std::move(block);
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPUploadFetcher::chunkFetcher() const {
  std::lock_guard lock(uploadMutex_);
  return chunkFetcher_;
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPUploadFetcher::activeFetcher() {
  // This returns the chunk in flight when there is one, and otherwise the upload fetcher itself.
  if (auto chunk = chunkFetcher()) return chunk;
  return self();
}

// --- Status and headers.

int GRVHTTPUploadFetcher::statusCode() const {
  const int status = statusCode_.load();
  // This stays the base status until a chunk finishes; from then on it is the last chunk's status.
  return status == -1 ? GRVHTTPFetcher::statusCode() : status;
}

std::optional<ns::HTTPHeaderFields> GRVHTTPUploadFetcher::responseHeaders() const {
  {
    std::lock_guard lock(uploadMutex_);
    // Headers copied from a finished chunk take precedence over the first request's headers.
    if (responseHeaders_) return responseHeaders_;
  }
  return GRVHTTPFetcher::responseHeaders();
}

// --- Starting and stopping.

bool GRVHTTPUploadFetcher::beginFetchWithCompletionHandler(CompletionHandler handler) {
  // An existing connection means a fetch is already running, and it is left alone. The handler is
  // kept apart because the base completion block is taken over by firstRequestEnded.
  if (connection()) return false;
  delegateCompletionBlock_ = std::move(handler);
  return beginFetchWithDelegate(nullptr, nullptr);
}

bool GRVHTTPUploadFetcher::beginFetchWithDelegate(std::shared_ptr<ns::Object> delegate,
                                                  FinishedSelector finishedSelector) {
  // The base begins again to retry the first request; that is not a new upload.
  if (isFirstRequestRunning_) return GRVHTTPFetcher::beginFetchWithDelegate(std::move(delegate), nullptr);

  delegateFinishedSelector_ = std::move(finishedSelector);
  // Without sent-data callbacks, progress is reported only at chunk boundaries through
  // reportProgressManually.
  needsManualProgress_ = !doesSupportSentDataCallback();
  const auto body = postData();
  // The first request's body is counted into the expected total of every progress report.
  initialBodyLength_ = body ? body->size() : 0;
  // Clearing hasReported_ here lets a fetcher that has already reported run again.
  hasReported_ = false;

  if (isRestartedUpload_) {
    // A paused restart does nothing yet; resumeFetching later sends the status query.
    if (isPaused_) return true;
    if (delegate) {
      setDelegate(std::move(delegate));
      setFinishedSelector(delegateFinishedSelector_);
    }
    // A restart starts with a status query (offset -1), so the server's 308 tells where to go on.
    uploadNextChunkWithOffset(-1);
    return true;
  }

  isFirstRequestRunning_ = true;
  firstRequestReported_ = false;
  std::weak_ptr<GRVHTTPUploadFetcher> weak = std::static_pointer_cast<GRVHTTPUploadFetcher>(self());
  // The weak capture keeps this block from holding the fetcher alive.
  setCompletionBlock([weak](const std::optional<ns::Data>& data, const ns::ErrorPtr& error) {
    if (auto me = weak.lock()) me->firstRequestEnded(data, error);
  });
  return GRVHTTPFetcher::beginFetchWithDelegate(std::move(delegate), nullptr);
}

void GRVHTTPUploadFetcher::firstRequestEnded(const std::optional<ns::Data>& data, const ns::ErrorPtr& error) {
  isFirstRequestRunning_ = false;
  // When called from inside connectionDidFinishLoading, the data is stashed and that method makes
  // the report. Otherwise, as for a failure that ends elsewhere, the report is made here and
  // clears the location.
  if (isHandlingFirstResponse_) {
    // connectionDidFinishLoading goes on from here and makes the one report.
    firstRequestReported_ = true;
    firstRequestData_ = data;
    return;
  }
  invokeFinalCallbacksWithData(data, error, true);
}

void GRVHTTPUploadFetcher::connectionDidFinishLoading(ns::URLConnection& connection) {
  // Holding self keeps this object alive through the base call, which may drop other references.
  auto me = self();
  firstRequestReported_ = false;
  isHandlingFirstResponse_ = true;
  // The flags around this call show whether the base ran firstRequestEnded during it.
  GRVHTTPFetcher::connectionDidFinishLoading(connection);
  isHandlingFirstResponse_ = false;
  if (!firstRequestReported_) return;  // retrying, or not this fetcher's connection
  firstRequestReported_ = false;
  const std::optional<ns::Data> data = std::move(firstRequestData_);
  firstRequestData_.reset();

  int status = GRVHTTPFetcher::statusCode();
  if (status < 300) {
    std::optional<ns::URL> location;
    if (auto headers = GRVHTTPFetcher::responseHeaders()) {
      // A Location header is resolved against the request's URL, so a relative value works. Then
      // the initial body counts as sent, and the first chunk goes at offset 0 unless the fetcher
      // is paused.
      if (auto text = headers->value("Location"); text && !text->empty()) {
        auto request = mutableRequest();
        location = request ? ns::URL::URLWithString(*text, request->url()) : ns::URL::URLWithString(*text);
      }
    }
    if (location) {
      setLocationURL(std::move(location));
      initialBodySent_ = initialBodyLength_;
      if (needsManualProgress_) reportProgressManually();
      if (!isPaused_) uploadNextChunkWithOffset(0);
      return;
    }
    // A success without a usable Location cannot go on, so it is reported as a 501 status error; a
    // status of 300 or more is reported with its own code.
    status = 501;
  }
  invokeFinalCallbacksWithData(data, statusError(status, data), true);
}

void GRVHTTPUploadFetcher::pauseFetching() {
  isPaused_ = true;
  endStallTimer();
  // Dropping the chunk loses its progress; resumeFetching asks the server where to go on instead.
  destroyChunkFetcher();
}

void GRVHTTPUploadFetcher::resumeFetching() {
  if (!isPaused_) return;
  isPaused_ = false;
  uploadNextChunkWithOffset(-1);
}

void GRVHTTPUploadFetcher::stopFetching() {
  endStallTimer();
  destroyChunkFetcher();
  isFirstRequestRunning_ = false;
  // The stored callbacks are cleared before the base stop, so a report that still arrives finds no
  // stored completion to call.
  delegateCompletionBlock_ = nullptr;
  delegateFinishedSelector_ = nullptr;
  GRVHTTPFetcher::stopFetching();
}

void GRVHTTPUploadFetcher::destroyChunkFetcher() {
  std::shared_ptr<GRVHTTPFetcher> chunk;
  {
    std::lock_guard lock(uploadMutex_);
    // The chunk is taken out under the lock but stopped outside it.
    chunk = std::move(chunkFetcher_);
    chunkFetcher_.reset();
  }
  if (!chunk) return;
  chunk->stopFetching();
  chunk->setProperties({});
}

// --- Chunks.

void GRVHTTPUploadFetcher::uploadNextChunkWithOffset(int64_t offset) { uploadNextChunkWithOffset(offset, properties()); }

void GRVHTTPUploadFetcher::uploadNextChunkWithOffset(int64_t offset, const ns::Dictionary& fetcherProperties) {
  const uint64_t full = fullUploadLength();
  const uint64_t chunkSize = chunkSize_.load();
  ns::Data body;
  std::string range;
  uint64_t length = 0;
  // A negative offset, or one at or past the end of a non-empty upload, turns this chunk into a
  // status query that sends no bytes.
  const bool statusQuery = offset < 0 || (full > 0 && static_cast<uint64_t>(offset) >= full);
  if (full == 0) {
    range = "bytes */0";
    offset = 0;
  } else if (statusQuery) {
    // Also where a server claims more than there is: ask it what it holds instead of sending an
    // empty or negative range.
    range = format("bytes */%llu", full);
    offset = 0;
  } else {
    const uint64_t start = static_cast<uint64_t>(offset);
    const uint64_t left = full - start;
    // Example with chunk size 10000 and 25000 bytes: offsets 0 and 10000 send 10000 each, and
    // 20000 sends the last 5000. With 22000 bytes, offset 10000 has 12000 left, under 12500, so it
    // sends all 12000.
    length = (left < chunkSize + kChunkSlack || start + chunkSize > full) ? left : chunkSize;
    auto subdata = uploadSubdataWithOffset(start, length);
    if (!subdata) {
      // A failed read ends the upload but keeps the location URL set.
      invokeFinalCallbacksWithData(std::nullopt,
                                   ns::Error::make(kGRVHTTPFetcherErrorDomain, kGRVHTTPFetcherErrorChunkUploadFailed),
                                   false);
      return;
    }
    body = std::move(*subdata);
    range = rangeText(start, start + length - 1, full);
  }
  // Status queries use 0, so progress computed during them adds nothing for this chunk.
  currentOffset_ = static_cast<uint64_t>(offset);

  const std::optional<ns::URL> location = locationURL();
  std::optional<ns::URLRequest> chunkRequest;
  if (location) {
    ns::URLRequest request(*location);
    request.setHTTPMethod("PUT");
    if (auto own = mutableRequest()) {
      if (auto agent = own->valueForHTTPHeaderField("User-Agent"); agent && !agent->empty()) {
        request.setValue(*agent, "User-Agent");
      }
    }
    request.setValue(range, "Content-Range");
    // Status queries send a Content-Length of 0.
    request.setValue(format("%llu", length), "Content-Length");
    request.setValue(uploadMIMEType_, "Content-Type");
    chunkRequest = std::move(request);
  }

  auto chunk = std::make_shared<ChunkFetcher>(chunkRequest);
  chunk->setDelegateQueue(delegateQueue());
  chunk->setRunLoopModes(runLoopModes());
  chunk->setProperties(fetcherProperties);
  chunk->setPostData(std::move(body));
  if (isRetryEnabled()) {
    chunk->setRetryEnabled(true);
    chunk->setMaxRetryInterval(maxRetryInterval());
    // Retries of a chunk go through chunkFetcherWillRetry, which turns them into status queries.
    chunk->setRetrySelector(GRVHTTPFetcher::selector(&GRVHTTPUploadFetcher::chunkFetcherWillRetry));
  }
  chunk->setSentDataSelector(sentDataSelector());
  if (cookieStorageMethod() == kGRVHTTPFetcherCookieStorageMethodFetchHistory) chunk->setFetchHistory(fetchHistory());
  chunk->setCookieStorageMethod(cookieStorageMethod());
  // The comment is tagged with this chunk's range, except when it is the default one.
  if (const std::string own = comment(); own != kDefaultComment) chunk->setComment(own + " (" + range + ")");

  if (chunkRequest) setMutableRequest(chunkRequest);
  {
    std::lock_guard lock(uploadMutex_);
    // The chunk is stored before it begins, so the identity check in chunkFetcherFinished matches
    // even when the chunk reports during the begin call.
    chunkFetcher_ = chunk;
  }
  if (!chunk->beginFetchWithDelegate(self(), GRVHTTPFetcher::selector(&GRVHTTPUploadFetcher::chunkFetcherFinished))) {
    // A chunk that cannot begin ends the upload and clears the location.
    destroyChunkFetcher();
    invokeFinalCallbacksWithData(
        std::nullopt, ns::Error::make(kGRVHTTPFetcherErrorDomain, kGRVHTTPFetcherErrorChunkUploadFailed), true);
  }
}

void GRVHTTPUploadFetcher::chunkFetcherFinished(GRVHTTPFetcher& chunkFetcher, const std::optional<ns::Data>& data,
                                                const ns::ErrorPtr& error) {
  // A chunk dropped by pause, stop or a newer chunk may still report late; such reports are
  // ignored.
  if (&chunkFetcher != this->chunkFetcher().get()) return;  // a dropped chunk's late report
  // The status and headers are copied, so statusCode() and responseHeaders() show the last chunk's
  // reply.
  statusCode_ = chunkFetcher.statusCode();
  {
    std::lock_guard lock(uploadMutex_);
    responseHeaders_ = chunkFetcher.responseHeaders();
  }
  if (error && error->domain() == kGRVHTTPFetcherStatusDomain && error->code() == 308) {
    handleResumeIncompleteStatusForChunkFetcher(chunkFetcher);
    return;
  }
  if (error) {
    destroyChunkFetcher();
    // Other errors are reported again in the status domain with only their code, and the location
    // stays set.
    invokeFinalCallbacksWithData(data, ns::Error::make(kGRVHTTPFetcherStatusDomain, error->code()), false);
    return;
  }
  setDownloadedData(data);
  if (needsManualProgress_) {
    // A finished upload reports its full length as sent.
    currentOffset_ = fullUploadLength();
    reportProgressManually();
  }
  destroyChunkFetcher();
  // Success is reported once, and the location is cleared.
  invokeFinalCallbacksWithData(data, nullptr, true);
}

void GRVHTTPUploadFetcher::handleResumeIncompleteStatusForChunkFetcher(GRVHTTPFetcher& chunkFetcher) {
  auto headers = chunkFetcher.responseHeaders();
  // A missing or malformed Range header gives 0, so the upload starts over from the beginning.
  // Example: "bytes=0-9999" in a 25000-byte upload gives a next offset of 10000.
  const uint64_t next = offsetAfterRange(headers ? headers->value("Range") : std::nullopt);
  const uint64_t chunkStart = currentOffset_.load();
  currentOffset_ = next;
  if (needsManualProgress_) reportProgressManually();
  if (headers) {
    if (auto text = headers->value("Location"); text && !text->empty()) {
      const auto current = locationURL();
      // A new Location header is resolved against the current location and replaces it.
      auto location = current ? ns::URL::URLWithString(*text, *current) : ns::URL::URLWithString(*text);
      if (location) setLocationURL(std::move(location));
    }
  }
  // The properties and body are read before destroyChunkFetcher, which clears the chunk's
  // properties.
  const ns::Dictionary properties = chunkFetcher.properties();
  const auto posted = chunkFetcher.postData();
  const bool sentData = posted && !posted->empty();
  destroyChunkFetcher();
  const uint64_t full = fullUploadLength();
  // A next offset past the end becomes -1, a status query.
  const int64_t nextOffset = next > full ? -1 : static_cast<int64_t>(next);
  // A reply that holds nothing new (a range that did not grow past the chunk's start, one past the
  // end, or any 308 to an empty upload) would otherwise be answered at once, without end.
  const bool stalled = full == 0 || next > full || (sentData && next <= chunkStart);
  if (!stalled) {
    stalledReplies_ = 0;
    lastStallWait_ = 0;
    uploadNextChunkWithOffset(nextOffset, properties);
    return;
  }
  // One such reply is a chunk lost on the way and is answered at once; more wait as retries do,
  // and the upload fails where the retries would give up.
  if (stalledReplies_++ == 0) {
    uploadNextChunkWithOffset(nextOffset, properties);
    return;
  }
  const double first = minRetryInterval() > 0 ? minRetryInterval() : 1.0;
  const double cap = maxRetryInterval() > 0 ? maxRetryInterval() : 600.0;
  const double factor = retryFactor() >= 1.5 ? retryFactor() : 2.0;
  // Example with defaults of 1, 2.0 and 600: the second stalled reply waits 1 second, later ones
  // 2, 4 and so on up to 512. The next wait would be 1024, which reaches the cap, so the upload
  // ends with a 308 status error and the location stays set.
  const double wait = lastStallWait_ > 0 ? lastStallWait_ * factor : first;
  if (wait >= cap) {
    invokeFinalCallbacksWithData(std::nullopt, statusError(308, std::nullopt), false);
    return;
  }
  lastStallWait_ = wait;
  beginStallTimer(wait, nextOffset, properties);
}

void GRVHTTPUploadFetcher::beginStallTimer(double wait, int64_t offset, const ns::Dictionary& properties) {
  auto me = std::static_pointer_cast<GRVHTTPUploadFetcher>(self());
  // Off the main thread with a delegate queue, the whole call moves to the main run loop, where
  // the timer is then added.
  if (delegateQueue() && !ns::RunLoop::isMainThread()) {
    // As the retry timers: on the main run loop when callbacks go to a queue.
    ns::RunLoop::main().perform([me, wait, offset, properties] { me->beginStallTimer(wait, offset, properties); });
    return;
  }
  // The timer holds the fetcher until it fires. Once it fires, nothing is sent if the upload has
  // reported or was paused in the meantime.
  auto timer = ns::Timer::timer(wait, false, [me, offset, properties](ns::Timer&) {
    me->endStallTimer();
    if (me->hasReported_ || me->isPaused_) return;
    me->uploadNextChunkWithOffset(offset, properties);
  });
  {
    std::lock_guard lock(uploadMutex_);
    stallTimer_ = timer;
  }
  (delegateQueue() ? ns::RunLoop::main() : ns::RunLoop::current()).addTimer(timer);
  // This notification pairs with the stop notification that endStallTimer posts.
  ns::NotificationCenter::defaultCenter().postNotificationName(kGRVHTTPFetcherRetryDelayStartedNotification,
                                                               ns::Value(shared_from_this()));
}

void GRVHTTPUploadFetcher::endStallTimer() {
  std::shared_ptr<ns::Timer> timer;
  {
    std::lock_guard lock(uploadMutex_);
    // The timer is taken out under the lock and invalidated outside it.
    timer = std::move(stallTimer_);
    stallTimer_.reset();
  }
  // The stop notification is posted only when a timer existed, so it always follows a start.
  if (!timer) return;
  timer->invalidate();
  ns::NotificationCenter::defaultCenter().postNotificationName(kGRVHTTPFetcherRetryDelayStoppedNotification,
                                                               ns::Value(shared_from_this()));
}

bool GRVHTTPUploadFetcher::chunkFetcherWillRetry(GRVHTTPFetcher& chunkFetcher, bool suggestedWillRetry,
                                                 const ns::ErrorPtr& error) {
  // A 308 is never retried; handleResumeIncompleteStatusForChunkFetcher handles it instead.
  if (error && error->domain() == kGRVHTTPFetcherStatusDomain && error->code() == 308) return false;
  bool willRetry = suggestedWillRetry;
  // The delegate's retry selector and then the retry block may each overrule the suggested answer.
  if (auto selector = retrySelector()) {
    if (auto target = delegate()) willRetry = selector(*target, *this, willRetry, error);
  }
  if (auto block = retryBlock()) willRetry = block(willRetry, error);
  if (willRetry) {
    // What reached the server is unknown: ask it, and its 308 says where to go on.
    if (auto request = chunkFetcher.mutableRequest()) {
      // The retried request becomes a status query with an empty body, and currentOffset_ is reset
      // to match.
      request->setValue(format("bytes */%llu", fullUploadLength()), "Content-Range");
      request->setValue("0", "Content-Length");
      request->setHTTPBody(ns::Data());
      chunkFetcher.setMutableRequest(std::move(request));
    }
    chunkFetcher.setPostData(ns::Data());
    currentOffset_ = 0;
  }
  return willRetry;
}

// --- Progress.

void GRVHTTPUploadFetcher::setSentDataSelector(SentDataSelector selector) {
  // The delegate's selector is kept here rather than given to the base class, so that every
  // progress report goes through uploadFetcherDidSendBytes.
  delegateSentDataSelector_ = std::move(selector);
}

GRVHTTPFetcher::SentDataSelector GRVHTTPUploadFetcher::sentDataSelector() const {
  // With no listener, or with manual progress, chunks get no selector; otherwise their reports
  // come back to this upload fetcher as their delegate.
  if ((!delegateSentDataSelector_ && !sentDataBlock()) || needsManualProgress_) return nullptr;
  // A chunk's delegate is the upload fetcher.
  return [](ns::Object& target, GRVHTTPFetcher&, int64_t bytesSent, int64_t totalBytesSent, int64_t) {
    if (auto* upload = dynamic_cast<GRVHTTPUploadFetcher*>(&target)) {
      upload->uploadFetcherDidSendBytes(bytesSent, totalBytesSent);
    }
  };
}

void GRVHTTPUploadFetcher::connectionDidSendBodyData(ns::URLConnection& connection, int64_t bytesWritten,
                                                     int64_t totalBytesWritten, int64_t) {
  // Only this fetcher's own connection, the first request, counts here; chunks report through
  // sentDataSelector.
  if (&connection != this->connection().get()) return;
  if (!needsManualProgress_) uploadFetcherDidSendBytes(bytesWritten, totalBytesWritten);
}

void GRVHTTPUploadFetcher::uploadFetcherDidSendBytes(int64_t bytesSent, int64_t totalBytesSent) {
  const int64_t total =
      static_cast<int64_t>(currentOffset_.load()) + totalBytesSent + static_cast<int64_t>(initialBodySent_);
  const int64_t expected = static_cast<int64_t>(initialBodyLength_ + fullUploadLength());
  invokeSentDataCallback(delegateSentDataSelector_, delegate(), bytesSent, total, expected);
  if (auto block = sentDataBlock()) block(bytesSent, total, expected);
}

// Reporting 0 for the chunk makes the total equal the current offset plus the initial body.
void GRVHTTPUploadFetcher::reportProgressManually() { uploadFetcherDidSendBytes(0, 0); }

// --- The one report.

void GRVHTTPUploadFetcher::invokeFinalCallbacksWithData(const std::optional<ns::Data>& data,
                                                        const ns::ErrorPtr& error, bool shouldInvalidateLocation) {
  auto me = self();
  // Only the first report counts; later calls return here until beginFetchWithDelegate clears the
  // flag.
  if (hasReported_) return;
  hasReported_ = true;
  isFirstRequestRunning_ = false;
  // Clearing the location calls the location-change block with nullopt, when the location was set,
  // before that block is dropped below.
  if (shouldInvalidateLocation) setLocationURL(std::nullopt);
  const FinishedSelector selector = std::move(delegateFinishedSelector_);
  // The stored callbacks are taken out and cleared before any is called; then the selector runs
  // first and the completion block after it.
  const CompletionHandler completion = std::move(delegateCompletionBlock_);
  delegateFinishedSelector_ = nullptr;
  delegateCompletionBlock_ = nullptr;
  invokeFetchCallback(selector, delegate(), data, error);
  if (completion) completion(data, error);
  setLocationChangeBlock(nullptr);
  releaseCallbacks();
}
