// The application-wide services: the toast queue and the loading indicator on the manual clock,
// the host window, location and city, and the stateless helpers (phone numbers, avatar numbers,
// line counts, RSA hex, the advertising identifier, the top-most controller).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/device/advertising_identifier.h"
#include "platform/device/location.h"
#include "platform/foundation/paths.h"
#include "platform/ui/application.h"
#include "platform/ui/device.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "src/global/qm_global.h"
#include "src/storage/qm_database_operator.h"
#include "src/storage/qm_store_keys.h"
#include "tests/support/main_loop.h"
#include "tests/support/rsa_private.h"

namespace {

class GlobalTest : public qmtest::MainLoopTest {
 protected:
  GlobalTest() { resetAll(); }
  ~GlobalTest() override { resetAll(); }

  static void resetAll() {
    QMGlobal::resetForTesting();
    ui::Application::resetForTesting();
    ui::Device::resetForTesting();
    dev::FakeLocationService::resetForTesting();
    dev::FakeGeocoder::resetForTesting();
    dev::AdvertisingIdentifierManager::resetForTesting();
  }

  static std::shared_ptr<ui::Window> showWindow() {
    auto window = std::make_shared<ui::Window>(gfx::Rect(0, 0, 320, 568));
    window->makeKeyAndVisible();
    return window;
  }

  // The labels of the overlays inside view, in subview order.
  static std::vector<std::string> overlayTexts(const ui::ViewPtr& view) {
    std::vector<std::string> texts;
    for (const auto& hud : PGProgressHUD::allHUDsForView(view)) texts.push_back(hud->labelText());
    return texts;
  }

  void advance(double seconds) { clock_->advance(seconds); }

