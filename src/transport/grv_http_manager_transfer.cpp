// The file transfers and cancellation of GRVHTTPManager.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/log.h"
#include "platform/foundation/property_list.h"
#include "src/transport/grv_http_manager.h"

namespace {

constexpr int kFileReadNoSuchFileError = 260;
constexpr int kFileWriteUnknownError = 512;

// Every file error here is built the same way: kCocoaErrorDomain, the given code, and the path
// under the NSFilePath key of its user info.
ns::ErrorPtr fileError(int code, const std::string& path) {
  return ns::Error::make(ns::kCocoaErrorDomain, code, ns::Dictionary{{"NSFilePath", path}});
}

// Puts the downloaded part in place: appended to what is there for a partial reply, in place of
// it for a whole one.
ns::ErrorPtr placeDownload(const std::string& partPath, const std::string& path, bool partial) {
  std::error_code ec;
  // A failed rename reports kFileWriteUnknownError and leaves the part file where it is.
  if (!partial) {
    std::filesystem::rename(partPath, path, ec);
    return ec ? fileError(kFileWriteUnknownError, path) : nullptr;
  }
  {
    // The inner block closes both streams before the part file is removed. Example: 1000 bytes at
    // path plus a 500-byte part from a 206 leave 1500 bytes at path.
    std::ifstream in(partPath, std::ios::binary);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!in || !out) return fileError(kFileWriteUnknownError, path);
    out << in.rdbuf();
    out.flush();
    // A failed copy or flush reports an error and keeps the part file.
    if (!out) return fileError(kFileWriteUnknownError, path);
  }
  // A failed removal only sets ec and is not reported; the download still counts as placed.
  std::filesystem::remove(partPath, ec);
  return nullptr;
}

}  // namespace

