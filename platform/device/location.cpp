/*
 * Implements location fixes and reverse geocoding on top of test-driven fakes. Starting or
 * stopping a manager sets its flag and adds or removes it in FakeLocationService's weak list. The
 * service posts each injected fix or error to the manager's run loop, where the flag and the
 * distance filter are checked again before the delegate is called. A Geocoder request takes
 * FakeGeocoder's answer at once and posts the completion; cancelGeocode marks pending requests
 * answered and posts a cancellation error instead.
 */
#include "platform/device/location.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/run_loop.h"

namespace dev {

namespace {

constexpr double kEarthRadiusMetres = 6371009.0;

double radians(double degrees) { return degrees * M_PI / 180.0; }

}  // namespace

// Haversine formula. Example: (0,0) to (0,1) gives dLon ≈ 0.017453 rad, a ≈ 7.615e-5 and about
// 111,195 metres. The max(0, 1 - a) keeps rounding from handing sqrt a negative value.
double Location::distanceFromLocation(const Location& other) const {
  double lat1 = radians(coordinate.latitude), lat2 = radians(other.coordinate.latitude);
  double dLat = lat2 - lat1;
  double dLon = radians(other.coordinate.longitude - coordinate.longitude);
  double a = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
  return 2 * kEarthRadiusMetres * std::atan2(std::sqrt(a), std::sqrt(std::max(0.0, 1 - a)));
}

// --- LocationManager

std::shared_ptr<LocationManager> LocationManager::create() {
  // The calling thread's run loop is held weakly; once that loop ends, deliveries are dropped.
  return std::make_shared<LocationManager>(ns::RunLoop::current().shared_from_this());
}

std::shared_ptr<LocationManagerDelegate> LocationManager::delegate() const { return readLocked(delegate_).lock(); }

void LocationManager::setDelegate(const std::shared_ptr<LocationManagerDelegate>& delegate) {
  writeLocked(delegate_, std::weak_ptr<LocationManagerDelegate>(delegate));
}

double LocationManager::desiredAccuracy() const { return readLocked(desiredAccuracy_); }
void LocationManager::setDesiredAccuracy(double accuracy) { writeLocked(desiredAccuracy_, accuracy); }
double LocationManager::distanceFilter() const { return readLocked(distanceFilter_); }
void LocationManager::setDistanceFilter(double metres) { writeLocked(distanceFilter_, metres); }
bool LocationManager::isUpdatingLocation() const { return readLocked(updating_); }
std::optional<Location> LocationManager::location() const { return readLocked(last_); }

void LocationManager::startUpdatingLocation() { setUpdating(true); }
void LocationManager::stopUpdatingLocation() { setUpdating(false); }

void LocationManager::setUpdating(bool updating) {
  writeLocked(updating_, updating);
  FakeLocationService::shared().setUpdating(shared_from_this(), updating);
}

void LocationManager::deliver(std::vector<Location> locations) {
  auto loop = loop_.lock();
  if (!loop) return;
  // The manager is captured weakly, so a queued delivery neither keeps it alive nor runs after it
  // is gone.
  std::weak_ptr<LocationManager> weak = weak_from_this();
  loop->perform([weak, locations = std::move(locations)] {
    auto self = weak.lock();
    if (!self) return;
    std::vector<Location> passed;
    std::shared_ptr<LocationManagerDelegate> delegate;
    {
      std::lock_guard lock(self->mutex_);
      // Stopped after the fix was taken: it is not delivered.
      if (!self->updating_) return;
      // last_ advances as fixes pass, so within a batch each fix is measured from the previous
      // accepted one. Example: filter 100, last_ at A; a fix 50 m from A is dropped, and one 150 m
      // away is kept and becomes last_. A filter of 0 or below, or no last_ yet, keeps every fix.
      for (const auto& fix : locations) {
        if (self->distanceFilter_ > 0 && self->last_ &&
            fix.distanceFromLocation(*self->last_) < self->distanceFilter_) {
          continue;
        }
        self->last_ = fix;
        passed.push_back(fix);
      }
      // The delegate is called after the lock is released, because std::mutex is not recursive and
      // the delegate may call the manager's getters.
      delegate = self->delegate_.lock();
    }
    if (!passed.empty() && delegate) delegate->didUpdateLocations(*self, passed);
  });
}

void LocationManager::deliver(ns::ErrorPtr error) {
  auto loop = loop_.lock();
  if (!loop) return;
  std::weak_ptr<LocationManager> weak = weak_from_this();
  loop->perform([weak, error = std::move(error)] {
    auto self = weak.lock();
    // The flag is checked when the block runs, so an error queued before stopUpdatingLocation() is
    // dropped.
    if (!self || !self->isUpdatingLocation()) return;
    if (auto delegate = self->delegate()) delegate->didFailWithError(*self, error);
  });
}

// --- FakeLocationService

FakeLocationService& FakeLocationService::shared() {
  static auto* service = new FakeLocationService();
  return *service;
}

// Managers keep their updating flag but are no longer listed, so they receive nothing until they
// are started again.
void FakeLocationService::resetForTesting() {
  auto& service = shared();
  std::lock_guard lock(service.mutex_);
  service.managers_.clear();
}

void FakeLocationService::setUpdating(const std::shared_ptr<LocationManager>& manager, bool updating) {
  std::lock_guard lock(mutex_);
  // Expired entries and any entry for this manager are removed before re-adding, so a manager is
  // listed at most once.
  std::erase_if(managers_, [&](const auto& weak) { return weak.expired() || weak.lock() == manager; });
  if (updating) managers_.push_back(manager);
}

// Strong copies are returned, so deliveries run without the service's lock held and each manager
// stays alive meanwhile.
std::vector<std::shared_ptr<LocationManager>> FakeLocationService::updatingManagers() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<LocationManager>> result;
  for (const auto& weak : managers_) {
    if (auto manager = weak.lock()) result.push_back(std::move(manager));
  }
  return result;
}

