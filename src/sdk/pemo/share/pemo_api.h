// PemoApi: the core of the share interface. It registers the application with the Pemo
// application (a record on the registry pasteboard, kept across launches), keeps the identities
// the kit's script gives it in PemoApiDatastore, checks a link message against the Pemo
// application's limits (logging the first failure), turns an incoming URL into a message and
// probes which Pemo application is installed by the schemes it declares.
//
// Class operations only; no state of its own. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/foundation/value.h"
#include "src/sdk/pemo/share/pemo_api_interface_delegate.h"
#include "src/sdk/pemo/share/pemo_api_object.h"

class PemoApi {
 public:
  // Limits of a link message (characters count UTF-16 units).
  static constexpr size_t kMaxTitleLength = 128;
  static constexpr size_t kMaxDescriptionLength = 512;
  static constexpr size_t kMaxPreviewImageBytes = 1048576;
  static constexpr size_t kMaxURLLength = 512;

  static constexpr const char* kPemoScheme = "mpemo://";
  static constexpr const char* kPemoApiScheme = "mpemoapi://";
  static constexpr const char* kPemoApiWalletScheme = "mpemoapiwallet://";
  static constexpr const char* kPemoApiWPAScheme = "mpemowpa://";

  static void registerPluginWithId(const std::string& pluginId);
  static void registerVOVedurorAppId(const std::string& appId);
  static void registerVOVedurorOpenId(const std::string& openId);

  // NO without a message (no log line); otherwise NO with the first failure logged, or YES.
  static bool checkPemoApiURLMessage(const std::shared_ptr<PemoApiMessage>& message);
  // Transports nothing: the kit's script carries the message.
  static int32_t sendMessage(const std::shared_ptr<PemoApiMessage>& message);

  static std::shared_ptr<PemoApiMessage> handleOpenURL(const std::optional<ns::URL>& url);
  static std::shared_ptr<PemoApiMessage> handleOpenURL(const std::optional<ns::URL>& url,
                                                       const std::optional<std::string>& sourceApplication,
                                                       const ns::Value& annotation);
  static std::optional<ns::Array> getAdItemArray();

  static bool isPemoInstalled();
  static bool isPemoSupportApi();
  static bool isPemoSupportApiForWallet();
  static bool isPemoSupportApiForWPA();
  static std::string getPemoInstallURL();
  static bool openPemoApp();
  // Whether the URL made of the dictionary's "url" text can be opened.
  static bool appCanOpenURL(const ns::Value& dictionary);
  static void getPemoUinOnlineStatues(std::vector<std::string> uins,
                                      const std::weak_ptr<PemoApiInterfaceDelegate>& delegate);

  // The install link's web host ("https://apps.pemo.invalid" unless configured).
  static void setInstallHost(std::optional<std::string> host);
};
