// Replies of the Pemo cloud drive's storage server: the bytes as the answer to an upload chunk
// and as a download. Read only within their length; nothing may crash.
#include <cstdint>

#include "src/sdk/pemo/request/zudazo_requests.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const ns::Data data(bytes, bytes + size);
  auto transfer = RezidarRequest::getRequestWithParams({}, "POST", {}, "http://127.0.0.1/fts_handler");

  auto upload = RZAPIRequest::request<ZudAzo_upload_photo_GET>();
  upload->setParamUploadData(ns::Data(1000, 1));
  // Loading, but without a ticket: a reply that asks for more ends the upload instead of sending.
  (void)upload->tryLoad();
  upload->requestDidLoadRawResponse(*transfer, data);

  auto download = RZAPIRequest::request<ZudAzo_download_photo_GET>();
  (void)download->tryLoad();
  download->requestDidLoadRawResponse(*transfer, data);
  return 0;
}
