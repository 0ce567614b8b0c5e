// Every nib of the application's bundle, each loaded in a process of its own in which nothing
// has run but the launch's class registration: no nib names a class the loader cannot find, so
// no screen depends on what an earlier screen happened to touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/ui/nib.h"
#include "src/app/qm_nib_classes.h"

namespace qmtest {
namespace {

namespace fs = std::filesystem;

const std::string kResources = std::string(QM_SOURCE_DIR) + "/src/resources";

// Runs in the child: exits 0 when the nib builds, else 1 with the loader's reason.
[[noreturn]] void loadAlone(const std::string& name) {
  ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(kResources));
  QMNibClasses::registerAll();
  ns::ErrorPtr error;
  const ui::Nib::Objects objects = ui::Nib::loadNibNamed(name, nullptr, nullptr, &error);
  if (error || objects.empty()) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error ? error->localizedDescription().c_str() : "nothing built");
    std::_Exit(1);
  }
  std::_Exit(0);
}

TEST(NibClassesTest, EveryNibOfTheBundleLoadsInAFreshProcessAfterTheLaunchRegistration) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kResources + "/nibs"))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 20u) << "the bundle's nibs were not found under " << kResources;
  for (const std::string& name : names) EXPECT_EXIT(loadAlone(name), ::testing::ExitedWithCode(0), "") << name;
}

}  // namespace
}  // namespace qmtest
