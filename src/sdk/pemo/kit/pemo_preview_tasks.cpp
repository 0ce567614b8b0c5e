/*
 * Runs the two preview-picture tasks of a link share. The download task GETs the link's preview
 * URL and keeps the bytes when they decode as a picture. The upload task shrinks the preview bytes
 * to a JPEG, POSTs them and keeps the URL the server answers. Both go through the base class:
 * start() connects a request with the task as delegate and arms a time-out. A reply, a failure or
 * the time-out each end in resendShareMessage, which hands the message back to the script bridge
 * marked with the task, drops the timer and finishes the task.
 */
#include "src/sdk/pemo/kit/pemo_preview_tasks.h"

#include "platform/foundation/dispatch.h"
#include "platform/graphics/image.h"
#include "src/sdk/pemo/kit/js_pemo_api.h"
#include "src/sdk/pemo/request/rezidar_hosts.h"
#include "src/sdk/pemo/share/pemo_image_scale.h"

NS_DEFINE_CLASS(PemoApiTaskURLObjectPreviewData, PemoApiTask)
NS_DEFINE_CLASS(PemoApiTaskDownloadURLObjectPreviewData, PemoApiTaskURLObjectPreviewData)
NS_DEFINE_CLASS(PemoApiTaskUploadURLObjectPreviewData, PemoApiTaskURLObjectPreviewData)

namespace {

// Empty bytes count as no picture without asking the decoder; otherwise a null result from the
// decoder means the bytes are not a picture.
gfx::ImagePtr pictureOf(const ns::Data& bytes) { return bytes.empty() ? nullptr : gfx::Image::imageWithData(bytes); }

}  // namespace

// --- Both tasks

PemoApiTaskURLObjectPreviewData::~PemoApiTaskURLObjectPreviewData() {
  // stopRequest clears the request's delegate before cancelling, so the cancelled request does not
  // report to a task that is being destroyed.
  stopRequest();
  if (timeout_) timeout_->invalidate();
}

PemoApiURLObject* PemoApiTaskURLObjectPreviewData::link() const {
  // The class is checked with isKindOf before the static_cast, so a message whose object is not a
  // link gives null rather than a wrong cast.
  PemoApiObject* object = urlMsg_ ? urlMsg_->object().get() : nullptr;
  return object && object->isKindOf(PemoApiURLObject::staticClass()) ? static_cast<PemoApiURLObject*>(object)
                                                                      : nullptr;
}

void PemoApiTaskURLObjectPreviewData::stopRequest() {
  if (!request_) return;
  request_->setDelegate({});
  request_->cancel();
  request_.reset();
}

void PemoApiTaskURLObjectPreviewData::start(std::shared_ptr<RezidarRequest> request) {
  // A second start drops the earlier request first, so at most one request reports to the task at
  // a time.
  stopRequest();
  request_ = std::move(request);
  request_->setDelegate(std::static_pointer_cast<PemoApiTaskURLObjectPreviewData>(shared_from_this()));
  request_->connect();
  // An earlier timer is invalidated so that only the newest time-out can fire.
  if (timeout_) timeout_->invalidate();
  // The time-out holds the task: nothing else does while it waits for its reply.
  auto self = std::static_pointer_cast<PemoApiTaskURLObjectPreviewData>(shared_from_this());
  timeout_ = ns::RunLoop::main().performAfter(kTimeout, [self] { self->onTimeout(); });
}

void PemoApiTaskURLObjectPreviewData::onTimeout() {
  stopRequest();
  resendShareMessage();
}

void PemoApiTaskURLObjectPreviewData::resendShareMessage() {
  // The time-out's block may hold the last reference; keep the task to the end of this call.
  auto keep = shared_from_this();
  if (link()) {
    // Moving the message out means a later call, such as a reply arriving after the time-out,
    // finds no link and shares nothing a second time.
    auto message = std::move(urlMsg_);
    urlMsg_.reset();
    message->setAssociatedTask(keep);
    JSPemoApi::js_sendMessageToPemo(message);
  }
  if (timeout_) {
    timeout_->invalidate();
    timeout_.reset();
  }
  // finish() runs whether or not a message was sent, so the task slot is freed in both cases.
  finish();
}

