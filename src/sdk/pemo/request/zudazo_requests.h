// The cloud-drive requests (ZudAzo_): listing, deleting, uploading and downloading photos, music
// and videos, and a small record store. Uploads and downloads take two steps: the CGI call returns
// a ticket, then the request moves the bytes itself with the storage server the ticket names (a
// framed chunk protocol to "fts_handler" for uploads, a POST with the ticket's cookie for
// downloads). Every transfer ends in exactly one report to the callback, with the CGI reply
// nested under "jsonResponse"; a transfer that cannot start reports the CGI reply itself.
//
// Replies from the storage server are read only within their length: a malformed or short reply
// is kit code 7, never a read past its end. The caller keeps the request until it is told.
// Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "src/sdk/pemo/request/rezidar_request.h"
#include "src/sdk/pemo/request/rz_api_request.h"

inline constexpr const char* kZudAzoUploadFileIdInfoKey = "file_id";
inline constexpr const char* kZudAzoUploadCsumInfoKey = "csum";
inline constexpr const char* kZudAzoUploadHostInfoKey = "host";
inline constexpr const char* kZudAzoUploadPortInfoKey = "port";
inline constexpr const char* kZudAzoDownloadEncryptUrlInfoKey = "dl_encrypt_url";
inline constexpr const char* kZudAzoDownloadCookieNameInfoKey = "dl_cookie_name";
inline constexpr const char* kZudAzoDownloadCookieValueInfoKey = "dl_cookie_value";
inline constexpr const char* kZudAzoDownloadHostInfoKey = "dl_svr_host";
inline constexpr const char* kZudAzoDownloadPortInfoKey = "dl_svr_port";
inline constexpr const char* kZudazoParamData = "data";

inline constexpr uint32_t kZudAzoChunkSize = 524288;
inline constexpr const char* kZudAzoStorageUserAgent = "DE_RIR_ADI";

// Upper-cased, blanks removed, then pairs of hex digits as bytes; nullopt for an odd count of
// digits or any other character.
std::optional<ns::Data> RZ_NSDataFromHex16String(const std::optional<std::string>& text);

// Requests under "<scheme>://<cloud-drive API host>/zudazo".
class ZudAzo_BaseRequest : public RZAPIRequest {
  NS_DECLARE_CLASS(ZudAzo_BaseRequest)
 public:
  std::optional<std::string> APIBaseURL() const override;
};

class ZudAzo_get_photo_list_GET : public ZudAzo_BaseRequest {
  NS_DECLARE_CLASS(ZudAzo_get_photo_list_GET)
 public:
  RZ_CGI_PARAM(offset)
  RZ_CGI_PARAM(number)
};
class ZudAzo_get_music_list_GET : public ZudAzo_get_photo_list_GET {
  NS_DECLARE_CLASS(ZudAzo_get_music_list_GET)
};
class ZudAzo_get_video_list_GET : public ZudAzo_get_photo_list_GET {
  NS_DECLARE_CLASS(ZudAzo_get_video_list_GET)
};

class ZudAzo_delete_photo_GET : public ZudAzo_BaseRequest {
  NS_DECLARE_CLASS(ZudAzo_delete_photo_GET)
 public:
  RZ_CGI_PARAM(file_id)
};
class ZudAzo_delete_music_GET : public ZudAzo_delete_photo_GET {
  NS_DECLARE_CLASS(ZudAzo_delete_music_GET)
};
class ZudAzo_delete_video_GET : public ZudAzo_delete_photo_GET {
  NS_DECLARE_CLASS(ZudAzo_delete_video_GET)
};

class ZudAzo_check_record_GET : public ZudAzo_BaseRequest {
  NS_DECLARE_CLASS(ZudAzo_check_record_GET)
 public:
  RZ_CGI_PARAM(key)
};
class ZudAzo_get_record_GET : public ZudAzo_check_record_GET {
  NS_DECLARE_CLASS(ZudAzo_get_record_GET)
};
class ZudAzo_delete_record_GET : public ZudAzo_check_record_GET {
  NS_DECLARE_CLASS(ZudAzo_delete_record_GET)
};

// "value" holds data.
class ZudAzo_create_record_POST : public ZudAzo_BaseRequest {
  NS_DECLARE_CLASS(ZudAzo_create_record_POST)
 public:
  RZ_CGI_PARAM(key)
  RZ_CGI_PARAM(value)
};
class ZudAzo_modify_record_POST : public ZudAzo_create_record_POST {
  NS_DECLARE_CLASS(ZudAzo_modify_record_POST)
};

