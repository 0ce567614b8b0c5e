/*
 * Keeps the app-wide QMGlobal object and a set of stateless helpers: phone number checks, version
 * and advertising-ID strings, per-secret avatar lookup, hex and RSA text encoding, and finding the
 * screen on top. shareInstance builds the one shared object lazily and then calls init, which
 * makes the object the delegate of its own location manager. Location fixes are written to the
 * database as a coordinate string, then reverse-geocoded into the current city name. Toast texts
 * go through a queue, so only one text toast is shown at a time. A separate loading indicator is
 * replaced each time it is shown.
 */
#include "src/global/qm_global.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/device/advertising_identifier.h"
#include "platform/foundation/bundle.h"
#include "platform/ui/device.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "src/util/built_in_certificate.h"
#include "src/util/grv_object_verifier.h"

NS_DEFINE_CLASS(QMGlobal, ns::Object)

namespace {

// Function-local statics are built on first use, so the mutex and the slot exist before any caller
// in another translation unit can reach them.
std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<QMGlobal>& sharedSlot() {
  static std::shared_ptr<QMGlobal> shared;
  return shared;
}

constexpr int kAvatarRows = 10;
constexpr int kAvatarColumns = 111;

// Each row is a fixed shuffle of the avatar pictures 1...110 behind column 0 (no avatar), so the
// same commenter keeps one picture within a secret and, mostly, another in the next. The table
// must never change between builds: the pictures people saw would move.
constexpr int32_t avatarIDArray[kAvatarRows][kAvatarColumns] = {
    {
       0,  40,  84,  77,   2,  10,  46,  15,  56, 101,  85,  30,  19,   4,  20,  42,
     107,  88,  67,  75,  18,   3,   7,  66,   6,  92,  17,  97,  71,  98,  55,  70,
      68,  23,  49,  87,  14,  33,  59,  45,  80,   8,  64,  81,  38, 103, 106,  86,
     110,  62,  12,  31,  61,  22,  51,  52, 104,  74,  48,  21,   9,  16,  29,  44,
      57,  50,  99,  69,  54,  58,  25,  27,  95,  65,  96,  89,  93,  53,   1, 102,
      35,  63,  91, 105,  73,  24,  47,  43,  72,  83,  13,  90, 108,  78,  79,  94,
     100,  60,  41,  37,  39,  32,  36,  76, 109,  26,   5,  82,  34,  28,  11,
    },
    {
       0,  61,  10,  49,  48,  71,  37,  85,  41,  63,  52,  58,  43,  20,  69, 108,
      45,  92,  88,  65,  94,  55,  24,  66,  67,  95,  82,  50,  40,  81,  19, 109,
      34,  89,  78,  25,  91,  15,  13,  30,  17,  64,  54, 102,  53,  62,  96,  90,
       6,  27,   7,  77,   1,   5,  72,  74,  22,  32,  26,  42,  70,   2,  87,  79,
      73, 105,  83,  36,  84,  68,  29,  59,  38,   3,   8, 103,  86,  60,  14,  33,
      51,  35,  39,   9,   4,  11,  93,  18,  46, 110,  97, 101,  44,  23,  75,  99,
     107,  21,  57,  28, 100,  31,  56,  98, 106,  47, 104,  16,  12,  80,  76,
    },
    {
       0,  42,  15,  56,  97,  24,  30,  66,  19,  13,  47,   5,  98,  96,  37,  93,
      85, 110,  49,  28,  43,  41, 104,  26,  71,  17,  75,   1,  78,  64,  32,  11,
      57,  94,  91, 101,  54,  89,  36,   4, 103,  59,  74,  50,  83,  88,  45, 105,
      67,  99, 108,  90,  86,  82,  69,  48,  81,  95,  92,   7,  70,  62,  55,   2,
      23,  10,  60,  16,  73,  53,  61,  65,  12,  44,  33,  22,  76,  52,  77,  27,
      80, 102,  40,  29,  20,  25, 100,   9,  39,  84,  63,  21,   8,   6, 109,  79,
     106,  14, 107,  38,  46,  31,  35,  34,  87,  72,   3,  68,  51,  58,  18,
    },
    {
       0, 106,  62,  26,  24,  89,  43,  28,  52,  27,  32,   8, 103,  69,   7,  11,
      14,  75,  93,  64,  38,  72,   2, 107,  82,  88,  90,  41,   6,  25,  77,  67,
      18,  10,  97,  40,  31,  46,  95,  20,  19,  60,  74,  13,  17, 105,  30, 104,
      12,  16,  33,  76, 102,  86,  71,  61,  94,  84,  21,  98, 109,  51,  49, 101,
      37,  96,   1,  65,  56,  58,   5,   4,  47,  99,  23,  22,  81,  36,  55,  78,
      68, 100,  80,  87, 108,  83,  63,  91,  57,  59,  34,  66,  42,  79,  39,  85,
      50,  35, 110,  54,  48,  92,  45,  15,  70,  44,   3,  73,  53,   9,  29,
    },
    {
       0,  77, 100,  44,  98,  48,  64,   9,  84,  41,  27,   2,   7,  73,  99,  70,
      15,  55,  10,  72,  21,  42,   1,  38,  62,  82,  79,  69,   6, 110,  33,  78,
      39,  32,  74,  12,  92,  67,  91,  25, 109,  56,  90,  60,   8,  49, 104,  14,
      66,  68, 102,  20,  17,  89,  46,  50,  40,  61, 103,  81,  13,  65, 101,  93,
      28, 106,  29, 108,  86,  54,  57,   4,   5,  18,  16,  37,  31,  96,  53,  23,
      87,  19,  22,  80,  94,  95,  43,  97,  36,  26,  85,  75,  34,   3,  24,  83,
      30,  11,  63, 105,  35,  71,  45,  59,  88,  51,  47,  58,  76,  52, 107,
    },
    {
       0,  19,  32,  61,  98,  13, 103,  99,  86, 108,  12,  34,   8,  87,  57, 102,
      82,  51,  75,  95,  60,  67,  43,  25,  71,  23,  41,   6,  37,  58,  64,  53,
      52,   3,  84,  73, 101,  93,  14,  17, 110,  97,  40,  79,  90,  39,  70, 104,
      29,  50,  81,  22,  77,  27,  91,  88,  33, 107, 106,  62,  55,   5,  80,   2,
      68,  49,  44,  35,   9,  31,  24,  54,  76,   7, 105,  72,  78,  66,  94,  83,
      63,  96,  36,  69,  28,  92, 100,  85,  45,  20,  15,  46,  21,  59,  38,  11,
      30, 109,   4,   1,  42,  65,  10,  48,  47,  16,  56,  89,  26,  74,  18,
    },
    {
       0,  26,  71,  64,  91,   7,  67,  54,  25,  87,  70,  40,  66,  36,  90,  47,
      30,  73, 103,  35,  92,   5,  45,   3, 109,  84,  69,  37,  76,  65,  31,  83,
      97,   1, 101,  14,   2, 100,  49,  22,  38,  79,   9,  43,  81,  17,  48,  42,
      13,  88,  99,  41,  39,  55,  52,  93,  60,  89,  80,  53,  68,  72,  95,  10,
     107,  82,  58,   4,  86,  29,  77,  11,  50,  18,  20,  74,  62,  85,  56,  78,
     102,  96,  34,  44,   6,  59,  19,  98,  12, 105,  28,  46,  15, 108,  51,  16,
     104,  24,  61,  27,  63,  33,  75,   8, 106,  21,  94,  23,  32,  57, 110,
    },
    {
       0,  65,   4,  54,  94,   1,  12,  88,  61,  67, 102,  83,  39,  22,  21,  14,
     108,  24,  16,  38,  34,  85,  18,  30, 107,  93,  69, 105,  31,  91,  87,  98,
      53,  51,  70,  86, 104, 101,  40,  60,  62,  58,  52,  84,  78,  35,  29,  42,
      90,  28,  99,  49,  96,  50, 109,  71,  15,  45,  82, 103, 110,  23, 100,  44,
      56,  26,   8,  92,  57,  20,  47,  73,  59,  68,  33,  37,  48,  77,  17,  27,
      66,   2,  36,  19,  89,  64,  46,  41,   5,  63,  80,  97,   9,  32,  11,   6,
      55,  25,  76,  13,   3,  79,  75,   7,  74,  72,  81, 106,  43,  10,  95,
    },
    {
       0,  21,   8, 102,  45,   7,  98,  78,  37, 105,  65,  43,  86,  48,  47,  42,
      95,  83, 110,  20,  92,  35,  61,  67,  11,  63,  34,  36,  19,  38,  88,  72,
      16,  51,  69,  32,  89,  40,  62,  75,  68,  27,  52, 109,  49,  18,   6,   3,
      17,  70,  90,  55,  10,  25,  76,  96,  77,  99,  82,   4,  23,  46,  87,  91,
      66,  28,  80, 104,  15,  85,  12,  53,  41,  59,  57,  71,  44,  13,  84,  81,
      79,  33,  97,  50,  56,  93, 106,  30,   2, 101, 107, 103,  24,  14,  26,  74,
      39,  22, 100,  94,   1,   9,  29,  64,  73,  60,  31,  54,   5, 108,  58,
    },
    {
       0,  68,   3, 105,  71, 103,  49,  70, 102,   8,  24,  73,  18,   1,  36,  17,
      77,  13,  63,  45,  41,  67,  33,  65,  90,  30,  27,  14,  11,  96,  88,  62,
      89,  66,  72, 100,  43,  95,  78,  31,  48,  16, 106,  86,  53,  42,  25,  21,
      83,  60,  23,   4,  57,  35, 101,  69, 109,  52,   6,  40,  94, 108,  61,  19,
       7,  50,  59,  85,   2,  37,  44,  10,  22,  29,  51,  81,  79,  28,  91,  97,
      55,  84,  54,  99,  32,  15,  92,  87,  98, 110,  47,  76,  12,  34, 104,  46,
       5,  74,  39,  75,  58,  80,  56,  20, 107,  38,  93,  82,  64,  26,   9,
    },
};

// The remainder of value by divisor, never negative.
int32_t floorMod(int64_t value, int64_t divisor) {
  int64_t r = value % divisor;
  return static_cast<int32_t>(r < 0 ? r + divisor : r);
}

}  // namespace

