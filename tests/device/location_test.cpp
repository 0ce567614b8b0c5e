/*
 * Tests the location manager and the reverse geocoder against fake services. Fixes and errors
 * delivered from any thread must reach the delegate on the main thread, and the distance filter
 * must drop close fixes. A stopped manager must get nothing. Geocoding must answer later, on the
 * main thread, with what the test set, a default no-result error, or a cancel error. Both fakes
 * are reset around each test, and the main loop is pumped so queued deliveries can run.
 */
#include "platform/device/location.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/run_loop.h"
#include "tests/support/main_loop.h"

namespace {

using dev::FakeGeocoder;
using dev::FakeLocationService;
using dev::Geocoder;
using dev::Location;
using dev::LocationManager;

// A delegate that only records. Fixes are appended in arrival order and errors are kept. onMain
// notes the thread of the last location callback.
class RecordingDelegate : public dev::LocationManagerDelegate {
 public:
  void didUpdateLocations(LocationManager&, const std::vector<Location>& locations) override {
    onMain = ns::RunLoop::isMainThread();
    for (const auto& fix : locations) fixes.push_back(fix);
  }
  void didFailWithError(LocationManager&, const ns::ErrorPtr& error) override { errors.push_back(error); }

  std::vector<Location> fixes;
  std::vector<ns::ErrorPtr> errors;
  bool onMain = false;
};

class LocationTest : public qmtest::MainLoopTest {
 protected:
  LocationTest() { reset(); }
  ~LocationTest() override { reset(); }
  // Both fakes are singletons, so they are reset before and after every test.
  static void reset() {
    FakeLocationService::resetForTesting();
    FakeGeocoder::resetForTesting();
  }

  // Shared setup for tests that need a running manager reporting to the recording delegate.
  std::shared_ptr<LocationManager> startedManager() {
    auto manager = LocationManager::create();
    manager->setDelegate(delegate_);
    manager->startUpdatingLocation();
    return manager;
  }

