// A fresh home, a main bundle whose Pemo resource bundle holds the certificate of a key pair made
// for the test run, fresh user defaults and keychain, and helpers that sign folders and pack
// packages with that pair.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/user_defaults.h"
#include "platform/security/keychain.h"
#include "src/sdk/pemo/package/resource_bundle.h"
#include "tools/pemo_package/package_signer.h"

namespace pemotest {

using Files = std::map<std::string, std::string>;

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Every file and folder under root by its path relative to root: a file with its bytes, a folder
// as "/". Paths in except are left out.
inline Files treeOf(const std::filesystem::path& root, const std::vector<std::string>& except = {}) {
  Files tree;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    const std::string path = it->path().string();
    if (std::find(except.begin(), except.end(), path) != except.end()) continue;
    tree[it->path().lexically_relative(root).string()] = it->is_directory() ? "/" : readFile(it->path());
  }
  return tree;
}

class PackageTest : public ::testing::Test {
 protected:
  PackageTest() {
    ns::UserDefaults::resetStandardUserDefaults();
    sec::Keychain::shared().resetForTesting();
    writeFile(resourceBundle() + "/public_key.der", ns::stringFromData(keys().certificateDer));
    ns::Bundle::setMainBundle(
        ns::Bundle::bundleWithInfoDictionary({{ns::kCFBundleIdentifierKey, "com.example.host"}}, appFolder()));
  }
  ~PackageTest() override {
    ns::Bundle::setMainBundle(nullptr);
    ns::UserDefaults::resetStandardUserDefaults();
  }

  // One pair for the whole run: making keys is the slow part.
  static const pemo_tool::KeyPair& keys() {
    static const pemo_tool::KeyPair pair = *pemo_tool::makeKeyPair();
    return pair;
  }

  std::string appFolder() const { return home_.path() + "/Host.app"; }
  std::string resourceBundle() const { return appFolder() + "/" + kRezidarResourceBundleName; }

  // A folder holding files, signed.
  std::string signedFolder(const Files& files, const std::string& name = "signed") {
    const std::string folder = home_.path() + "/" + name;
    for (const auto& [file, content] : files) writeFile(folder + "/" + file, content);
    std::string error;
    EXPECT_TRUE(pemo_tool::signFolder(keys().privateKeyPem, folder, &error)) << error;
    return folder;
  }

  // The bytes of a package zip with config.json and the scripts under js/.
  std::string package(const Files& scripts, const std::string& config) {
    const std::string folder = home_.path() + "/package-source-" + std::to_string(++packages_);
    writeFile(folder + "/config.json", config);
    for (const auto& [file, content] : scripts) writeFile(folder + "/js/" + file, content);
    const std::string zip = folder + ".zip";
    std::string error;
    EXPECT_TRUE(pemo_tool::packPackage(keys().privateKeyPem, folder, zip, &error)) << error;
    return readFile(zip);
  }

  ns::paths::ScopedTemporaryHome home_;
  int packages_ = 0;
};

}  // namespace pemotest