std::shared_ptr<QMGlobal> QMGlobal::shareInstance() {
  // The lock covers both the check and the build, so two threads racing here still get one object.
  std::lock_guard lock(sharedMutex());
  auto& shared = sharedSlot();
  if (!shared) {
    shared = std::make_shared<QMGlobal>();
    // init runs only after make_shared, because shared_from_this in init needs an owner to exist;
    // it cannot be done in the constructor.
    shared->init();
  }
  return shared;
}

void QMGlobal::resetForTesting() {
  std::shared_ptr<QMGlobal> old;
  {
    std::lock_guard lock(sharedMutex());
    // The slot is emptied under the lock, and the old object's location updates are stopped
    // outside it. The next shareInstance builds a fresh object, while any holder of the old one
    // keeps it alive.
    old = std::move(sharedSlot());
  }
  if (old && old->locationManager_) old->locationManager_->stopUpdatingLocation();
}

void QMGlobal::init() {
  locationManager_ = dev::LocationManager::create();
  locationManager_->setDelegate(std::static_pointer_cast<QMGlobal>(shared_from_this()));
  // Best accuracy with no distance filter makes every fix reach didUpdateLocations.
  locationManager_->setDesiredAccuracy(dev::kLocationAccuracyBest);
  locationManager_->setDistanceFilter(dev::kDistanceFilterNone);
}

