/*
 * Drives the cloud-storage requests. Each is a CGI call whose JSON reply carries a ticket, and the
 * upload and download classes then open a second, raw HTTP transfer to the storage host named in
 * that ticket. ZudAzoTransferRequest owns that transfer in autoRequest_, acts as its delegate, and
 * hands the outcome to RZAPIRequest::apiBaseDidResponse as a response built from a kit error code.
 * Uploads send the file in chunks inside a big-endian binary frame and follow the server's reply
 * about which range comes next. Downloads send one request with the ticket's cookie and deliver
 * the whole body.
 */
#include "src/sdk/pemo/request/zudazo_requests.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/url.h"
#include "src/sdk/pemo/request/rezidar_hosts.h"
#include "src/sdk/pemo/request/rz_open_sdk_error_util.h"

// Music and video variants name their photo counterpart as base and list no parameter of their
// own; the thumbnail request adds param_thumb to the download's param_file_id.
RZ_DEFINE_CGI_CLASS(ZudAzo_BaseRequest, RZAPIRequest)
RZ_DEFINE_CGI_CLASS(ZudAzo_get_photo_list_GET, ZudAzo_BaseRequest, {"param_offset"}, {"param_number"})
RZ_DEFINE_CGI_CLASS(ZudAzo_get_music_list_GET, ZudAzo_get_photo_list_GET)
RZ_DEFINE_CGI_CLASS(ZudAzo_get_video_list_GET, ZudAzo_get_photo_list_GET)
RZ_DEFINE_CGI_CLASS(ZudAzo_delete_photo_GET, ZudAzo_BaseRequest, {"param_file_id"})
RZ_DEFINE_CGI_CLASS(ZudAzo_delete_music_GET, ZudAzo_delete_photo_GET)
RZ_DEFINE_CGI_CLASS(ZudAzo_delete_video_GET, ZudAzo_delete_photo_GET)
RZ_DEFINE_CGI_CLASS(ZudAzo_upload_photo_GET, ZudAzo_BaseRequest, {"param_sha"}, {"param_md5"}, {"param_size"},
                    {"param_name"}, {"param_upload_type"})
RZ_DEFINE_CGI_CLASS(ZudAzo_upload_music_GET, ZudAzo_upload_photo_GET)
RZ_DEFINE_CGI_CLASS(ZudAzo_upload_video_GET, ZudAzo_upload_photo_GET)
RZ_DEFINE_CGI_CLASS(ZudAzo_download_photo_GET, ZudAzo_BaseRequest, {"param_file_id"})
RZ_DEFINE_CGI_CLASS(ZudAzo_download_music_GET, ZudAzo_download_photo_GET)
RZ_DEFINE_CGI_CLASS(ZudAzo_download_video_GET, ZudAzo_download_photo_GET)
RZ_DEFINE_CGI_CLASS(ZudAzo_get_photo_thumb_GET, ZudAzo_download_photo_GET, {"param_thumb"})
RZ_DEFINE_CGI_CLASS(ZudAzo_check_record_GET, ZudAzo_BaseRequest, {"param_key"})
RZ_DEFINE_CGI_CLASS(ZudAzo_get_record_GET, ZudAzo_check_record_GET)
RZ_DEFINE_CGI_CLASS(ZudAzo_delete_record_GET, ZudAzo_check_record_GET)
RZ_DEFINE_CGI_CLASS(ZudAzo_create_record_POST, ZudAzo_BaseRequest, {"param_key"}, {"param_value"})
RZ_DEFINE_CGI_CLASS(ZudAzo_modify_record_POST, ZudAzo_create_record_POST)
RZ_DEFINE_CGI_CLASS(ZudAzo_query_all_record_GET, ZudAzo_BaseRequest)

