/*
 * Registers each request, response, media message and media object class with the platform's class
 * system under the base it declares. It also turns a picture into the message's JPEG thumbnail at
 * a fixed quality, replacing the thumbnail bytes.
 */
#include "src/sdk/kalo/kl_objects.h"

NS_DEFINE_CLASS(BaseReq, ns::Object)
NS_DEFINE_CLASS(BaseResp, ns::Object)
NS_DEFINE_CLASS(SendMessageToKLReq, BaseReq)
NS_DEFINE_CLASS(SendMessageToKLResp, BaseResp)
NS_DEFINE_CLASS(GetMessageFromKLReq, BaseReq)
NS_DEFINE_CLASS(GetMessageFromKLResp, BaseResp)
NS_DEFINE_CLASS(ShowMessageFromKLReq, BaseReq)
NS_DEFINE_CLASS(ShowMessageFromKLResp, BaseResp)
NS_DEFINE_CLASS(LaunchFromKLReq, BaseReq)
NS_DEFINE_CLASS(KLMediaMessage, ns::Object)
NS_DEFINE_CLASS(KLImageObject, ns::Object)
NS_DEFINE_CLASS(KLMusicObject, ns::Object)
NS_DEFINE_CLASS(KLVideoObject, ns::Object)
NS_DEFINE_CLASS(KLWebpageObject, ns::Object)
NS_DEFINE_CLASS(KLAppExtendObject, ns::Object)
NS_DEFINE_CLASS(KLEmoticonObject, ns::Object)
NS_DEFINE_CLASS(KLFileObject, ns::Object)

namespace {
// Kalo shows the thumbnail small: this quality keeps it well under the record's limit.
constexpr double kThumbnailQuality = 0.6;
}  // namespace

void KLMediaMessage::setThumbImage(const gfx::ImagePtr& image) {
  if (!image) return;
  setThumbData(gfx::JPEGRepresentation(*image, kThumbnailQuality));
}
