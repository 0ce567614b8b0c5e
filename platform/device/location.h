// dev::LocationManager and dev::Geocoder: location fixes and reverse geocoding as the application
// receives them, with the fakes that tests drive (FakeLocationService, FakeGeocoder).
//
// A LocationManager is made on a thread with a run loop (the main thread, in the application) and
// calls its delegate there. Between startUpdatingLocation() and stopUpdatingLocation() it receives
// the fixes and errors that a test injects through FakeLocationService; fixes closer than the
// distance filter to the last one delivered are dropped. A Geocoder answers each reverse-geocoding
// request on the run loop of the thread that asked, with what FakeGeocoder is set to answer
// (by default no placemark and kCLErrorGeocodeFoundNoResult); it keeps itself alive until it has
// answered, so a caller may let go of it at once.
//
// Threads: the fakes' methods and the managers' settings may be called from any thread; the
// delegate and completions run on the owning run loop. Failure: errors are delivered as ns::Error
// in kCLErrorDomain; a manager whose run loop has ended receives nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace ns {
class RunLoop;
}

namespace dev {

inline constexpr const char* kCLErrorDomain = "kCLErrorDomain";
enum LocationErrorCode : int64_t {
  kCLErrorLocationUnknown = 0,
  kCLErrorDenied = 1,
  kCLErrorNetwork = 2,
  kCLErrorGeocodeFoundNoResult = 8,
  kCLErrorGeocodeCanceled = 10,
};

// Accuracies in metres; the two best ones are markers below zero.
inline constexpr double kLocationAccuracyBestForNavigation = -2;
inline constexpr double kLocationAccuracyBest = -1;
inline constexpr double kLocationAccuracyNearestTenMeters = 10;
inline constexpr double kLocationAccuracyHundredMeters = 100;
inline constexpr double kLocationAccuracyKilometer = 1000;
inline constexpr double kLocationAccuracyThreeKilometers = 3000;
// Every move is reported.
inline constexpr double kDistanceFilterNone = -1;

struct Coordinate2D {
  double latitude = 0;
  double longitude = 0;
  friend bool operator==(const Coordinate2D&, const Coordinate2D&) = default;
};

struct Location {
  Coordinate2D coordinate;
  double altitude = 0;
  double horizontalAccuracy = 5;
  double verticalAccuracy = -1;
  ns::Date timestamp;

  // Great-circle distance in metres.
  double distanceFromLocation(const Location& other) const;
  friend bool operator==(const Location&, const Location&) = default;
};

class LocationManager;

class LocationManagerDelegate {
 public:
  virtual ~LocationManagerDelegate() = default;
  // The new fixes, oldest first; the last is the current location.
  virtual void didUpdateLocations(LocationManager& /*manager*/, const std::vector<Location>& /*locations*/) {}
  virtual void didFailWithError(LocationManager& /*manager*/, const ns::ErrorPtr& /*error*/) {}
};

class LocationManager : public std::enable_shared_from_this<LocationManager> {
 public:
  // A manager whose delegate is called on the calling thread's run loop.
  static std::shared_ptr<LocationManager> create();

  std::shared_ptr<LocationManagerDelegate> delegate() const;
  // Held weakly.
  void setDelegate(const std::shared_ptr<LocationManagerDelegate>& delegate);

  double desiredAccuracy() const;
  void setDesiredAccuracy(double accuracy);
  double distanceFilter() const;
  void setDistanceFilter(double metres);

  void startUpdatingLocation();
  void stopUpdatingLocation();
  bool isUpdatingLocation() const;
  // The last fix delivered to the delegate.
  std::optional<Location> location() const;

  explicit LocationManager(std::weak_ptr<ns::RunLoop> loop) : loop_(std::move(loop)) {}

 private:
  friend class FakeLocationService;
  void deliver(std::vector<Location> locations);
  void deliver(ns::ErrorPtr error);
  void setUpdating(bool updating);
  // Every setting may be read and written from any thread.
  template <class T>
  T readLocked(const T& field) const {
    std::lock_guard lock(mutex_);
    return field;
  }
  template <class T>
  void writeLocked(T& field, T value) {
    std::lock_guard lock(mutex_);
    field = std::move(value);
  }

  mutable std::mutex mutex_;
  std::weak_ptr<ns::RunLoop> loop_;
  std::weak_ptr<LocationManagerDelegate> delegate_;
  double desiredAccuracy_ = kLocationAccuracyBest;
  double distanceFilter_ = kDistanceFilterNone;
  bool updating_ = false;
  std::optional<Location> last_;
};

// The device's position, driven by tests.
class FakeLocationService {
 public:
  static FakeLocationService& shared();
  // Forgets every manager (they stop receiving).
  static void resetForTesting();

  // Hands the fixes (oldest first) to every manager that is updating.
  void deliverLocations(const std::vector<Location>& locations);
  void deliverLocation(const Location& location) { deliverLocations({location}); }
  // A fix at the coordinate, timestamped now.
  void deliverCoordinate(double latitude, double longitude);
  void deliverError(const ns::ErrorPtr& error);
  size_t updatingManagerCount() const;

 private:
  friend class LocationManager;
  FakeLocationService() = default;
  void setUpdating(const std::shared_ptr<LocationManager>& manager, bool updating);
  std::vector<std::shared_ptr<LocationManager>> updatingManagers() const;

  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<LocationManager>> managers_;
};

// A place found for a location. addressDictionary holds "City" (and "Country", "Name" where
// known), as the platform's address dictionaries do.
struct Placemark {
  ns::Dictionary addressDictionary;
  std::optional<Location> location;

  static Placemark withCity(const std::string& city);
  // The "City" entry, or "".
  std::string locality() const;
};

class Geocoder : public std::enable_shared_from_this<Geocoder> {
 public:
  using CompletionHandler = std::function<void(const std::vector<Placemark>& placemarks, const ns::ErrorPtr& error)>;

  static std::shared_ptr<Geocoder> create() { return std::make_shared<Geocoder>(); }

  // Answers on the calling thread's run loop, later.
  void reverseGeocodeLocation(const Location& location, CompletionHandler completion);
  // Requests not yet answered are answered with kCLErrorGeocodeCanceled.
  void cancelGeocode();
  bool isGeocoding() const;

 private:
  struct Request;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Request>> requests_;
};

// What reverse geocoding answers, driven by tests.
class FakeGeocoder {
 public:
  struct Answer {
    std::vector<Placemark> placemarks;
    ns::ErrorPtr error;
  };
  using Resolver = std::function<Answer(const Location& location)>;

  static FakeGeocoder& shared();
  // Back to the default answer; the request log is emptied.
  static void resetForTesting();

  // The answer to every request from now on.
  void setAnswer(Answer answer);
  // Computes the answer per request (replaces setAnswer).
  void setResolver(Resolver resolver);
  // The locations asked about so far, in order.
  std::vector<Location> requests() const;

 private:
  friend class Geocoder;
  FakeGeocoder() = default;
  Answer answer(const Location& location);

  mutable std::mutex mutex_;
  Resolver resolver_;
  std::vector<Location> requests_;
};

}  // namespace dev