// Builds the form body in order: for each field a CRLF, the boundary line, a Content-Disposition
// header and the value (description() for non-strings); then the file part with its filename and
// octet-stream type; then the raw file bytes and the closing boundary ending in "--". The body
// starts with a CRLF before the first boundary, and kUploadBoundary must match the one
// uploadWithURL names in Content-Type.
ns::Data GRVHTTPManager::multipartBody(const ns::Dictionary& postInfo, const std::string& fileKey,
                                       const std::string& fileName, const ns::Data& file) {
  const std::string boundary = kUploadBoundary;
  std::string text;
  for (const auto& [key, value] : postInfo) {
    text += "\r\n--" + boundary + "\r\n";
    text += "Content-Disposition: form-data; name=\"" + key.stringValue() + "\"\r\n\r\n";
    text += value.isString() ? value.stringValue() : value.description();
  }
  text += "\r\n--" + boundary + "\r\n";
  text += "Content-Disposition: form-data; name=\"" + fileKey + "\"; filename=\"" + fileName + "\"\r\n";
  text += "Content-Type: application/octet-stream\r\n\r\n";
  ns::Data body = ns::dataFromString(text);
  // The file bytes are appended as Data after the text is converted, so they never pass through
  // string conversion.
  body.insert(body.end(), file.begin(), file.end());
  std::string closing = "\r\n--" + boundary + "--\r\n";
  body.insert(body.end(), closing.begin(), closing.end());
  return body;
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPManager::downloadWithURL(
    const std::string& url, std::optional<ns::Dictionary> postInfo, double timeoutInterval,
    std::optional<ns::HTTPHeaderFields> headers, std::shared_ptr<ns::Object> owner, const std::string& path,
    DataLengthBlock receiveDataLengthBlock, CompleteDownloadHandle completeDownloadHandle,
    CompleteDownloadBlock completeDownloadBlock) {
  std::error_code ec;
  // A missing or unreadable file gives an error here and counts as 0 bytes, so the request then
  // asks for bytes=0-, the whole resource.
  auto size = std::filesystem::file_size(path, ec);
  const int64_t existing = ec ? 0 : static_cast<int64_t>(size);
  // The fetcher moves a complete reply to its download path; resuming then needs the old bytes
  // kept apart until the status says whether to append or replace.
  const std::string partPath = path + ".part";
  // Any stale part file from an earlier attempt is removed, so the fetcher starts it empty.
  std::filesystem::remove(partPath, ec);

  auto fetcher = getDownloadFetcherWithURL(url);
  fetcher->setDownloadPath(partPath);
  setTimeout(*fetcher, timeoutInterval);
  std::optional<ns::Data> body;
  if (postInfo) body = ns::dataFromString(formText(*postInfo));
  applyBody(*fetcher, body, headers);
  if (auto request = fetcher->mutableRequest()) {
    // The range asks only for what path lacks. A server that honours it answers 206 and its bytes
    // are appended; one that ignores it sends the whole body, which then replaces path.
    request->setValue("bytes=" + std::to_string(existing) + "-", "range");
    fetcher->setMutableRequest(std::move(request));
  }

  std::weak_ptr<GRVHTTPFetcher> weakFetcher = fetcher;
  if (receiveDataLengthBlock) {
    fetcher->setReceivedDataBlock([weakFetcher, existing, receiveDataLengthBlock](const ns::Data*) {
      auto strong = weakFetcher.lock();
      // Nothing is reported once the fetcher is gone; the weak capture keeps this block from
      // holding the fetcher alive.
      if (!strong) return;
      auto response = strong->response();
      // Progress counts toward the final file, so with a 206 the bytes already on disk are added.
      // Example: 1000 bytes existing, a 206 expecting 500 and 200 received reports 1200 of 1500; a
      // 200 with the same numbers reports 200 of 500. An unknown expected length reports a total
      // of -1.
      const int64_t base = (response && response->statusCode() == 206) ? existing : 0;
      int64_t expected = response ? response->expectedContentLength() : ns::HTTPURLResponse::kUnknownLength;
      int64_t total = expected < 0 ? -1 : expected + base;
      receiveDataLengthBlock(static_cast<int64_t>(strong->downloadedLength()) + base, total);
    });
  }

  // Held strongly until it has reported, as for ordinary requests.
  fetcher->beginFetchWithCompletionHandler([fetcher, owner, partPath, path, completeDownloadHandle,
                                            completeDownloadBlock](const std::optional<ns::Data>&,
                                                                   const ns::ErrorPtr& fetchError) {
    ns::ErrorPtr error = fetchError;
    // A failed fetch passes on its own error and leaves the part file unplaced; a successful one
    // is placed, appending only when the status is 206.
    if (!error) error = placeDownload(partPath, path, fetcher->statusCode() == 206);
    // Both completions run on the main queue while the fetch's completion waits for them: the
    // block first, then the handle, and the handle only when an owner was given.
    ns::dispatch::mainQueue()->sync([&] {
      if (completeDownloadBlock) completeDownloadBlock(error);
      if (owner && completeDownloadHandle) completeDownloadHandle(*owner, error);
    });
  });
  return fetcher;
}

std::shared_ptr<GRVHTTPFetcher> GRVHTTPManager::uploadWithURL(
    const std::string& url, std::optional<ns::Dictionary> postInfo, double timeoutInterval,
    std::optional<ns::HTTPHeaderFields> headers, std::shared_ptr<ns::Object> owner, const std::string& fileKey,
    const std::string& fileName, const std::string& path, DataLengthBlock sendDataLengthBlock,
    CompletionHandle completeUploadHandle, CompletionBlock completeUploadBlock) {
  auto fetcher = getDownloadFetcherWithURL(url);
  setTimeout(*fetcher, timeoutInterval);
  auto file = ns::dataWithContentsOfFile(path);
  // When the file cannot be read, the fetch is never begun. The completions get, asynchronously on
  // the main queue, a result holding only the request, and a kFileReadNoSuchFileError for path.
  // The unstarted fetcher is still returned.
  if (!file) {
    // Sending the form without its file would pass for a successful upload.
    auto result = GRVHTTPResult::createHTTPResultWithRequest(fetcher->mutableRequest(), std::nullopt, std::nullopt);
    auto error = fileError(kFileReadNoSuchFileError, path);
    ns::dispatch::mainQueue()->async([owner, result, error, completeUploadHandle, completeUploadBlock] {
      if (completeUploadBlock) completeUploadBlock(result, error);
      if (owner && completeUploadHandle) completeUploadHandle(*owner, result, error);
    });
    return fetcher;
  }

  if (auto request = fetcher->mutableRequest()) {
    // Order matters here: caller headers can replace this default User-Agent, but Content-Type is
    // set last, so it always names the boundary that multipartBody uses.
    request->setValue("velmor app", "User-Agent");
    if (headers) {
      for (const auto& [name, value] : *headers) request->setValue(value, name);
    }
    request->setValue(std::string("multipart/form-data; boundary=") + kUploadBoundary, "Content-Type");
    fetcher->setMutableRequest(std::move(request));
  }
  // A missing form becomes an empty dictionary, and the body then holds only the file part.
  ns::Dictionary form = postInfo.value_or(ns::Dictionary{});
  for (const auto& [key, value] : form) {
    ns::logf("%s,%s", key.stringValue().c_str(), (value.isString() ? value.stringValue() : value.description()).c_str());
  }
  fetcher->setPostData(multipartBody(form, fileKey, fileName, *file));

  if (sendDataLengthBlock) {
    // The per-call byte count is dropped; the caller gets the total sent and the total expected.
    fetcher->setSentDataBlock([sendDataLengthBlock](int64_t, int64_t totalBytesSent, int64_t totalBytesExpected) {
      sendDataLengthBlock(totalBytesSent, totalBytesExpected);
    });
  }
  fetcher->beginFetchWithCompletionHandler([fetcher, owner, completeUploadHandle, completeUploadBlock](
                                               const std::optional<ns::Data>& data, const ns::ErrorPtr& error) {
    // The result is built from the fetcher even when the fetch failed, and the fetch error is
    // passed on as it is.
    auto result = resultOfFetch(*fetcher, data);
    ns::dispatch::mainQueue()->sync([&] {
      if (completeUploadBlock) completeUploadBlock(result, error);
      if (owner && completeUploadHandle) completeUploadHandle(*owner, result, error);
    });
  });
  return fetcher;
}

// --- Cancelling

void GRVHTTPManager::cancelFetcherWithURL(const std::string& url) {
  auto parsed = ns::URL::URLWithString(url);
  // A URL that does not parse stops nothing; only fetchers issued by fetcherService_ for that URL
  // are searched.
  if (!parsed) return;
  for (const auto& fetcher : fetcherService_->issuedFetchersWithRequestURL(*parsed)) fetcher->stopFetching();
}

void GRVHTTPManager::cancelDownloadAndUploadFetcher() { downloadService_->stopAllFetchers(); }

void GRVHTTPManager::cancelAllFetcher() {
  // The general service is stopped first, then the one that cancelDownloadAndUploadFetcher stops.
  fetcherService_->stopAllFetchers();
  downloadService_->stopAllFetchers();
}

void GRVHTTPManager::cancelOnlyExceptHighPriorityFetcher() {
  downloadService_->stopAllFetchers();
  // Waiting ones first: stopping a running fetcher would otherwise start one of them.
  for (const auto& hosts : {fetcherService_->delayedHosts(), fetcherService_->runningHosts()}) {
    for (const auto& [host, fetchers] : hosts) {
      for (const auto& fetcher : fetchers) {
        // Only fetchers with a negative service priority are left running.
        if (fetcher->servicePriority() >= 0) fetcher->stopFetching();
      }
    }
  }
}