  // A fix with only the coordinate set; every other field keeps its default.
  static Location at(double latitude, double longitude) {
    Location fix;
    fix.coordinate = {latitude, longitude};
    return fix;
  }

  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

// A coordinate delivered from a separate thread must arrive on the main thread. Afterwards the
// manager's location equals the last fix the delegate saw.
TEST_F(LocationTest, InjectedFixReachesDelegateOnMainThread) {
  auto manager = LocationManager::create();
  manager->setDesiredAccuracy(dev::kLocationAccuracyBest);
  manager->setDistanceFilter(dev::kDistanceFilterNone);
  manager->setDelegate(delegate_);
  manager->startUpdatingLocation();
  EXPECT_EQ(FakeLocationService::shared().updatingManagerCount(), 1u);

  std::thread device([] { FakeLocationService::shared().deliverCoordinate(31.2304, 121.4737); });
  device.join();
  ASSERT_TRUE(pumpUntil([&] { return !delegate_->fixes.empty(); }));
  EXPECT_TRUE(delegate_->onMain);
  EXPECT_DOUBLE_EQ(delegate_->fixes.back().coordinate.latitude, 31.2304);
  EXPECT_DOUBLE_EQ(delegate_->fixes.back().coordinate.longitude, 121.4737);
  ASSERT_TRUE(manager->location().has_value());
  EXPECT_EQ(manager->location()->coordinate, delegate_->fixes.back().coordinate);
}

// With a 100 m filter, the second fix, about 50 m from the first, is dropped, and the third, about
// 500 m away, is kept.
TEST_F(LocationTest, DistanceFilterDropsFixesCloserThanItToTheLastOne) {
  auto manager = startedManager();
  manager->setDistanceFilter(100);
  // About 50 m and 500 m north of the first fix.
  FakeLocationService::shared().deliverLocations({at(39.9042, 116.4074), at(39.90465, 116.4074), at(39.9087, 116.4074)});
  ns::RunLoop::main().runOnce();
  ASSERT_EQ(delegate_->fixes.size(), 2u);
  EXPECT_DOUBLE_EQ(delegate_->fixes[1].coordinate.latitude, 39.9087);
  // A latitude difference of 0.0045 degrees comes to about 500 m, and the test allows 2 m either
  // way.
  EXPECT_NEAR(at(39.9042, 116.4074).distanceFromLocation(at(39.9087, 116.4074)), 500, 2);
}

// A fix and an error queued before stop, and a fix sent after it, are all discarded. Stopping also
// removes the manager from the fake's list of updating managers.
TEST_F(LocationTest, StoppedManagerReceivesNothingEvenWhatWasAlreadyQueued) {
  auto manager = startedManager();
  FakeLocationService::shared().deliverLocation(at(1, 2));
  FakeLocationService::shared().deliverError(ns::Error::make(dev::kCLErrorDomain, dev::kCLErrorLocationUnknown));
  manager->stopUpdatingLocation();
  FakeLocationService::shared().deliverLocation(at(3, 4));
  ns::RunLoop::main().runFor(0.01);
  EXPECT_TRUE(delegate_->fixes.empty());
  EXPECT_TRUE(delegate_->errors.empty());
  EXPECT_EQ(FakeLocationService::shared().updatingManagerCount(), 0u);
}

// The error keeps its domain and code on the way to the delegate.
TEST_F(LocationTest, ErrorsReachDelegate) {
  auto manager = startedManager();
  FakeLocationService::shared().deliverError(ns::Error::make(dev::kCLErrorDomain, dev::kCLErrorDenied));
  ASSERT_TRUE(pumpUntil([&] { return !delegate_->errors.empty(); }));
  EXPECT_EQ(delegate_->errors[0]->domain(), dev::kCLErrorDomain);
  EXPECT_EQ(delegate_->errors[0]->code(), dev::kCLErrorDenied);
}

// Each case sets the fake's answer. The test then checks that the callback runs later, on the main
// thread, with the cities in the given order and the error code, or -1 when there is no error. The
// fake logs one request per case.
TEST_F(LocationTest, ReverseGeocodingAnswersWhatTheTestSet) {
  const struct {
    const char* name;
    FakeGeocoder::Answer answer;
    std::vector<std::string> cities;
    int64_t errorCode;  // -1: no error
  } cases[] = {
      {"city", {{dev::Placemark::withCity("上海市")}, nullptr}, {"上海市"}, -1},
      {"two placemarks", {{dev::Placemark::withCity("北京市"), dev::Placemark::withCity("天津市")}, nullptr}, {"北京市", "天津市"}, -1},
      {"empty", {{}, nullptr}, {}, -1},
      {"error", {{}, ns::Error::make(dev::kCLErrorDomain, dev::kCLErrorNetwork)}, {}, dev::kCLErrorNetwork},
  };
  for (const auto& c : cases) {
    FakeGeocoder::shared().setAnswer(c.answer);
    bool answered = false, onMain = false;
    std::vector<std::string> cities;
    ns::ErrorPtr error;
    // The caller lets go of the geocoder at once; it stays alive until it has answered.
    Geocoder::create()->reverseGeocodeLocation(at(31.23, 121.47), [&](const auto& placemarks, const ns::ErrorPtr& e) {
      answered = true;
      onMain = ns::RunLoop::isMainThread();
      for (const auto& p : placemarks) cities.push_back(p.locality());
      error = e;
    });
    EXPECT_FALSE(answered) << c.name;  // never before the call returns
    ASSERT_TRUE(pumpUntil([&] { return answered; })) << c.name;
    EXPECT_TRUE(onMain) << c.name;
    EXPECT_EQ(cities, c.cities) << c.name;
    EXPECT_EQ(error ? error->code() : -1, c.errorCode) << c.name;
  }
  EXPECT_EQ(FakeGeocoder::shared().requests().size(), std::size(cases));
}

// Without a set answer, a request ends with the no-result error. A resolver then derives the
// answer from the fix, choosing one city above latitude 30 and the other below it. Cancelling an
// in-flight request answers it once with the canceled error and clears isGeocoding. The same
// geocoder still works afterwards, and at 23.1 the resolver picks the second city.
TEST_F(LocationTest, GeocoderWithoutSetAnswerFindsNoResultAndCancelAnswersOnce) {
  int calls = 0;
  ns::ErrorPtr error;
  auto geocoder = Geocoder::create();
  geocoder->reverseGeocodeLocation(at(0, 0), [&](const auto& placemarks, const ns::ErrorPtr& e) {
    ++calls;
    EXPECT_TRUE(placemarks.empty());
    error = e;
  });
  // A single main-loop pass delivers the answer, and the count shows it arrives once.
  ns::RunLoop::main().runOnce();
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(error->code(), dev::kCLErrorGeocodeFoundNoResult);

  FakeGeocoder::shared().setResolver([](const Location& fix) {
    return FakeGeocoder::Answer{{dev::Placemark::withCity(fix.coordinate.latitude > 30 ? "上海市" : "广州市")}, nullptr};
  });
  geocoder->reverseGeocodeLocation(at(31, 121), [&](const auto&, const ns::ErrorPtr& e) {
    ++calls;
    error = e;
  });
  EXPECT_TRUE(geocoder->isGeocoding());
  geocoder->cancelGeocode();
  // Running for 10 ms gives time for any second answer to show up as an extra call.
  ns::RunLoop::main().runFor(0.01);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(error->code(), dev::kCLErrorGeocodeCanceled);
  EXPECT_FALSE(geocoder->isGeocoding());

  std::string city;
  geocoder->reverseGeocodeLocation(at(23.1, 113.3), [&](const auto& placemarks, const ns::ErrorPtr&) {
    ++calls;
    city = placemarks.empty() ? "" : placemarks[0].locality();
  });
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(city, "广州市");
}

}  // namespace
