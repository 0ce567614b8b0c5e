// The screens' entry points into services that reach them through one small interface each: the
// analytics kit's counted events and the Pemo kit as the application delegate and the share sheet
// use it. Each entry records what it was asked (tests read the record) and forwards to the
// handlers the application shell installs from the kits themselves; without a handler a question
// is answered "no" and an action does nothing further.
//
// Process-wide state, made on first use; resetForTesting() drops handlers and records. Threads:
// the main thread (every entry still takes a lock, and no handler runs under it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"

// Counted usage events ("1350_home_secret_list"…) and the kit's start with the application key.
class QMAnalytics {
 public:
  struct Sink {
    std::function<void(const std::string& appKey)> startWithAppkey;
    std::function<void(const std::string& eventId)> event;
  };
  static void startWithAppkey(const std::string& appKey);
  static void event(const std::string& eventId);
  static void setSink(Sink sink);
  // The events asked for, oldest first, and the key analytics was started with.
  static std::vector<std::string> recordedEvents();
  static std::optional<std::string> startedKey();
  static void resetForTesting();
};

// The Pemo kit: the facade's own URLs, the share interface's answers, and the share requests the
// share sheet builds.
class QMPemoEntry {
 public:
  struct Handlers {
    std::function<bool(const std::string& url)> canHandleOpenURL;
    std::function<bool(const std::string& url)> handleOpenURL;
    std::function<bool(const std::string& url, const std::shared_ptr<ns::Object>& delegate)> handleShareAnswerURL;
    // For an answer of the share interface: its error description (nullopt inside: none, a
    // success); nullopt when the object is no answer of the share interface.
    std::function<std::optional<std::optional<std::string>>(const ns::Object& answer)> answerError;
    std::function<bool()> isPemoInstalled;
    std::function<bool()> isPemoApiSupported;
    // The store page of the Pemo application.
    std::function<std::string()> pemoInstallURL;
    std::function<void(const std::string& appId)> startFacade;
    std::function<int32_t(const std::shared_ptr<ns::Object>& request)> sendReq;
    std::function<int32_t(const std::shared_ptr<ns::Object>& request)> sendReqToREdov;
  };
  // One thing asked of the kit: what ("canHandleOpenURL", "handleOpenURL", "handleShareAnswerURL",
  // "startFacade", "sendReq", "sendReqToREdov"), the URL or application id, and the request.
  struct Call {
    std::string what;
    std::string text;
    std::shared_ptr<ns::Object> request;
  };

  static bool canHandleOpenURL(const std::string& url);
  static bool handleOpenURL(const std::string& url);
  static bool handleShareAnswerURL(const std::string& url, const std::shared_ptr<ns::Object>& delegate);
  static std::optional<std::optional<std::string>> answerError(const ns::Object& answer);
  static bool isPemoInstalled();
  static bool isPemoApiSupported();
  // The handler's page, else kDefaultPemoInstallURL.
  static std::string pemoInstallURL();
  static constexpr const char* kDefaultPemoInstallURL = "https://appstore.pemo.invalid/cn/app/id900000066";
  static void startFacade(const std::string& appId);
  static int32_t sendReq(const std::shared_ptr<ns::Object>& request);
  static int32_t sendReqToREdov(const std::shared_ptr<ns::Object>& request);
  static void setHandlers(Handlers handlers);
  static std::vector<Call> calls();
  static void resetForTesting();
};
