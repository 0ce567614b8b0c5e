// The project's script package with a test's own script added, signed with the project's package
// key and put into the fixture's resource bundle in place of the shipped one. For test programs
// built with QM_SCRIPT_PACKAGE_DIR and QM_PEMO_PACKAGE_KEY that link pemo_package_tool.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "src/sdk/pemo/package/resource_bundle.h"
#include "tools/pemo_package/package_signer.h"

namespace qmtest {

inline std::string readTestFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeTestFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The shipped scripts plus script (loaded last, as "zz_share_test.js") into the bundle of the
// application under home.
inline void installTestPackage(const std::string& home, const std::string& script) {
  namespace fs = std::filesystem;
  const fs::path source = home + "/test-package";
  writeTestFile(source / "config.json", readTestFile(std::string(QM_SCRIPT_PACKAGE_DIR) + "/config.json"));
  for (const auto& entry : fs::directory_iterator(std::string(QM_SCRIPT_PACKAGE_DIR) + "/js")) {
    writeTestFile(source / "js" / entry.path().filename(), readTestFile(entry.path()));
  }
  writeTestFile(source / "js" / "zz_share_test.js", script);
  const std::string zip = home + "/Host.app/" + kRezidarResourceBundleName + "/js.zip";
  std::string error;
  ASSERT_TRUE(pemo_tool::packPackage(readTestFile(QM_PEMO_PACKAGE_KEY), source.string(), zip, &error)) << error;
}

}  // namespace qmtest