  ns::paths::ScopedTemporaryHome home_;
};

using Texts = std::vector<std::string>;

TEST_F(GlobalTest, ToastsQueuedTogetherShowOneAfterAnotherAndVisibleHoldsUntilTheLast) {
  auto window = showWindow();
  auto global = QMGlobal::shareInstance();
  global->notifyMessage("一");
  global->notifyMessage("二");
  global->notifyMessage("三");

  ASSERT_EQ(overlayTexts(window), Texts{"一"});
  auto toast = global->toastHUD();
  EXPECT_EQ(toast->mode(), PGProgressHUDModeText);
  EXPECT_EQ(toast->margin(), 10.0);
  EXPECT_EQ(toast->yOffset(), -32.0);
  EXPECT_FALSE(toast->isUserInteractionEnabled());
  EXPECT_TRUE(global->hudVisible());

  // Each toast stays 1.2 s, then fades out for the overlay's 0.3 s before the next appears.
  const double step = QMGlobal::kToastDuration + PGProgressHUD::kAnimationDuration;
  for (const char* next : {"二", "三"}) {
    advance(QMGlobal::kToastDuration - 0.01);
    EXPECT_EQ(overlayTexts(window).size(), 1u);
    advance(step - (QMGlobal::kToastDuration - 0.01));
    EXPECT_EQ(overlayTexts(window), Texts{next});
    EXPECT_TRUE(global->hudVisible());
  }
  advance(step);
  EXPECT_TRUE(overlayTexts(window).empty());
  EXPECT_FALSE(global->hudVisible());
  EXPECT_TRUE(global->messagesArray().empty());
}

TEST_F(GlobalTest, TextQueuedWhileTheLastToastHidesFollowsWithoutAGap) {
  auto window = showWindow();
  auto global = QMGlobal::shareInstance();
  global->notifyMessage("first");
  advance(QMGlobal::kToastDuration + 0.1);  // hiding, its completion not yet run
  global->notifyMessage("second");
  EXPECT_TRUE(global->hudVisible());
  EXPECT_EQ(overlayTexts(window), Texts{"first"});

  advance(PGProgressHUD::kAnimationDuration);
  EXPECT_EQ(overlayTexts(window), Texts{"second"});
  EXPECT_TRUE(global->hudVisible());
}

TEST_F(GlobalTest, EqualTextsAreEachShown) {
  auto window = showWindow();
  auto global = QMGlobal::shareInstance();
  global->notifyMessage("同");
  global->notifyMessage("同");
  advance(QMGlobal::kToastDuration + PGProgressHUD::kAnimationDuration);
  EXPECT_EQ(overlayTexts(window), Texts{"同"});
  advance(QMGlobal::kToastDuration + PGProgressHUD::kAnimationDuration);
  EXPECT_FALSE(global->hudVisible());
}

TEST_F(GlobalTest, ToastsRunDryWithoutAnyWindow) {
  auto global = QMGlobal::shareInstance();
  global->notifyMessage("nowhere");
  global->notifyMessage("again");
  advance(2 * (QMGlobal::kToastDuration + PGProgressHUD::kAnimationDuration));
  EXPECT_FALSE(global->hudVisible());
  EXPECT_TRUE(global->messagesArray().empty());
}

TEST_F(GlobalTest, OverlaysGoToTheSecondWindowWhenThereAreTwo) {
  auto first = showWindow();
  auto second = std::make_shared<ui::Window>(gfx::Rect(0, 0, 320, 568));
  second->setHidden(false);
  first->makeKeyWindow();
  auto global = QMGlobal::shareInstance();
  global->notifyMessage("toast");
  global->showLoadingAnimation();
  EXPECT_TRUE(PGProgressHUD::allHUDsForView(first).empty());
  EXPECT_EQ(PGProgressHUD::allHUDsForView(second).size(), 2u);
}

TEST_F(GlobalTest, LoadingIndicatorShownTwiceLeavesOneAndHidesAway) {
  auto window = showWindow();
  auto global = QMGlobal::shareInstance();
  global->showLoadingAnimation();
  global->showLoadingAnimationWithLoadingText(ns::Value(int64_t{42}));
  advance(PGProgressHUD::kAnimationDuration + 0.01);

  auto huds = PGProgressHUD::allHUDsForView(window);
  ASSERT_EQ(huds.size(), 1u);
  EXPECT_EQ(huds[0], global->loadingHUD());
  EXPECT_EQ(huds[0]->mode(), PGProgressHUDModeIndeterminate);
  EXPECT_EQ(huds[0]->labelText(), "42");

  global->showLoadingAnimationWithLoadingText(ns::Value());
  EXPECT_EQ(global->loadingHUD()->labelText(), "");

  global->hideLoadingAnimation();
  global->hideLoadingAnimation();  // already hiding: no effect
  advance(PGProgressHUD::kAnimationDuration + 0.01);
  EXPECT_TRUE(PGProgressHUD::allHUDsForView(window).empty());
}

TEST_F(GlobalTest, ValidateTelTakesOnlyElevenDigitMobileNumbers) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"13912345678", true},  {"19912345678", true},   {"14712345678", true},   {"15012345678", true},
      {"17012345678", true},  {"18812345678", true},   {"12912345678", false},  {"16912345678", false},
      {"1391234567", false},  {"139123456789", false}, {"+8613912345678", false}, {"139 1234 5678", false},
      {"", false},            {"1391234567a", false},  {"23912345678", false},
  };
  for (const auto& c : cases) EXPECT_EQ(QMGlobal::validateTel(c.text), c.valid) << c.text;
}

