/*
 * Backs ui::Device with one process-wide shared instance whose system name and version live in the
 * process-wide device facts, so resetting the device also resets those facts. The model falls back
 * to a name chosen by idiom when none is set. The vendor identifier is read from a file in the
 * library directory, or created and written there. Orientation changes are announced through the
 * default notification center.
 */
#include "platform/ui/device.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "platform/device/device_facts.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/paths.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(Device, ns::Object, "UIDevice")

namespace {
// currentDevice hands out copies of this pointer, so callers that took the device before
// resetForTesting keep the old instance while later callers get the new one.
std::shared_ptr<Device>& slot() {
  // Never destroyed: background work may still ask the device while the process exits.
  static auto* device = new std::shared_ptr<Device>(std::make_shared<Device>());
  return *device;
}
}  // namespace

std::shared_ptr<Device> Device::currentDevice() { return slot(); }

// Both halves are reset: the kit's own fields (idiom, model, name, orientation, multitasking)
// through a fresh Device, and the values behind systemName and systemVersion through the facts.
void Device::resetForTesting() {
  slot() = std::make_shared<Device>();
  dev::DeviceFacts::resetForTesting();
}

std::string Device::systemName() const { return dev::DeviceFacts::shared().systemName(); }
void Device::setSystemName(std::string name) { dev::DeviceFacts::shared().setSystemName(std::move(name)); }
std::string Device::systemVersion() const { return dev::DeviceFacts::shared().systemVersion(); }
void Device::setSystemVersion(std::string version) {
  dev::DeviceFacts::shared().setSystemVersion(std::move(version));
}

std::string Device::model() const {
  if (!model_.empty()) return model_;
  return idiom_ == UserInterfaceIdiom::Pad ? "iPad" : "iPhone";
}

ns::UUID Device::identifierForVendor() const {
  // The static mutex spans both the read and the write, so two threads asking at the same moment
  // cannot each create and store a different identifier.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const std::string path = ns::paths::library() + "/identifierForVendor";
  {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty, missing or unparseable file makes fromString fail, and control falls through to
    // creating a new identifier.
    if (auto stored = ns::UUID::fromString(text)) return *stored;
  }
  ns::UUID made;
  // trunc replaces whatever text failed to parse. If the file cannot be opened the write does
  // nothing, but the new value is still returned.
  std::ofstream(path, std::ios::trunc) << made.UUIDString();
  return made;
}

void Device::setOrientation(DeviceOrientation orientation) {
  // Setting the current orientation again posts nothing. shared_from_this needs the device to be
  // owned by a shared_ptr, as the instance from currentDevice is.
  if (orientation == orientation_) return;
  orientation_ = orientation;
  ns::NotificationCenter::defaultCenter().postNotificationName(UIDeviceOrientationDidChangeNotification,
                                                               shared_from_this());
}

}  // namespace ui
