// InstallSayoAppAlert: the prompt shown when an object is to go to the Sayo application and none is
// installed. Cancelling answers a request with -4 through this application's own URL handling;
// the download button opens the Sayo application's download page and removes the object's
// pasteboard. SayoSDK keeps one for the process. Threads: main thread.
#pragma once

#include <memory>

#include "platform/foundation/object.h"
#include "platform/ui/alert_view.h"

class SYDataTransferObject;

class InstallSayoAppAlert : public ns::Object, public ui::AlertViewDelegate {
  NS_DECLARE_CLASS(InstallSayoAppAlert)
 public:
  static constexpr const char* kMessage = "未安装赛约客户端，\n是否现在去下载？";

  // Keeps the object while the alert is up and shows the alert.
  void alertWithTransferObject(const std::shared_ptr<SYDataTransferObject>& object);
  const std::shared_ptr<SYDataTransferObject>& transferObject() const { return transferObject_; }

  void alertViewWillDismissWithButtonIndex(ui::AlertView& alertView, int64_t buttonIndex) override;

 private:
  std::shared_ptr<SYDataTransferObject> transferObject_;
};