TEST_F(GlobalTest, AvatarNumbersComeFromTheTableForEveryInput) {
  const struct {
    int32_t avatar;
    int32_t row;
    int32_t expected;
  } cases[] = {
      {0, 0, 0},      {0, 7, 0},     {0, -3, 0},    {1, 0, 40},    {111, 0, 40},  {110, 0, 11},  {2, 0, 84},
      {10, 0, 85},    {1, 1, 61},    {10, 1, 52},   {1, 2, 42},    {5, 3, 89},    {7, 4, 9},     {3, 5, 61},
      {10, 6, 70},    {4, 7, 94},    {9, 8, 105},   {10, 9, 24},
      // Outside the table: rows and columns wrap, never negative.
      {-1, 0, 28},    {-110, 0, 11}, {1, 10, 40},   {1, 13, 106},  {1, -1, 68},   {221, 0, 40},
      {2147483647, 0, 69}, {-2147483647 - 1, 0, 64},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QMGlobal::avatarID(c.avatar, c.row), c.expected) << c.avatar << " row " << c.row;
  }
}

TEST_F(GlobalTest, EveryAvatarRowIsAPermutationOfTheHundredAndTenPictures) {
  for (int32_t row = 0; row < 10; ++row) {
    std::vector<int32_t> numbers;
    for (int32_t avatar = 1; avatar <= 110; ++avatar) numbers.push_back(QMGlobal::avatarID(avatar, row));
    std::sort(numbers.begin(), numbers.end());
    for (int32_t i = 0; i < 110; ++i) ASSERT_EQ(numbers[i], i + 1) << "row " << row;
  }
}

TEST_F(GlobalTest, RowCountIsTheNumberOfLineFeeds) {
  const struct {
    const char* text;
    int64_t rows;
  } cases[] = {{"", 0}, {"one line", 0}, {"a\nb\nc", 2}, {"one\n", 1}, {"\n\n\n", 3}, {"中\r\n文", 1}};
  for (const auto& c : cases) EXPECT_EQ(QMGlobal::getRowCountWithContent(c.text), c.rows) << c.text;
}

TEST_F(GlobalTest, RSAHexDecryptsBackToTheText) {
  for (std::string text : {std::string("13912345678"), std::string("密码 pass"), std::string(116, 'x')}) {
    const std::string hex = QMGlobal::RSAEncrypotoTheData(text);
    ASSERT_EQ(hex.size(), 256u) << text;
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(qmtest::rsaDecryptHex(hex), text);
  }
  EXPECT_EQ(QMGlobal::RSAEncrypotoTheData(std::string(117, 'x')), "");
}

TEST_F(GlobalTest, HexIsTwoLowerCaseDigitsPerByte) {
  const uint8_t bytes[] = {10, 255, 0, 0xab};
  EXPECT_EQ(QMGlobal::get16BandStringFromData(bytes), "0aff00ab");
  EXPECT_EQ(QMGlobal::get16BandStringFromData({}), "");
}

