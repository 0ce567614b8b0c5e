/*
 * Keeps one process-wide PemoApiDatastore in a function-local slot and sends each stored item to
 * its own named pasteboard from PemoPasteboardMgr. The pasteboard is looked up again on every
 * call. The registry and ad items go on array pasteboards, and the message and large data go on
 * object pasteboards. The instance itself holds only the four optional strings, so calls see each
 * other's writes only through the pasteboards.
 */
#include "src/sdk/pemo/share/pemo_api_datastore.h"

#include "platform/ui/application.h"
#include "src/sdk/pemo/share/pemo_pasteboard.h"

NS_DEFINE_CLASS(PemoApiDatastore, ns::Object)

namespace {
// Returns the slot by reference, so instance() and resetForTesting() act on the same pointer;
// after a reset, the next instance() builds a new object.
std::shared_ptr<PemoApiDatastore>& shared() {
  static std::shared_ptr<PemoApiDatastore> instance;
  return instance;
}

// Looked up by name on each call rather than kept, so a pasteboard the manager cannot give yields
// nullptr and the caller answers -1 or nothing.
std::shared_ptr<PemoObjectPasteboard> objectPasteboard(const char* name) {
  return PemoPasteboardMgr::instance().getObjectPasteboardByName(name);
}

std::shared_ptr<PemoArrayPasteboard> arrayPasteboard(const char* name) {
  return PemoPasteboardMgr::instance().getArrayPasteboardByName(name);
}
}  // namespace

std::shared_ptr<PemoApiDatastore> PemoApiDatastore::instance() {
  if (!shared()) shared() = std::make_shared<PemoApiDatastore>();
  return shared();
}

void PemoApiDatastore::resetForTesting() { shared().reset(); }

int32_t PemoApiDatastore::registerWithMetadata(const std::shared_ptr<PemoPluginMetadata>& metadata) {
  if (!metadata) return -1;
  auto registry = arrayPasteboard(kPemoPasteboardRegisterAppPlugin);
  if (!registry) return -1;
  // Entries that do not read as PemoPluginMetadata are skipped. With [A, B] stored and B' sharing
  // B's bundle identifier, index 1 is replaced in place and the size stays 2; only the first match
  // is replaced.
  const auto entries = registry->objectArray();
  if (entries) {
    for (size_t i = 0; i < entries->size(); ++i) {
      auto entry = (*entries)[i].objectAs<PemoPluginMetadata>();
      if (entry && entry->bundleIdentifier() == metadata->bundleIdentifier()) {
        registry->replaceObjectAtIndex(static_cast<int64_t>(i), metadata);
        return 0;
      }
    }
  }
  // With no match, or no array stored yet, the record is appended at the end.
  registry->addObject(metadata);
  return 0;
}

int32_t PemoApiDatastore::setAdItemArray(const ns::Array& items) {
  auto pasteboard = arrayPasteboard(kPemoPasteboardAdItems);
  if (!pasteboard) return -1;
  // Clears first so the stored list is exactly items; an empty items leaves the pasteboard empty.
  pasteboard->clear();
  for (const ns::Value& item : items) pasteboard->addObject(item);
  return 0;
}

std::optional<ns::Array> PemoApiDatastore::getAdItemArray() {
  auto pasteboard = arrayPasteboard(kPemoPasteboardAdItems);
  return pasteboard ? pasteboard->objectArray() : std::nullopt;
}

int32_t PemoApiDatastore::setApiMessage(const std::shared_ptr<PemoApiMessage>& message) {
  auto pasteboard = objectPasteboard(kPemoPasteboardApiMessage);
  if (!pasteboard) return -1;
  // A null message is stored as a nil value rather than clearing the pasteboard as clearApiMessage
  // does.
  pasteboard->setObject(message ? ns::Value(message) : ns::Value());
  return 0;
}

std::shared_ptr<PemoApiMessage> PemoApiDatastore::getApiMessage() {
  auto pasteboard = objectPasteboard(kPemoPasteboardApiMessage);
  return pasteboard ? pasteboard->object().objectAs<PemoApiMessage>() : nullptr;
}

void PemoApiDatastore::clearApiMessage() {
  if (auto pasteboard = objectPasteboard(kPemoPasteboardApiMessage)) pasteboard->clear();
}

int32_t PemoApiDatastore::setApiLargeData(const ns::Value& largeData) {
  auto pasteboard = objectPasteboard(kPemoPasteboardApiLargeData);
  if (!pasteboard) return -1;
  if (largeData.isNil()) {
    pasteboard->clear();
  } else if (isPemoSupportApiGeneralPastboard()) {
    pasteboard->setObjectByGeneralPastboard(largeData);
  } else {
    pasteboard->setObject(largeData);
  }
  return 0;
}

// Reads through object(), the counterpart of setObject; data put through the general pasteboard is
// read by the next method.
ns::Value PemoApiDatastore::getApiLargeData() {
  auto pasteboard = objectPasteboard(kPemoPasteboardApiLargeData);
  return pasteboard ? pasteboard->object() : ns::Value();
}

ns::Value PemoApiDatastore::getApiLargeDataByGeneralPastboard() {
  auto pasteboard = objectPasteboard(kPemoPasteboardApiLargeData);
  return pasteboard ? pasteboard->objectFromGeneralPastboard() : ns::Value();
}

void PemoApiDatastore::clearApiLargeData() {
  if (auto pasteboard = objectPasteboard(kPemoPasteboardApiLargeData)) pasteboard->clear();
}

bool PemoApiDatastore::isPemoSupportApiGeneralPastboard() {
  // True only when the application reports it can open kGeneralPasteboardProbe; the answer is not
  // cached.
  return ui::Application::sharedApplication()->canOpenURL(kGeneralPasteboardProbe);
}
