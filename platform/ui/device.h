// ui::Device: the device the application runs on as the UI kit reports it: idiom (phone or
// tablet), model, name, orientation, and the system name and version, which come from the
// process-wide device facts (dev::DeviceFacts) so there is one place to set them.
//
// One shared instance (currentDevice()); settable for tests; resetForTesting() restores the
// defaults (a phone in portrait). Threads: main thread only, except the system name and version,
// which are as thread-safe as the device facts.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/uuid.h"

namespace ui {

enum class UserInterfaceIdiom { Phone = 0, Pad = 1 };

// The platform's device orientations, by value.
enum class DeviceOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  FaceUp = 5,
  FaceDown = 6,
};

inline constexpr const char* UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

class Device : public ns::Object {
  NS_DECLARE_CLASS(Device)
 public:
  static std::shared_ptr<Device> currentDevice();
  static void resetForTesting();

  UserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
  void setUserInterfaceIdiom(UserInterfaceIdiom idiom) { idiom_ = idiom; }

  std::string systemName() const;
  void setSystemName(std::string name);
  std::string systemVersion() const;
  void setSystemVersion(std::string version);

  // "iPhone" / "iPad" by idiom, unless set.
  std::string model() const;
  void setModel(std::string model) { model_ = std::move(model); }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  // The identifier this application shares with others of its vendor: made on first use and kept
  // in the application's home (Library/identifierForVendor), so it lasts until the application is
  // removed. Thread-safe; a file that cannot be written leaves the value good for this process only.
  ns::UUID identifierForVendor() const;

  // Whether applications keep running in the background (true unless a test says otherwise).
  bool isMultitaskingSupported() const { return multitasking_; }
  void setMultitaskingSupported(bool supported) { multitasking_ = supported; }

  DeviceOrientation orientation() const { return orientation_; }
  // Posts UIDeviceOrientationDidChangeNotification (the device as object) when it changes.
  void setOrientation(DeviceOrientation orientation);

  Device() = default;

 private:
  UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
  std::string model_;
  std::string name_ = "iPhone";
  DeviceOrientation orientation_ = DeviceOrientation::Portrait;
  bool multitasking_ = true;
};

}  // namespace ui