// --- Stateless helpers

bool QMGlobal::validateTel(std::string_view text) {
  // The number must be exactly 11 characters starting with '1', its second character one of 3, 4,
  // 5, 7, 8 or 9, and every character a digit. A 10-digit text or "12…" therefore fails.
  if (text.size() != 11 || text[0] != '1') return false;
  if (std::string_view("345789").find(text[1]) == std::string_view::npos) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::shared_ptr<ui::ApplicationDelegate> QMGlobal::shareAppDelegate() {
  return ui::Application::sharedApplication()->delegate();
}

std::string QMGlobal::getCurrectAppVersion() {
  return GRVObjectVerifier::toString(ns::Bundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion"));
}

std::string QMGlobal::getIDFA() {
  std::string result;
  // strtod reads only the leading number, so "6.1.3" gives 6.1, which passes; "6.0" does not pass.
  // When the check fails, the empty string is handed to toString.
  const double version = std::strtod(ui::Device::currentDevice()->systemVersion().c_str(), nullptr);
  auto& manager = dev::AdvertisingIdentifierManager::sharedManager();
  if (version > 6.0 && manager.isAdvertisingTrackingEnabled()) {
    result = manager.advertisingIdentifier().UUIDString();
  }
  return GRVObjectVerifier::toString(ns::Value(result));
}

int32_t QMGlobal::avatarID(int32_t avatar, int32_t row) {
  // Avatar 0 always maps to 0, matching column 0 of every row.
  if (avatar == 0) return 0;
  // Avatars wrap over the 110 picture columns. Avatar 1 gives column 1 + floorMod(0, 110) = 1,
  // avatar 111 also gives column 1, and avatar -1 gives 1 + floorMod(-2, 110) = 109. Column 0 is
  // never chosen for a nonzero avatar.
  const int32_t column = 1 + floorMod(int64_t{avatar} - 1, kAvatarColumns - 1);
  // Any row, negative ones included, picks one of the 10 rows; row -1 gives row 9.
  return avatarIDArray[floorMod(row, kAvatarRows)][column];
}

int64_t QMGlobal::getRowCountWithContent(std::string_view text) {
  int64_t count = 0;
  // Only newline characters are counted, so a one-line or empty text gives 0 and "a\nb" gives 1.
  for (char c : text) count += c == '\n';
  return count;
}

std::shared_ptr<ui::ViewController> QMGlobal::mostTopController() {
  auto window = ui::Application::sharedApplication()->keyWindow();
  // Without a key window there is no screen to return.
  if (!window) return nullptr;
  std::shared_ptr<ui::ViewController> top = window->rootViewController();
  // At the root, any navigation controller, subclass or not, is replaced by its top screen.
  if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(top)) {
    top = navigation->topViewController();
  }
  // The chain of presented screens is followed to its end, so the result is the last one
  // presented.
  while (top) {
    auto presented = top->presentedViewController();
    if (!presented) break;
    top = presented;
    // Only a plain navigation controller is looked into: a subclass is a screen of its own.
    if (top->isMemberOf(ui::NavigationController::staticClass())) {
      top = std::static_pointer_cast<ui::NavigationController>(top)->topViewController();
    }
  }
  return top;
}

std::shared_ptr<RSAKit> QMGlobal::getRSAKit() { return RSAKit::initWithData(QMBuiltIn::certificate()); }

std::string QMGlobal::RSAEncrypotoTheData(std::string_view text) {
  auto kit = getRSAKit();
  // An empty string is returned both when the kit cannot be built and when encryption fails.
  if (!kit) return "";
  auto cipher = kit->encryptWithString(text);
  return cipher ? get16BandStringFromData(*cipher) : "";
}

std::string QMGlobal::get16BandStringFromData(std::span<const uint8_t> bytes) {
  // Each byte becomes two lowercase hex digits, high nibble first: 0x0F gives "0f" and 0xAB gives
  // "ab". An empty span gives an empty string.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (uint8_t byte : bytes) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0xf]);
  }
  return hex;
}

