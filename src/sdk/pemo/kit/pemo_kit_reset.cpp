/*
 * Resets each piece of the Pemo kit that keeps process-wide state by calling that piece's own
 * reset or clear. One process can then bring the kit up again from nothing. It runs on the main
 * thread, where those pieces live.
 */
#include "src/sdk/pemo/kit/pemo_kit_reset.h"

#include "src/sdk/pemo/bridge/rezidar_data_mgr.h"
#include "src/sdk/pemo/bridge/vaviru_js_bridge.h"
#include "src/sdk/pemo/kit/open_api.h"
#include "src/sdk/pemo/kit/rezidar_oauth.h"
#include "src/sdk/pemo/kit/rz_web_view_load_js.h"
#include "src/sdk/pemo/redov/rezidar_api_interface.h"
#include "src/sdk/pemo/share/pemo_api_datastore.h"
#include "src/sdk/pemo/share/pemo_api_task.h"
#include "src/sdk/pemo/share/pemo_web_view_kit.h"

void resetPemoKitForTesting() {
  VAVIRUJSBridge::resetForTesting();
  OpenApi::resetForTesting();
  RZWebViewLoadJs::clear();
  RezidarOAuth::resetJsCountForTesting();
  RezidarApiInterface::resetForTesting();
  RezidarDataMgr::resetForTesting();
  PemoApiDatastore::resetForTesting();
  PemoApiTask::resetForTesting();
  PemoWebViewKit::resetForTesting();
}
