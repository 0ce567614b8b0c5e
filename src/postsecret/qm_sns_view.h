// QMSNSView: the share sheet, a full-screen overlay of six buttons over a dimmed screen. Given a
// secret (its screenshot, half-scale thumbnail, text and id) it shares that secret; given only
// the screen that opened it, it shares the application. The buttons, in tag order from 200: a
// Kalo chat, Kalo moments, Sayo, a Pemo friend, REdov, an SMS (handed to the home page as
// "kHomeSmsNotification"). Every button closes the sheet; so does a tap on the dimmed area.
//
// Ownership: made by the screen that shares and held by the view it is shown in until it fades
// out. It owns the Pemo kit's facade it starts before a Pemo share and is that facade's session
// delegate (known weakly), taking none of its callbacks. The alerts for a missing or outdated
// Kalo or Pemo answer by themselves (they open the store page they were made with), so an answer
// given after the sheet has gone never reaches it.
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/graphics/image.h"
#include "platform/ui/control.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "src/sdk/pemo/kit/rezidar_delegates.h"

class RezidarOAuth;

class QMSNSView : public ui::View, public RezidarSessionDelegate {
  NS_DECLARE_CLASS(QMSNSView)
 public:
  static constexpr int64_t kButtonTagBase = 200;
  static constexpr int kButtonCount = 6;
  // The share source of a question guide item; other values are ordinary secrets.
  static constexpr int32_t kQuestionSourceType = 3;
  static constexpr const char* kPemoAppId = "100735921";
  static constexpr double kPopDuration = 0.35;
  static constexpr double kDimDelay = 0.3;
  static constexpr double kDimDuration = 0.15;
  static constexpr double kFadeDuration = 0.3;

  QMSNSView() : QMSNSView(gfx::Rect{}) {}
  // Callers pass the main screen's bounds.
  explicit QMSNSView(const gfx::Rect& frame);

  std::shared_ptr<ui::ViewController> currentController() const { return currentController_.lock(); }
  void setCurrentController(const std::shared_ptr<ui::ViewController>& controller) { currentController_ = controller; }
  // What is shared: the screenshot (Sayo), its thumbnail (Kalo, Pemo), the text and the secret.
  const gfx::ImagePtr& image() const { return image_; }
  void setImage(gfx::ImagePtr image) { image_ = std::move(image); }
  const gfx::ImagePtr& thumbImage() const { return thumbImage_; }
  void setThumbImage(gfx::ImagePtr image) { thumbImage_ = std::move(image); }
  const std::string& content() const { return content_; }
  void setContent(std::string content) { content_ = std::move(content); }
  int64_t secretID() const { return secretID_; }
  void setSecretID(int64_t secretID) { secretID_ = secretID; }
  int32_t sourceType() const { return sourceType_; }
  void setSourceType(int32_t sourceType) { sourceType_ = sourceType; }
  const std::shared_ptr<ui::Control>& backgroundView() const { return backgroundView_; }
  // The Pemo kit's facade made for the last Pemo share, held as long as the sheet.
  const std::shared_ptr<RezidarOAuth>& rezidarOAuth() const { return rezidarOAuth_; }

  // Lays the sheet over view, pops the panel in and then dims the screen under it.
  void showInView(const ui::ViewPtr& view);
  // Fades the whole sheet out and takes it off the screen.
  void dismiss();
  // One of the six buttons (by its tag); any other sender does nothing.
  void shareAction(ui::Control& sender);
  // Builds the panel the first time the sheet is drawn.
  void drawRect(const gfx::Rect& rect) override;

 private:
  void buildPanel();
  void shareToKalo(int32_t scene);
  void shareToPemo(int32_t friendOrREdov);
  void shareBySms();
  // The install or update alert: message, the button that opens storePage, and tag.
  static void offerStore(const std::string& message, const std::string& storeButton, const std::string& storePage,
                         int64_t tag);

  std::shared_ptr<ui::Control> backgroundView_;
  gfx::ImagePtr image_;
  std::string content_;
  std::weak_ptr<ui::ViewController> currentController_;
  gfx::ImagePtr thumbImage_;
  int32_t sourceType_ = 0;
  int64_t secretID_ = 0;
  bool built_ = false;
  std::shared_ptr<RezidarOAuth> rezidarOAuth_;
};
