/*
 * Builds the message each share network receives for a secret, or for the application when there
 * is no secret picture, and hands it to that network's kit. The page address comes from
 * secretPage, applicationPage or downloadPage on the current share site. Kalo messages pass
 * through sendToKalo and Sayo messages through sendToSayo; a Pemo message is built and sent inside
 * its own method. Pictures are turned into JPEG bytes (PNG for a Kalo picture message) before they
 * are sent. Nothing is returned to the caller, and the Pemo result goes to handleSendResult, which
 * does nothing with it.
 */
#include "src/postsecret/qm_share_senders.h"

#include <optional>

#include "platform/foundation/url.h"
#include "src/global/qm_server_hosts.h"
#include "src/sdk/kalo/kl_api.h"
#include "src/sdk/pemo/kit/pemo_api_interface.h"
#include "src/sdk/pemo/share/pemo_api_object.h"
#include "src/sdk/pemo/share/pemo_api_req.h"
#include "src/sdk/sayo/sayo_sdk.h"
#include "src/sdk/sayo/sy_requests.h"

namespace {

// Read again on every call, so each page built after the current hosts change uses the new site.
std::string site() { return QMServerHosts::current().shareSiteBase; }

// A picture passed through JPEG at quality, as the networks receive it; nullptr without pixels.
gfx::ImagePtr reencoded(const gfx::ImagePtr& image, double quality) {
  // A null picture, or a failed JPEG encoding, gives nullptr, so the thumbnail is set to nullptr.
  if (!image) return nullptr;
  auto bytes = gfx::JPEGRepresentation(*image, quality);
  return bytes ? gfx::Image::imageWithData(*bytes) : nullptr;
}

// A null picture or a failed encoding gives nullopt, which makes sendToSayo send text alone.
std::optional<ns::Data> jpeg(const gfx::ImagePtr& image, double quality) {
  return image ? gfx::JPEGRepresentation(*image, quality) : std::nullopt;
}

void sendToKalo(const std::shared_ptr<KLMediaMessage>& message, int32_t scene) {
  auto request = std::make_shared<SendMessageToKLReq>();
  request->setBText(false);
  request->setMessage(message);
  // The scene is passed through unchanged; the callers use 0 for a chat and 1 for moments.
  request->setScene(scene);
  KLApi::sendReq(request);
}

void sendToSayo(const std::string& text, const std::optional<ns::Data>& picture,
                std::optional<ns::Dictionary> userInfo) {
  auto message = SYMessageObject::message();
  message->setText(text);
  // A message without a picture travels as text alone: an image part without bytes is refused.
  if (picture) {
    auto imageObject = SYImageObject::object();
    imageObject->setImageData(*picture);
    message->setImageObject(imageObject);
  }
  auto request = SYSendMessageToSayoRequest::requestWithMessage(message);
  // This is nullopt for the application share, so only a secret share carries its id back to the
  // answer handler.
  request->setUserInfo(std::move(userInfo));
  SayoSDK::sendRequest(request);
}

}  // namespace

std::string QMShareTexts::secretPage(int64_t secretID, int32_t sourceType) {
  // Example: secretID 42 with sourceType 3 gives site + "/gsecret/42.html"; any other source type
  // gives site + "/secret/42.html".
  return site() + (sourceType == 3 ? "/gsecret/" : "/secret/") + std::to_string(secretID) + ".html";
}

std::string QMShareTexts::applicationPage() { return site() + "/wap/index.html"; }

std::string QMShareTexts::downloadPage() { return site() + "/d.html"; }

// --- Kalo

