// The home page's SMS share: every SMS share of the system arrives here as "kHomeSmsNotification".
#include "platform/foundation/number_value.h"
#include "platform/foundation/utf16.h"
#include "src/global/qm_global.h"
#include "src/global/qm_server_hosts.h"
#include "src/homepage/qm_home_page_view_controller.h"

// If the object is not a dictionary, content stays empty, the id and source type stay 0 and the
// controller stays null. content is taken only when "content" holds a string; otherwise the SMS
// carries the application text instead.
void QMHomePageViewController::sendSms(const ns::Notification& notification) {
  std::optional<std::string> content;
  int64_t secretID = 0;
  std::shared_ptr<ui::ViewController> controller;
  int32_t sourceType = 0;
  if (const ns::Dictionary* request = notification.object.asDictionary()) {
    if (const ns::Value* text = request->find("content"); text && text->isString()) content = text->stringValue();
    secretID = ns::integerValue(request->get("secretID"));
    controller = request->get("controller").objectAs<ui::ViewController>();
    sourceType = ns::intValue(request->get("sourceType"));
  }
  showSMSShareViewWithContent(content, secretID, controller, sourceType);
}

void QMHomePageViewController::showSMSShareViewWithContent(const std::optional<std::string>& content, int64_t secretID,
                                                           const std::shared_ptr<ui::ViewController>& controller,
                                                           int32_t sourceType) {
  // Without message composing the call returns silently; the alert appears only when composing
  // exists but text cannot be sent.
  if (!ui::MessageComposeViewController::isAvailable()) return;
  if (!ui::MessageComposeViewController::canSendText()) {
    auto alert = std::make_shared<ui::AlertView>("", "设备不支持短信功能", self(), std::string("确定"),
                                                 std::vector<std::string>{});
    alert->show();
    return;
  }
  displaySMSComposerSheetWithContent(content, secretID, controller, sourceType);
}

void QMHomePageViewController::displaySMSComposerSheetWithContent(const std::optional<std::string>& content,
                                                                  int64_t secretID,
                                                                  const std::shared_ptr<ui::ViewController>& controller,
                                                                  int32_t sourceType) {
  auto composer = std::make_shared<ui::MessageComposeViewController>();
  composer->setMessageComposeDelegate(self());
  composer->setBody(smsBody(content, secretID, sourceType));
  // Only the controller from the request shows the composer; with none, it is built and then
  // dropped unseen.
  if (controller) controller->presentViewController(composer, true);
}

// The composer is dismissed first, then a short message reports the outcome: cancelled, sent or
// failed.
void QMHomePageViewController::messageComposeViewControllerDidFinishWithResult(
    ui::MessageComposeViewController& controller, ui::MessageComposeResult result) {
  controller.dismissViewControllerAnimated(true);
  switch (result) {
    case ui::MessageComposeResult::Cancelled:
      QMGlobal::shareInstance()->notifyMessage("取消发送");
      break;
    case ui::MessageComposeResult::Sent:
      QMGlobal::shareInstance()->notifyMessage("发送成功");
      break;
    case ui::MessageComposeResult::Failed:
      QMGlobal::shareInstance()->notifyMessage("发送失败");
      break;
  }
}

// Without content, the body is the application text and the download page. With content, the link
// points to the guide-question page for source type 3 and to the secret page otherwise. The text
// is cut in UTF-16 units to what kSMSLength leaves after the link, e.g. a 40-unit link leaves
// kSMSLength - 40 units.
std::string QMHomePageViewController::smsBody(const std::optional<std::string>& content, int64_t secretID,
                                              int32_t sourceType) {
  const std::string site = QMServerHosts::current().shareSiteBase;
  if (!content) return std::string(kSMSApplicationText) + " " + site + "/d.html";
  std::string link = site + (sourceType == 3 ? "/gsecret/" : "/secret/") + std::to_string(secretID) + ".html";
  size_t linkLength = ns::utf16::length(link);
  // A link longer than the whole message leaves no room for text at all.
  size_t room = linkLength < kSMSLength ? kSMSLength - linkLength : 0;
  std::string text = ns::utf16::length(*content) > room ? ns::utf16::prefix(*content, room) : *content;
  return text + " " + link;
}