// --- Toasts and the loading indicator

ui::ViewPtr QMGlobal::hostWindow() {
  auto windows = ui::Application::sharedApplication()->windows();
  // With two or more windows the second one hosts the toast; with one window it is that window;
  // with none the host is null.
  if (windows.size() >= 2) return windows[1];
  return windows.empty() ? nullptr : windows.back();
}

void QMGlobal::notifyMessage(std::string text) {
  // While a toast is on screen, new texts only wait in the queue; toastDidHide shows them in
  // order.
  messagesArray_.push_back(std::move(text));
  if (!hudVisible_) showMessage();
}

void QMGlobal::showMessage() {
  if (messagesArray_.empty()) return;
  // The shown text stays at the front of the queue until its toast has hidden, so toastDidHide
  // pops exactly the text that was shown.
  hudVisible_ = true;
  hud_ = PGProgressHUD::showHUDAddedTo(hostWindow(), true);
  hud_->setMode(PGProgressHUDModeText);
  hud_->setLabelText(messagesArray_.front());
  hud_->setMargin(10.0);
  hud_->setYOffset(-32.0);
  hud_->setRemoveFromSuperViewOnHide(true);
  hud_->setUserInteractionEnabled(false);
  // The completion holds the object only weakly. If the object is gone when the toast hides, the
  // queue simply stops advancing.
  std::weak_ptr<QMGlobal> weak = std::static_pointer_cast<QMGlobal>(shared_from_this());
  hud_->setCompletionBlock([weak] {
    if (auto self = weak.lock()) self->toastDidHide();
  });
  hud_->hide(true, kToastDuration);
}