void PemoApiTaskURLObjectPreviewData::requestDidFailWithError(RezidarRequest&, const ns::ErrorPtr&) {
  resendShareMessage();
}

// --- Download

std::shared_ptr<PemoApiTaskDownloadURLObjectPreviewData> PemoApiTaskDownloadURLObjectPreviewData::initWithURLMessage(
    std::shared_ptr<PemoApiMessage> message) {
  auto task = std::make_shared<PemoApiTaskDownloadURLObjectPreviewData>();
  task->urlMsg_ = std::move(message);
  return task;
}

void PemoApiTaskDownloadURLObjectPreviewData::main() {
  const PemoApiURLObject* object = link();
  // With no link or no preview URL there is nothing to fetch, and the task ends without sharing
  // again.
  if (!object || !object->previewImageURL()) {
    finish();
    return;
  }
  start(RezidarRequest::getRequestWithParams({}, "GET", {}, object->previewImageURL()->absoluteString()));
}

void PemoApiTaskDownloadURLObjectPreviewData::requestDidLoadRawResponse(RezidarRequest&, const ns::Data& data) {
  // The bytes are decoded only to test them: the raw bytes, not a re-encoded picture, become the
  // preview.
  if (PemoApiURLObject* object = link(); object && pictureOf(data)) object->setPreviewImageData(data);
  resendShareMessage();
}

// --- Upload

std::shared_ptr<PemoApiTaskUploadURLObjectPreviewData> PemoApiTaskUploadURLObjectPreviewData::initWithURLMessage(
    std::shared_ptr<PemoApiMessage> message) {
  auto task = std::make_shared<PemoApiTaskUploadURLObjectPreviewData>();
  task->urlMsg_ = std::move(message);
  return task;
}

void PemoApiTaskUploadURLObjectPreviewData::main() {
  PemoApiURLObject* object = link();
  if (!object || !object->previewImageData()) {
    finish();
    return;
  }
  const gfx::ImagePtr picture = pictureOf(*object->previewImageData());
  // A decoded picture is scaled to fill 140 by 140 and encoded as JPEG at quality 0.8; a failed
  // decode, scale or encode leaves jpeg empty.
  const gfx::ImagePtr shrunk = picture ? UIImageScaleSizeToFill(picture, kSide, kSide) : nullptr;
  const auto jpeg = shrunk ? gfx::JPEGRepresentation(*shrunk, kJPEGQuality) : std::nullopt;
  if (!jpeg) {
    // Bytes the Pemo application could not show either: share without them.
    object->setPreviewImageData(std::nullopt);
    auto self = std::static_pointer_cast<PemoApiTaskUploadURLObjectPreviewData>(shared_from_this());
    // The resend is posted to the main queue rather than run here, so main() returns before the
    // task shares again and finishes.
    ns::dispatch::mainQueue()->async([self] { self->resendShareMessage(); });
    return;
  }
  start(RezidarRequest::getRequestWithParams({{kParameter, *jpeg}}, "POST", {},
                                             RezidarHosts::url(RezidarService::OpenCGI, kPath)));
}

void PemoApiTaskUploadURLObjectPreviewData::requestDidLoad(RezidarRequest&, const ns::Value& result, const ns::Data&) {
  // A reply without result.url, or with a non-string there, leaves the preview URL unchanged; the
  // message is shared again either way.
  const ns::Value address = result["result"]["url"];
  if (const std::string* text = address.asString(); text && link()) {
    // Text that does not parse as a URL is ignored in the same way.
    if (auto url = ns::URL::URLWithString(*text)) link()->setPreviewImageURL(std::move(url));
  }
  resendShareMessage();
}
