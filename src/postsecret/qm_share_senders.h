// The share senders: the message the share sheet sends to each network, built from a secret (its
// text, picture and id) or, without one, for the application itself. Every message points at a
// page of the operator's share site: a secret's "/secret/<id>.html", a question guide item's
// "/gsecret/<id>.html", the application's "/wap/index.html" or its download page "/d.html".
//
// Class functions only; they keep no state. Kalo, Sayo and Pemo (its share interface) are reached
// through their kits. Results are not examined here: the answers of Kalo
// and Sayo reach the application delegate, and the Pemo result code is ignored. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/graphics/image.h"

// The texts every network shows for a share.
struct QMShareTexts {
  static constexpr const char* kApplicationTitle = "Quillmere - 这个应用太猛了，朋友的八卦秘密都在上面！";
  static constexpr const char* kQuestionTitle = "敢不敢回答这个问题";
  static constexpr const char* kSecretTitle = "分享个秘密";
  static constexpr const char* kSayoSignature = "分享自@QuillmereApp";
  // The application's icon, shared where there is no secret picture.
  static constexpr const char* kIconName = "Icon114x114.png";

  // The page of a secret, or of a question guide item (source type 3).
  static std::string secretPage(int64_t secretID, int32_t sourceType);
  static std::string applicationPage();
  static std::string downloadPage();
};

class QMShareToKaloViewController {
 public:
  // A web-page message to a Kalo chat (scene 0) or Kalo moments (scene 1). With a thumbnail it
  // is the secret's page; without one, whatever the text, the application's.
  static void sendAppContentWithSecretContent(const std::string& content, const gfx::ImagePtr& image,
                                              int64_t secretID, int32_t scene, int32_t sourceType);
  // A picture message: the picture's PNG bytes with its thumbnail.
  static void sendImageContentWithImage(const gfx::ImagePtr& image, const gfx::ImagePtr& thumbImage, int32_t scene);
};

class QMShareToSayoViewController {
 public:
  // The secret's text and page with the screenshot; with neither picture nor text, the
  // application (sendAppContent).
  static void sendImageContentWithImage(const gfx::ImagePtr& image, const std::string& content, int64_t secretID,
                                        int32_t sourceType);
  static void sendAppContent();
};

class QMShareToPemoViewController {
 public:
  // A news message to a Pemo friend (friendOrREdov 0) or to REdov (1): the secret's page with its
  // thumbnail, or without a thumbnail the application's page with its icon.
  static void sendContentToPemoFriendWithSecretContent(const std::string& content, const gfx::ImagePtr& image,
                                                       int64_t secretID, int32_t friendOrREdov, int32_t sourceType);
  static void handleSendResult(int32_t result);
};