void QMGlobal::toastDidHide() {
  // The empty check keeps a stray completion from popping an empty deque.
  if (!messagesArray_.empty()) messagesArray_.pop_front();
  if (!messagesArray_.empty()) {
    showMessage();
  } else {
    // The flag is cleared only once the queue has run dry, which lets the next notifyMessage start
    // a new toast.
    hudVisible_ = false;
  }
}

void QMGlobal::showLoadingAnimation() {
  // Any loading indicator still showing is hidden first, so at most one HUD_ is up. HUD_ is kept
  // apart from the toast's hud_, so the two do not interfere.
  hideLoadingAnimation();
  HUD_ = PGProgressHUD::showHUDAddedTo(hostWindow(), true);
  HUD_->setRemoveFromSuperViewOnHide(true);
}

void QMGlobal::showLoadingAnimationWithLoadingText(const ns::Value& text) {
  showLoadingAnimation();
  // The label is set after the indicator is shown, on the HUD_ that showLoadingAnimation just
  // made.
  HUD_->setLabelText(GRVObjectVerifier::toString(text));
}

void QMGlobal::hideLoadingAnimation() {
  if (HUD_) HUD_->hide(true);
}

// --- Location

void QMGlobal::startLocation() { locationManager_->startUpdatingLocation(); }

void QMGlobal::stopLocation() { locationManager_->stopUpdatingLocation(); }

void QMGlobal::didUpdateLocations(dev::LocationManager& /*manager*/, const std::vector<dev::Location>& locations) {
  // The platform lists fixes oldest first, so the last one is the newest.
  if (locations.empty()) return;
  location_ = locations.back();
  char coordinate[96];
  // %f prints six decimals, so latitude 1.5 and longitude 2.25 are stored as "1.500000,2.250000".
  std::snprintf(coordinate, sizeof coordinate, "%f,%f", location_->coordinate.latitude, location_->coordinate.longitude);
  QMDatabaseOperator::defaultOperator()->setObjectForever(ns::Value(std::string(coordinate)), kCurrentLocation);

  std::weak_ptr<QMGlobal> weak = std::static_pointer_cast<QMGlobal>(shared_from_this());
  dev::Geocoder::create()->reverseGeocodeLocation(
      *location_, [weak](const std::vector<dev::Placemark>& placemarks, const ns::ErrorPtr& error) {
        auto self = weak.lock();
        // On a geocoding error the city name and stored city are left as they were.
        if (!self || error) return;
        // Every placemark overwrites the name in turn, so the last one decides it. A placemark
        // without a string City clears the name but leaves the stored city unchanged.
        for (const auto& placemark : placemarks) {
          const ns::Value city = placemark.addressDictionary.get("City");
          if (city.isString()) {
            self->setCurrentCityName(city.stringValue());
            QMDatabaseOperator::defaultOperator()->setObjectForever(city, kCurrentCity);
          } else {
            self->setCurrentCityName(std::nullopt);
          }
        }
      });
}

// Failures are ignored: the last fix and the last city stay in place.
void QMGlobal::didFailWithError(dev::LocationManager& /*manager*/, const ns::ErrorPtr& /*error*/) {}
