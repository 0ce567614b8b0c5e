// The share tasks that let a link share carry its preview picture's bytes.
//
// PemoApiTaskDownloadURLObjectPreviewData (posted by the "resendUrlObjectSyncShare" native for a
// link that has only a preview URL) fetches the preview URL and shares the message again with the
// bytes when they form a picture. PemoApiTaskUploadURLObjectPreviewData (posted by nobody in the
// kit) sends the link's preview bytes, shrunk to a 140 x 140 JPEG at quality 0.8, to the open
// platform's CGI host and shares again with the URL it answers.
//
// Both give up after 5 s of clock time, and a failed load gives up at once: the message is then
// shared again without the picture change, so a slow or broken server never stops a share. A
// message is shared again at most once (it is marked with the task first), and the task frees the
// task slot as soon as it has shared again or found nothing to do.
//
// PemoApiTasks: post them (postOnMainThread). While waiting, a task is kept alive by its time-out
// (the timer holds it) and holds its request; the request knows it only weakly. Destroying a task
// stops its request without a report. Main thread: the request's callbacks and the time-out arrive
// there.
#pragma once

#include <memory>

#include "platform/foundation/run_loop.h"
#include "src/sdk/pemo/request/rezidar_request.h"
#include "src/sdk/pemo/share/pemo_api_object.h"
#include "src/sdk/pemo/share/pemo_api_task.h"

// What both preview tasks share: the message, the running request, the time-out and the resend.
class PemoApiTaskURLObjectPreviewData : public PemoApiTask, public RezidarRequestDelegate {
  NS_DECLARE_CLASS(PemoApiTaskURLObjectPreviewData)
 public:
  static constexpr double kTimeout = 5.0;

  ~PemoApiTaskURLObjectPreviewData() override;

  // Stops the request, then shares the message again.
  void onTimeout();
  // Shares the message again when the task still has it and its object is a link, marking it
  // with this task first; drops the message and the time-out; the task has ended.
  void resendShareMessage();
  void requestDidFailWithError(RezidarRequest& request, const ns::ErrorPtr& error) override;

  const std::shared_ptr<PemoApiMessage>& urlMsg() const { return urlMsg_; }
  const std::shared_ptr<RezidarRequest>& request() const { return request_; }

 protected:
  // The link of the message, or none.
  PemoApiURLObject* link() const;
  // Stops the running request, its delegate cleared first.
  void stopRequest();
  // Starts request with this task as delegate and schedules the time-out.
  void start(std::shared_ptr<RezidarRequest> request);

  std::shared_ptr<PemoApiMessage> urlMsg_;

 private:
  std::shared_ptr<RezidarRequest> request_;
  std::shared_ptr<ns::Timer> timeout_;
};

class PemoApiTaskDownloadURLObjectPreviewData : public PemoApiTaskURLObjectPreviewData {
  NS_DECLARE_CLASS(PemoApiTaskDownloadURLObjectPreviewData)
 public:
  static std::shared_ptr<PemoApiTaskDownloadURLObjectPreviewData> initWithURLMessage(
      std::shared_ptr<PemoApiMessage> message);

  // A GET of the link's preview URL; nothing to do without one.
  void main() override;
  // Bytes that form a picture become the link's preview bytes; the message is shared again.
  void requestDidLoadRawResponse(RezidarRequest& request, const ns::Data& data) override;
};

class PemoApiTaskUploadURLObjectPreviewData : public PemoApiTaskURLObjectPreviewData {
  NS_DECLARE_CLASS(PemoApiTaskUploadURLObjectPreviewData)
 public:
  static constexpr double kSide = 140;
  static constexpr double kJPEGQuality = 0.8;
  static constexpr const char* kPath = "/pemoconnectopen/upload_share_image";
  static constexpr const char* kParameter = "share_image";

  static std::shared_ptr<PemoApiTaskUploadURLObjectPreviewData> initWithURLMessage(
      std::shared_ptr<PemoApiMessage> message);

  // A POST of the shrunk preview; bytes that form no picture are dropped and the message is
  // shared again without them; nothing to do without preview bytes.
  void main() override;
  // A reply {"result": {"url": ...}} sets the link's preview URL; the message is shared again.
  void requestDidLoad(RezidarRequest& request, const ns::Value& result, const ns::Data& data) override;
};