TEST_F(GlobalTest, AdvertisingIdentifierOnlyAfterSixWithTracking) {
  auto& manager = dev::AdvertisingIdentifierManager::sharedManager();
  const auto id = ns::UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  ASSERT_TRUE(id.has_value());
  manager.setAdvertisingIdentifier(*id);

  auto device = ui::Device::currentDevice();
  device->setSystemVersion("7.1");
  EXPECT_EQ(QMGlobal::getIDFA(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  device->setSystemVersion("6.0");
  EXPECT_EQ(QMGlobal::getIDFA(), "");
  device->setSystemVersion("8.0");
  manager.setAdvertisingTrackingEnabled(false);
  EXPECT_EQ(QMGlobal::getIDFA(), "");
}

TEST_F(GlobalTest, LocationFixIsStoredAndTheCityObserversAreTold) {
  dev::FakeGeocoder::shared().setAnswer({{dev::Placemark::withCity("上海市")}, nullptr});
  auto global = QMGlobal::shareInstance();
  std::vector<std::optional<std::string>> heard;
  global->currentCityName().addObserver(this, [&](const auto&, const auto& city) { heard.push_back(city); });

  global->startLocation();
  EXPECT_EQ(global->locationManager()->desiredAccuracy(), dev::kLocationAccuracyBest);
  dev::FakeLocationService::shared().deliverCoordinate(31.2304, 121.4737);
  ASSERT_TRUE(pumpUntil([&] { return !heard.empty(); }));

  auto store = QMDatabaseOperator::defaultOperator();
  EXPECT_EQ(store->objectForKey(kCurrentLocation).stringValue(), "31.230400,121.473700");
  EXPECT_EQ(store->objectForKey(kCurrentCity).stringValue(), "上海市");
  EXPECT_EQ(heard, (std::vector<std::optional<std::string>>{"上海市"}));
  EXPECT_EQ(global->currentCityName().get(), "上海市");
  ASSERT_TRUE(global->location().has_value());
  EXPECT_EQ(global->location()->coordinate.latitude, 31.2304);
  global->currentCityName().removeObserver(this);
}

TEST_F(GlobalTest, GeocodingWithoutACityOrWithAnErrorKeepsTheStoredCity) {
  auto store = QMDatabaseOperator::defaultOperator();
  store->setObjectForever(ns::Value("北京市"), kCurrentCity);
  auto global = QMGlobal::shareInstance();
  int heard = 0;
  global->currentCityName().addObserver(this, [&](const auto&, const auto& city) {
    ++heard;
    EXPECT_FALSE(city.has_value());
  });
  global->startLocation();

  // The first fix fails to geocode, the second finds a placemark without a city; answers come in
  // order, so hearing the second proves the first changed nothing.
  dev::FakeGeocoder::shared().setResolver([](const dev::Location& location) -> dev::FakeGeocoder::Answer {
    if (location.coordinate.latitude > 39.90001) return {{}, ns::Error::make(dev::kCLErrorDomain, dev::kCLErrorNetwork)};
    return {{dev::Placemark{}}, nullptr};
  });
  dev::FakeLocationService::shared().deliverCoordinate(39.9042, 116.4074);
  dev::FakeLocationService::shared().deliverCoordinate(39.9, 116.4);
  ASSERT_TRUE(pumpUntil([&] { return heard == 1; }));
  EXPECT_EQ(dev::FakeGeocoder::shared().requests().size(), 2u);
  EXPECT_EQ(store->objectForKey(kCurrentCity).stringValue(), "北京市");
  EXPECT_EQ(store->objectForKey(kCurrentLocation).stringValue(), "39.900000,116.400000");
  global->currentCityName().removeObserver(this);
}

TEST_F(GlobalTest, StoppedLocationStoresNothing) {
  auto global = QMGlobal::shareInstance();
  global->startLocation();
  global->stopLocation();
  EXPECT_EQ(dev::FakeLocationService::shared().updatingManagerCount(), 0u);
  dev::FakeLocationService::shared().deliverCoordinate(31.2304, 121.4737);
  EXPECT_TRUE(QMDatabaseOperator::defaultOperator()->objectForKey(kCurrentLocation).isNil());
  EXPECT_FALSE(global->location().has_value());
}

TEST_F(GlobalTest, MostTopControllerFollowsPresentationsIntoPlainNavigationControllers) {
  EXPECT_EQ(QMGlobal::mostTopController(), nullptr);

  auto window = showWindow();
  auto home = std::make_shared<ui::ViewController>();
  window->setRootViewController(std::make_shared<ui::NavigationController>(home));
  EXPECT_EQ(QMGlobal::mostTopController(), home);

  auto sheet = std::make_shared<ui::ViewController>();
  auto sheetNavigation = std::make_shared<ui::NavigationController>(sheet);
  home->presentViewController(sheetNavigation, false);
  EXPECT_EQ(QMGlobal::mostTopController(), sheet);

  auto alert = std::make_shared<ui::ViewController>();
  sheet->presentViewController(alert, false);
  EXPECT_EQ(QMGlobal::mostTopController(), alert);

  // A root that is not a navigation controller is itself the start.
  auto plain = showWindow();
  auto root = std::make_shared<ui::ViewController>();
  plain->setRootViewController(root);
  EXPECT_EQ(QMGlobal::mostTopController(), root);
}

}  // namespace
