// ns::paths: the application's folders, all under one home: caches, documents, library and
// temporary. The application host sets the home (or the environment variable QM_HOME does); each
// test sets a fresh temporary home. Folders are created when first asked for. Thread-safe.
#pragma once

#include <string>

namespace ns::paths {

std::string home();
void setHome(const std::string& path);

std::string documents();  // <home>/Documents
std::string library();    // <home>/Library
std::string caches();     // <home>/Library/Caches
std::string temporary();  // <home>/tmp

// A new empty folder under the system's temporary folder, e.g. for a test's home.
std::string makeTemporaryDirectory(const std::string& prefix);

// Sets a fresh temporary home for its lifetime, restores the previous home and removes the
// folder after.
class ScopedTemporaryHome {
 public:
  ScopedTemporaryHome();
  ~ScopedTemporaryHome();
  ScopedTemporaryHome(const ScopedTemporaryHome&) = delete;
  ScopedTemporaryHome& operator=(const ScopedTemporaryHome&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace ns::paths
