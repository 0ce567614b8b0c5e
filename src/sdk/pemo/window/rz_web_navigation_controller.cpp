#include "src/sdk/pemo/window/rz_web_navigation_controller.h"

#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/bundle.h"
#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_bar.h"
#include "src/sdk/pemo/request/rz_api_tool.h"
#include "src/sdk/pemo/window/rz_web_view_controller.h"

NS_DEFINE_CLASS(RZWebNavigationController, ui::NavigationController)

namespace {

constexpr const char* kNavigationBarKey = "NavigationBar";
constexpr const char* kBundleMark = ".bundle";
// Bar background images of the default metrics arrived with system version 5.
constexpr float kBackgroundImageVersion = 5;

// Where the application's bar picture is: a path inside the main bundle when the name passes
// through a resource bundle, else a resource of the main bundle by that name.
std::optional<std::string> navigationBarImagePath() {
  const auto define = RzApiTool::getAppDefinePath();
  if (!define) return std::nullopt;
  const ns::Value entry = define->get(kNavigationBarKey);
  const std::string* name = entry.asString();
  if (!name) return std::nullopt;
  auto bundle = ns::Bundle::mainBundle();
  if (name->find(kBundleMark) != std::string::npos) {
    return (std::filesystem::path(bundle->resourcePath()) / *name).string();
  }
  return bundle->pathForResource(*name, "");
}

}  // namespace

unsigned RZWebNavigationController::supportedInterfaceOrientations() const {
  return RZWebViewController::kAllOrientations;
}

void RZWebNavigationController::viewDidLoad() {
  ui::NavigationController::viewDidLoad();
  const auto path = navigationBarImagePath();
  std::error_code error;
  if (!path || !std::filesystem::is_regular_file(*path, error)) return;
  auto image = gfx::Image::imageWithContentsOfFile(*path);
  if (!image) return;
  const auto& bar = navigationBar();
  const gfx::Size size = bar->frame().size;
  image = image->stretchableImage(static_cast<int>(size.width), static_cast<int>(size.height));
  if (RzApiTool::systemVersion() >= kBackgroundImageVersion) {
    bar->setBackgroundImage(image, ui::BarMetrics::Default);
  } else {
    bar->insertSubviewAtIndex(std::make_shared<ui::ImageView>(image), 0);
  }
}