class ZudAzo_query_all_record_GET : public ZudAzo_BaseRequest {
  NS_DECLARE_CLASS(ZudAzo_query_all_record_GET)
};

// What uploads and downloads share: the running transfer request and the one report.
class ZudAzoTransferRequest : public ZudAzo_BaseRequest, public RezidarRequestDelegate {
 public:
  ~ZudAzoTransferRequest() override;
  const std::shared_ptr<RezidarRequest>& autoRequest() const { return autoRequest_; }

  void requestDidFailWithError(RezidarRequest& request, const ns::ErrorPtr& error) override;

 protected:
  // The CGI reply when it holds a ticket ("ret" the number 0 and a "data" dictionary).
  static std::optional<ns::Dictionary> ticketIn(const std::shared_ptr<APIResponse>& response);
  // Starts request as the transfer, dropping the one before.
  void startTransfer(const ns::URLRequest& request);
  // Forgets the transfer request; its exchange ends on its own, telling nobody.
  void dropTransfer();
  // The transfer's one report: kit code, and the reply to show (the code's own without one).
  void reportResult(int32_t code, std::optional<ns::Dictionary> reply = std::nullopt);

 private:
  std::shared_ptr<RezidarRequest> autoRequest_;
};

class ZudAzo_upload_photo_GET : public ZudAzoTransferRequest {
  NS_DECLARE_CLASS(ZudAzo_upload_photo_GET)
 public:
  // Retries of a chunk the server did not take (status 2, or status 0 without progress) before
  // the upload ends with kit code 7.
  static constexpr int kMaxRetries = 3;

  RZ_CGI_PARAM(sha)
  RZ_CGI_PARAM(md5)
  RZ_CGI_PARAM(size)
  RZ_CGI_PARAM(name)
  RZ_CGI_PARAM(upload_type)

  const std::optional<ns::Data>& paramUploadData() const { return paramUploadData_; }
  void setParamUploadData(std::optional<ns::Data> data) { paramUploadData_ = std::move(data); }
  uint32_t rangeLocation() const { return rangeLocation_; }
  uint32_t rangeLength() const { return rangeLength_; }
  const std::optional<ns::Dictionary>& uploadInfo() const { return uploadInfo_; }

  // The chunk message of the current range; nullopt when the ticket or digest does not do.
  std::optional<ns::URLRequest> chunkRequest(const ns::Dictionary& ticket);
  // Sends the current range; whether a transfer started.
  bool uploadData(const ns::Dictionary& ticket);

  void apiBaseDidResponse(APIBase* apiBase, const std::shared_ptr<APIResponse>& response) override;
  void requestDidLoadRawResponse(RezidarRequest& request, const ns::Data& data) override;

 private:
  void nextRange(uint32_t location);

  uint32_t rangeLocation_ = 0;
  uint32_t rangeLength_ = 0;
  int retries_ = 0;
  std::optional<ns::Dictionary> uploadInfo_;
  std::optional<ns::Data> paramUploadData_;
};
class ZudAzo_upload_music_GET : public ZudAzo_upload_photo_GET {
  NS_DECLARE_CLASS(ZudAzo_upload_music_GET)
};
class ZudAzo_upload_video_GET : public ZudAzo_upload_photo_GET {
  NS_DECLARE_CLASS(ZudAzo_upload_video_GET)
};

class ZudAzo_download_photo_GET : public ZudAzoTransferRequest {
  NS_DECLARE_CLASS(ZudAzo_download_photo_GET)
 public:
  RZ_CGI_PARAM(file_id)

  void apiBaseDidResponse(APIBase* apiBase, const std::shared_ptr<APIResponse>& response) override;
  void requestDidLoadRawResponse(RezidarRequest& request, const ns::Data& data) override;
};
class ZudAzo_download_music_GET : public ZudAzo_download_photo_GET {
  NS_DECLARE_CLASS(ZudAzo_download_music_GET)
};
class ZudAzo_download_video_GET : public ZudAzo_download_photo_GET {
  NS_DECLARE_CLASS(ZudAzo_download_video_GET)
};
class ZudAzo_get_photo_thumb_GET : public ZudAzo_download_photo_GET {
  NS_DECLARE_CLASS(ZudAzo_get_photo_thumb_GET)
 public:
  RZ_CGI_PARAM(thumb)
};
