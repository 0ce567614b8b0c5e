// SayoSDK: registering this application's key and identity.
#include "platform/ui/pasteboard.h"
#include "src/sdk/sayo/sayo_internal.h"
#include "src/sdk/sayo/sayo_sdk.h"
#include "src/sdk/sayo/sayo_sdk_3rd_app.h"
#include "src/sdk/sayo/sayo_state.h"

using sayo_internal::state;

bool SayoSDK::registerApp(const std::optional<std::string>& appKey) { return registerAppWithAppKey(appKey); }

// Fails with false and leaves the shared state alone when the key is absent or empty; otherwise
// the key is stored first, so callbackSchemePrefix uses it from then on, then set on the current
// app, whose registration follows.
bool SayoSDK::registerAppWithAppKey(const std::optional<std::string>& appKey) {
  // An empty key would make the bare "sy" scheme this application's callback scheme.
  if (!appKey || appKey->empty()) {
    sayo_internal::debugLog("SayoSDK registerApp error : appKey不能为空");
    return false;
  }
  state().appKey = appKey;
  auto app = SayoSDK3rdApp::currentApp();
  app->setAppKey(appKey);
  return registerAppWithApp(*app);
}

bool SayoSDK::registerAppWithApp(const SayoSDK3rdApp& app) {
  auto pasteboard = ui::Pasteboard::pasteboardWithName(registedAppsPasteboardName(), true);
  pasteboard->setPersistent(true);
  std::vector<ui::PasteboardItem> items = pasteboard->items();
  const std::string appKey = app.appKey().value_or("");
  ui::PasteboardItem entry;
  entry.set(appKey, sayo_internal::archive(ns::Value(SayoSDK3rdApp::dictionaryWithApp(app))).value_or(ns::Data()));
  bool replaced = false;
  // Walks back from the last item and overwrites only the last item whose first entry is keyed by
  // this app key; items with no entries are skipped.
  for (size_t i = items.size(); i-- > 0;) {
    if (items[i].empty() || items[i].entries().front().first != ns::Value(appKey)) continue;
    items[i] = entry;
    replaced = true;
    break;
  }
  // A key not yet present goes in front: items [A, B] plus C become [C, A, B].
  if (!replaced) items.insert(items.begin(), entry);
  pasteboard->setItems(items);
  return true;
}

std::string SayoSDK::callbackSchemePrefix() {
  const auto& key = state().appKey;
  // Without a registered key the generic prefix is used.
  return key ? SayoSDK3rdApp::callbackSchemeWithAppKey(*key) : SayoSDK3rdApp::callbackSchemePrefix();
}

const std::optional<std::string>& SayoSDK::registeredAppKey() { return state().appKey; }