void QMShareToKaloViewController::sendAppContentWithSecretContent(const std::string& content,
                                                                  const gfx::ImagePtr& image, int64_t secretID,
                                                                  int32_t scene, int32_t sourceType) {
  auto message = KLMediaMessage::message();
  auto page = KLWebpageObject::object();
  // The branch depends on the picture alone: without one the content is dropped, and the message
  // is the application title and icon linking to the application page.
  if (image) {
    message->setTitle(std::string(sourceType == 3 ? QMShareTexts::kQuestionTitle : QMShareTexts::kSecretTitle));
    message->setDescription(content);
    message->setThumbImage(reencoded(image, 0.8));
    page->setWebpageUrl(QMShareTexts::secretPage(secretID, sourceType));
  } else {
    message->setTitle(std::string(QMShareTexts::kApplicationTitle));
    message->setThumbImage(gfx::Image::imageNamed(QMShareTexts::kIconName));
    page->setWebpageUrl(QMShareTexts::applicationPage());
  }
  message->setMediaObject(page);
  sendToKalo(message, scene);
}

void QMShareToKaloViewController::sendImageContentWithImage(const gfx::ImagePtr& image,
                                                            const gfx::ImagePtr& thumbImage, int32_t scene) {
  auto message = KLMediaMessage::message();
  auto picture = KLImageObject::object();
  // A null picture leaves the image data unset, but the thumbnail is still attached as given.
  if (image) picture->setImageData(gfx::PNGRepresentation(*image));
  message->setThumbImage(thumbImage);
  message->setMediaObject(picture);
  sendToKalo(message, scene);
}

// --- Sayo

void QMShareToSayoViewController::sendImageContentWithImage(const gfx::ImagePtr& image, const std::string& content,
                                                            int64_t secretID, int32_t sourceType) {
  // The application message is used only when both the picture and the text are missing; either
  // one alone still shares the secret page.
  if (!image && content.empty()) {
    sendAppContent();
    return;
  }
  const std::string page = QMShareTexts::secretPage(secretID, sourceType);
  std::string text = content + " " + page + " " + QMShareTexts::kSayoSignature;
  // Example: content "abc", secretID 7 and sourceType 3 give kQuestionTitle + " abc " + site +
  // "/gsecret/7.html " + kSayoSignature. With empty content the text starts with a space.
  if (sourceType == 3) text = std::string(QMShareTexts::kQuestionTitle) + " " + text;
  ns::Dictionary userInfo;
  userInfo.set("secretID", secretID);
  // The screenshot goes at full JPEG quality (1.0), and the secret id goes in the user info.
  sendToSayo(text, jpeg(image, 1.0), std::move(userInfo));
}

void QMShareToSayoViewController::sendAppContent() {
  // The icon goes at quality 0.8 and no user info is attached.
  sendToSayo(std::string(QMShareTexts::kApplicationTitle) + " " + QMShareTexts::downloadPage(),
             jpeg(gfx::Image::imageNamed(QMShareTexts::kIconName), 0.8), std::nullopt);
}

// --- Pemo

void QMShareToPemoViewController::sendContentToPemoFriendWithSecretContent(const std::string& content,
                                                                           const gfx::ImagePtr& image,
                                                                           int64_t secretID, int32_t friendOrREdov,
                                                                           int32_t sourceType) {
  std::optional<ns::Data> preview;
  std::string page;
  std::string title;
  std::string description;
  if (image) {
    preview = gfx::JPEGRepresentation(*image, 0.8);
    page = QMShareTexts::secretPage(secretID, sourceType);
    // For a secret that is not a question, the title is the application title, while Kalo uses
    // kSecretTitle in the same case.
    title = sourceType == 3 ? QMShareTexts::kQuestionTitle : QMShareTexts::kApplicationTitle;
    description = content;
  } else {
    // With no picture, the preview is the icon's resource bytes as stored, not a re-encoded JPEG.
    preview = gfx::Image::resourceBytes(QMShareTexts::kIconName);
    page = QMShareTexts::applicationPage();
    title = QMShareTexts::kApplicationTitle;
    description = QMShareTexts::kApplicationTitle;
  }
  auto news = PemoApiNewsObject::objectWithURL(ns::URL::URLWithString(page), title, description, preview);
  auto request = SendMessageToPemoReq::reqWithContent(news);
  // A value of 0 sends to a Pemo friend; any other value sends to REdov.
  handleSendResult(friendOrREdov == 0 ? PemoApiInterface::sendReq(request) : PemoApiInterface::SendReqToREdov(request));
}

void QMShareToPemoViewController::handleSendResult(int32_t) {}