namespace {

// Opens every upload frame and must open every upload reply, where the first four bytes are
// compared against it.
constexpr uint8_t kMagic[4] = {0xAB, 0xCD, 0x98, 0x76};
constexpr uint32_t kHeaderConstant = 1000;
// The key field is always 304 bytes, with the decoded key cut or zero-padded to fit; the digest
// decoded from param_sha must be exactly 20 bytes, or no chunk is sent.
constexpr size_t kKeyFieldSize = 304;
constexpr size_t kDigestSize = 20;
// Upload reply layout: magic, a result code at offset 4 and the body length at offset 12, all
// big-endian; the body starts at 16 with a status byte.
constexpr size_t kReplyHeader = 16;
// A download reply of exactly this size is read as an error frame with its code at offset 4.
constexpr size_t kDownloadErrorSize = 16;

// Values of the status byte at offset 16 of an upload reply.
enum UploadStatus : uint8_t { kSendMore = 0, kComplete = 1, kSendAgain = 2 };

// Most significant byte first: 340 is written as 00 00 01 54.
void put32(ns::Data& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void put16(ns::Data& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

// Needs at + 4 <= size. Every caller checks the reply length before reading.
uint32_t read32(const ns::Data& data, size_t at) {
  return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
         static_cast<uint32_t>(data[at + 2]) << 8 | static_cast<uint32_t>(data[at + 3]);
}

// A ticket value as URL text: strings as they are, numbers in decimal.
std::optional<std::string> ticketText(const ns::Dictionary& ticket, const char* key) {
  // A floating number or any other type gives nullopt, which then fails the ticket checks of the
  // caller.
  const ns::Value value = ticket.get(key);
  if (value.isString()) return *value.asString();
  if (value.isInteger()) return std::to_string(value.int64Value());
  return std::nullopt;
}

bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

std::optional<std::string> textValue(const ns::Value& value) {
  return value.isString() ? std::optional<std::string>(*value.asString()) : std::nullopt;
}

void setStorageHeaders(ns::URLRequest& request) {
  request.setValue(kZudAzoStorageUserAgent, "User-Agent");
  request.setValue("Keep-Alive", "Connection");
  request.setValue("no-cache", "Pragma");
}

}  // namespace

// Spaces are dropped and letters uppercased first, so "ab 0f" gives the bytes AB 0F. An odd digit
// count or any non-hex character gives nullopt rather than partial data.
std::optional<ns::Data> RZ_NSDataFromHex16String(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string digits;
  for (char c : *text) {
    if (c != ' ') digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (digits.size() % 2 != 0) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  ns::Data bytes;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = nibble(digits[i]);
    const int low = nibble(digits[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return bytes;
}

std::optional<std::string> ZudAzo_BaseRequest::APIBaseURL() const {
  return RezidarHosts::url(RezidarService::CloudDrive, "zudazo");
}

// ---- The transfer shared by uploads and downloads ----

ZudAzoTransferRequest::~ZudAzoTransferRequest() {
  // The delegate is cleared before a synchronous cancel, so the request no longer reports to an
  // object being destroyed; dropTransfer defers its cancel instead.
  if (autoRequest_) {
    autoRequest_->setDelegate({});
    autoRequest_->cancel();
  }
}

std::optional<ns::Dictionary> ZudAzoTransferRequest::ticketIn(const std::shared_ptr<APIResponse>& response) {
  // Three checks must all pass: transport retCode 0, a JSON "ret" that is an integer equal to 0,
  // and a "data" dictionary. A string "0" or missing data gives nullopt, and the reply is handled
  // as an ordinary response.
  if (!response || response->retCode() != 0 || !response->jsonResponse()) return std::nullopt;
  const ns::Value ret = response->jsonResponse()->get("ret");
  if (!ret.isInteger() || ret.int64Value() != 0) return std::nullopt;
  const ns::Value data = response->jsonResponse()->get("data");
  return data.isDictionary() ? std::optional<ns::Dictionary>(*data.asDictionary()) : std::optional<ns::Dictionary>();
}

void ZudAzoTransferRequest::startTransfer(const ns::URLRequest& request) {
  dropTransfer();
  // Any earlier transfer is dropped first, so at most one runs. shared_from_this needs the object
  // to be held by a shared_ptr. The params are empty because method, URL and body come from
  // request, which connectWithRequest sends whole.
  autoRequest_ = RezidarRequest::getRequestWithParams({}, request.HTTPMethod(),
                                                      std::dynamic_pointer_cast<RezidarRequestDelegate>(shared_from_this()),
                                                      request.url().absoluteString());
  autoRequest_->connectWithRequest(request);
}

void ZudAzoTransferRequest::dropTransfer() {
  if (!autoRequest_) return;
  autoRequest_->setDelegate({});
  // The request may be the one telling us right now: it is stopped on the next turn, not under
  // its own feet.
  ns::dispatch::mainQueue()->async([old = std::move(autoRequest_)] { old->cancel(); });
  autoRequest_.reset();
}

void ZudAzoTransferRequest::reportResult(int32_t code, std::optional<ns::Dictionary> reply) {
  dropTransfer();
  // The kit code becomes the detail code while retCode is 0. requestDidFailWithError uses retCode
  // 1, so the receiver can tell a storage-level answer from a transport failure.
  auto result = RZOpenSDKErrorUtil::apiResponseFromErrorCode(code);
  result->setRetCode(0);
  result->setUserData(paramUserData());
  if (reply) result->setJsonResponse(std::move(reply));
  // apiBase is nullptr because the result comes from the transfer. Naming the base version skips
  // the upload and download overrides, so no ticket handling starts again.
  RZAPIRequest::apiBaseDidResponse(nullptr, result);
}

void ZudAzoTransferRequest::requestDidFailWithError(RezidarRequest&, const ns::ErrorPtr& error) {
  dropTransfer();
  auto result = RZOpenSDKErrorUtil::apiResponse(RZOpenSDKErrorUtil::openSDKErrorFromOSError(error));
  if (!result) result = RZOpenSDKErrorUtil::apiResponseFromErrorCode(kRZOpenSDKErrorUnknown);
  result->setRetCode(1);
  result->setUserData(paramUserData());
  RZAPIRequest::apiBaseDidResponse(nullptr, result);
}

// ---- Upload ----

void ZudAzo_upload_photo_GET::nextRange(uint32_t location) {
  // The length is the chunk size capped by the bytes left: with 10 bytes and location 8 it is at
  // most 2, and at or past the end it is 0.
  const size_t size = paramUploadData_ ? paramUploadData_->size() : 0;
  rangeLocation_ = location;
  rangeLength_ = static_cast<uint32_t>(std::min<size_t>(kZudAzoChunkSize, size > location ? size - location : 0));
}

void ZudAzo_upload_photo_GET::apiBaseDidResponse(APIBase* apiBase, const std::shared_ptr<APIResponse>& response) {
  // Only a successful ticket reply starts the upload. The first ticket is kept in uploadInfo_ and
  // reused for every chunk, with retries at 0 and the first range at offset 0. If no chunk can be
  // sent, the ticket reply goes to the base handler like any other reply.
  if (const auto ticket = ticketIn(response)) {
    responseProcess(response);
    if (!uploadInfo_) uploadInfo_ = ticket;
    retries_ = 0;
    nextRange(0);
    if (uploadData(*uploadInfo_)) return;
  }
  RZAPIRequest::apiBaseDidResponse(apiBase, response);
}

std::optional<ns::URLRequest> ZudAzo_upload_photo_GET::chunkRequest(const ns::Dictionary& ticket) {
  const auto csum = textValue(ticket.get(kZudAzoUploadCsumInfoKey));
  const auto host = ticketText(ticket, kZudAzoUploadHostInfoKey);
  const auto key = RZ_NSDataFromHex16String(csum);
  const auto digest = RZ_NSDataFromHex16String(textValue(param_sha()));
  const size_t size = paramUploadData_ ? paramUploadData_->size() : 0;
  // No chunk is built once the location reaches the end, which also covers an empty or missing
  // file.
  if (rangeLocation_ >= size) return std::nullopt;
  // Clamps so that location plus length never passes the data, for example after kSendAgain has
  // set a full chunk length.
  if (static_cast<size_t>(rangeLocation_) + rangeLength_ >= size) rangeLength_ = static_cast<uint32_t>(size - rangeLocation_);
  // The ticket fields and the decoded key and digest must all be present before any byte of the
  // frame is built.
  if (!ticket.contains(kZudAzoUploadFileIdInfoKey) || !ticket.contains(kZudAzoUploadPortInfoKey) || !csum || !host ||
      !key || !digest || digest->size() != kDigestSize) {
    return std::nullopt;
  }
  const auto url = ns::URL::URLWithString("http://" + *host + "/fts_handler");
  if (!url) return std::nullopt;

  // Layout, all big-endian: 4 magic, 4 constant, 4 zero and 4 for the length of what follows, then
  // 2+304 key, 2+20 digest, 4 file size, 4 offset, 4 chunk length and the chunk bytes. The fixed
  // part after the 16-byte header is 2+304+2+20+12 = 340 bytes, hence 340 + rangeLength_.
  ns::Data message(kMagic, kMagic + 4);
  put32(message, kHeaderConstant);
  put32(message, 0);
  put32(message, 340 + rangeLength_);
  put16(message, kKeyFieldSize);
  ns::Data keyField(kKeyFieldSize, 0);
  std::copy_n(key->begin(), std::min(key->size(), kKeyFieldSize), keyField.begin());
  message.insert(message.end(), keyField.begin(), keyField.end());
  put16(message, kDigestSize);
  message.insert(message.end(), digest->begin(), digest->end());
  put32(message, static_cast<uint32_t>(size));
  put32(message, rangeLocation_);
  put32(message, rangeLength_);
  message.insert(message.end(), paramUploadData_->begin() + rangeLocation_,
                 paramUploadData_->begin() + rangeLocation_ + rangeLength_);

  ns::URLRequest request(*url);
  request.setHTTPMethod("POST");
  setStorageHeaders(request);
  request.setHTTPBody(std::move(message));
  return request;
}

bool ZudAzo_upload_photo_GET::uploadData(const ns::Dictionary& ticket) {
  const auto request = chunkRequest(ticket);
  if (!request) return false;
  // The receiver can veto a chunk only if it says it answers the question. A veto, or a request no
  // longer in kLoading, returns false, and each caller then ends the request.
  const auto receiver = callback();
  if (receiver && receiver->respondsToUploadQuestion() &&
      !receiver->cgiUploadRequestShouldBeginUploadingStorageRequest(*this, *request)) {
    return false;
  }
  if (state() != kLoading) return false;
  startTransfer(*request);
  return true;
}

void ZudAzo_upload_photo_GET::requestDidLoadRawResponse(RezidarRequest&, const ns::Data& data) {
  // Holds a reference so the object outlives the calls below, even if one of them releases its
  // last other owner.
  const auto keepAlive = shared_from_this();
  // A reply that is too short or has the wrong magic is a parse error.
  if (data.size() < kReplyHeader || !std::equal(kMagic, kMagic + 4, data.begin())) {
    return reportResult(kRZOpenSDKErrorDataParse);
  }
  if (const uint32_t code = read32(data, 4); code != 0) {
    // A non-zero server code ends the upload as an unknown error, with that code under "ret" in
    // the reply.
    return reportResult(kRZOpenSDKErrorUnknown, ns::Dictionary{{"ret", static_cast<int64_t>(code)}});
  }
  const uint32_t bodyLength = read32(data, 12);
  // The body must hold at least the status byte and fit in what arrived; data.size() >= 16 was
  // already checked, so the subtraction cannot wrap.
  if (bodyLength < 1 || bodyLength > data.size() - kReplyHeader) return reportResult(kRZOpenSDKErrorDataParse);
  const size_t size = paramUploadData_ ? paramUploadData_->size() : 0;
  bool resend = false;
  switch (data[kReplyHeader]) {
    case kComplete:
      // A complete status ends the upload however much the client believes it has sent.
      return reportResult(kRZOpenSDKErrorSuccess);
    case kSendMore: {
      // Send-more carries the next offset after the status byte, and an offset at or past the end
      // is rejected. An offset not ahead of the current one is a resend: at current 100, a next of
      // 100 counts as a retry, while 150 resets retries_.
      if (bodyLength < 5) return reportResult(kRZOpenSDKErrorDataParse);
      const uint32_t next = read32(data, kReplyHeader + 1);
      if (next >= size) return reportResult(kRZOpenSDKErrorDataParse);
      resend = next <= rangeLocation_;
      nextRange(next);
      break;
    }
    case kSendAgain:
      // Send-again repeats the current location with a full chunk length, which chunkRequest trims
      // to the data left.
      resend = true;
      rangeLength_ = kZudAzoChunkSize;
      break;
    default:
      return reportResult(kRZOpenSDKErrorDataParse);
  }
  // A server that keeps asking for the same bytes would hold the upload for ever.
  retries_ = resend ? retries_ + 1 : 0;
  // With kMaxRetries k, the (k+1)-th consecutive resend fails. Otherwise the next chunk goes out
  // through uploadData, and a chunk that cannot be sent also ends as a parse error.
  if (retries_ > kMaxRetries || !uploadInfo_ || !uploadData(*uploadInfo_)) reportResult(kRZOpenSDKErrorDataParse);
}

// ---- Download ----

void ZudAzo_download_photo_GET::apiBaseDidResponse(APIBase* apiBase, const std::shared_ptr<APIResponse>& response) {
  if (const auto ticket = ticketIn(response)) {
    responseProcess(response);
    const auto path = ticketText(*ticket, kZudAzoDownloadEncryptUrlInfoKey);
    const auto cookieName = ticketText(*ticket, kZudAzoDownloadCookieNameInfoKey);
    const auto cookieValue = ticketText(*ticket, kZudAzoDownloadCookieValueInfoKey);
    const auto host = ticketText(*ticket, kZudAzoDownloadHostInfoKey);
    const auto port = ticketText(*ticket, kZudAzoDownloadPortInfoKey);
    const auto url = nonEmpty(path) && nonEmpty(cookieName) && nonEmpty(cookieValue) && nonEmpty(host) && port
                         ? ns::URL::URLWithString("http://" + *host + ":" + *port + "/fts_handler/" + *path + "/")
                         : std::nullopt;
    if (url) {
      ns::URLRequest request(*url);
      request.setHTTPMethod("POST");
      setStorageHeaders(request);
      request.setValue("gzip,deflate", "Accept-Encoding");
      request.setValue(*cookieName + "=" + *cookieValue, "Cookie");
      const auto receiver = callback();
      const bool vetoed = receiver && receiver->respondsToDownloadQuestion() &&
                          !receiver->cgiDownloadRequestShouldBeginDownloadingStorageRequest(*this, request);
      // Without a URL, on a veto, or outside kLoading, the ticket reply falls through to the base
      // handler.
      if (!vetoed && state() == kLoading) {
        startTransfer(request);
        return;
      }
    }
  }
  RZAPIRequest::apiBaseDidResponse(apiBase, response);
}

void ZudAzo_download_photo_GET::requestDidLoadRawResponse(RezidarRequest&, const ns::Data& data) {
  // Holds a reference so the object outlives reportResult, even if that call releases its last
  // other owner.
  const auto keepAlive = shared_from_this();
  // A reply of exactly 16 bytes is read as an error frame. Anything else is the file, delivered
  // whole with "ret" as the string "0".
  if (data.size() == kDownloadErrorSize) {
    return reportResult(kRZOpenSDKErrorUnknown, ns::Dictionary{{"ret", static_cast<int64_t>(read32(data, 4))}});
  }
  reportResult(kRZOpenSDKErrorSuccess, ns::Dictionary{{"ret", "0"}, {kZudazoParamData, data}});
}