void FakeLocationService::deliverLocations(const std::vector<Location>& locations) {
  // An empty batch is dropped here; deliverError has no such check.
  if (locations.empty()) return;
  for (auto& manager : updatingManagers()) manager->deliver(locations);
}

void FakeLocationService::deliverCoordinate(double latitude, double longitude) {
  Location fix;
  fix.coordinate = {latitude, longitude};
  fix.timestamp = ns::Date::now();
  deliverLocation(fix);
}

void FakeLocationService::deliverError(const ns::ErrorPtr& error) {
  for (auto& manager : updatingManagers()) manager->deliver(error);
}

size_t FakeLocationService::updatingManagerCount() const { return updatingManagers().size(); }

// --- Placemark and Geocoder

Placemark Placemark::withCity(const std::string& city) {
  Placemark placemark;
  placemark.addressDictionary.set("City", city);
  return placemark;
}

std::string Placemark::locality() const { return addressDictionary.get("City").stringValue(); }

// answered is set by whichever of the posted answer and cancelGeocode runs first; the other then
// skips, so the completion runs once.
struct Geocoder::Request {
  Location location;
  CompletionHandler completion;
  std::weak_ptr<ns::RunLoop> loop;
  bool answered = false;
};

void Geocoder::reverseGeocodeLocation(const Location& location, CompletionHandler completion) {
  auto request = std::make_shared<Request>();
  request->location = location;
  request->completion = std::move(completion);
  request->loop = ns::RunLoop::current().shared_from_this();
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  // The fake is asked now, on the calling thread, so the request is logged and the resolver runs
  // before this returns; only the completion waits.
  FakeGeocoder::Answer answer = FakeGeocoder::shared().answer(location);
  auto self = shared_from_this();  // kept alive until it has answered
  auto loop = request->loop.lock();
  loop->perform([self, request, answer = std::move(answer)] {
    {
      std::lock_guard lock(self->mutex_);
      if (request->answered) return;
      request->answered = true;
      std::erase(self->requests_, request);
    }
    if (request->completion) request->completion(answer.placemarks, answer.error);
  });
}

void Geocoder::cancelGeocode() {
  std::vector<std::shared_ptr<Request>> cancelled;
  {
    std::lock_guard lock(mutex_);
    for (auto& request : requests_) request->answered = true;
    // Swapping the list out makes isGeocoding() false before the cancellation errors arrive.
    cancelled.swap(requests_);
  }
  auto error = ns::Error::make(kCLErrorDomain, kCLErrorGeocodeCanceled);
  for (auto& request : cancelled) {
    auto loop = request->loop.lock();
    // A request whose run loop has ended gets no answer at all.
    if (!loop || !request->completion) continue;
    loop->perform([request, error] { request->completion({}, error); });
  }
}

bool Geocoder::isGeocoding() const {
  std::lock_guard lock(mutex_);
  return !requests_.empty();
}

FakeGeocoder& FakeGeocoder::shared() {
  static auto* geocoder = new FakeGeocoder();
  return *geocoder;
}

void FakeGeocoder::resetForTesting() {
  auto& fake = shared();
  std::lock_guard lock(fake.mutex_);
  // A null resolver makes answer() fall back to no placemarks and kCLErrorGeocodeFoundNoResult.
  fake.resolver_ = nullptr;
  fake.requests_.clear();
}

void FakeGeocoder::setAnswer(Answer answer) {
  setResolver([answer = std::move(answer)](const Location&) { return answer; });
}

void FakeGeocoder::setResolver(Resolver resolver) {
  std::lock_guard lock(mutex_);
  resolver_ = std::move(resolver);
}

std::vector<Location> FakeGeocoder::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

FakeGeocoder::Answer FakeGeocoder::answer(const Location& location) {
  Resolver resolver;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(location);
    // The resolver is called outside the lock, so it may call setResolver() or requests() without
    // deadlocking.
    resolver = resolver_;
  }
  if (resolver) return resolver(location);
  return {{}, ns::Error::make(kCLErrorDomain, kCLErrorGeocodeFoundNoResult)};
}

}  // namespace dev
