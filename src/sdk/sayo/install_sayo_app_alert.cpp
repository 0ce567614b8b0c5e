/*
 * Shows a prompt with a cancel button and one other button while holding a transfer object, and
 * acts on the object when the prompt is dismissed. Cancel answers a request back into this
 * application. The other button opens the download page and clears the object's pasteboard.
 */
#include "src/sdk/sayo/install_sayo_app_alert.h"

#include "platform/ui/application.h"
#include "src/sdk/sayo/sayo_sdk.h"
#include "src/sdk/sayo/sy_data_transfer_object.h"

NS_DEFINE_CLASS(InstallSayoAppAlert, ns::Object)

void InstallSayoAppAlert::alertWithTransferObject(const std::shared_ptr<SYDataTransferObject>& object) {
  transferObject_ = object;
  // shared_from_this requires this alert to already be owned by a shared_ptr, as SayoSDK's lazily
  // made one is.
  auto self = std::static_pointer_cast<InstallSayoAppAlert>(shared_from_this());
  auto alert = std::make_shared<ui::AlertView>("", kMessage, self, "以后再说", std::vector<std::string>{"现在下载"});
  alert->show();
}

void InstallSayoAppAlert::alertViewWillDismissWithButtonIndex(ui::AlertView& alertView, int64_t buttonIndex) {
  // Moving the object out leaves transferObject_ empty, so a repeated dismissal callback returns
  // at once.
  auto object = std::move(transferObject_);
  if (!object) return;
  if (buttonIndex == alertView.cancelButtonIndex()) {
    // Only requests get an answer on cancel; a response being sent is dropped.
    if (auto request = std::dynamic_pointer_cast<SYBaseRequest>(object)) {
      SayoSDK::directlySendResponseToCurrentApp(request->makeAssociatedResponse(SYBaseResponse::kStatusInstallDeclined));
    }
    return;
  }
  ui::Application::sharedApplication()->openURL(SayoSDK::hosts().download + "/appdetail.php?appID=10560");
  object->removeFromPasteboard();
}
