// Pictures shipped with the application, found by name. The folder lookup stands in until the
// application bundle takes the reader over (Image::setResourceReader).
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/graphics/image.h"

#ifndef QM_RESOURCE_DIR
#define QM_RESOURCE_DIR "src/resources"
#endif
// The pictures the build draws (tools/bundle_pictures), looked at after the resources above.
#ifndef QM_GENERATED_RESOURCE_DIR
#define QM_GENERATED_RESOURCE_DIR ""
#endif

namespace gfx {

namespace {

struct NamedImages {
  std::mutex mutex;
  std::string directory;
  Image::ResourceReader reader;
  std::map<std::string, ImagePtr> cache;
};

NamedImages& registry() {
  static NamedImages* shared = new NamedImages;
  return *shared;
}

std::string directoryLocked(const NamedImages& r) {
  if (!r.directory.empty()) return r.directory;
  if (const char* env = std::getenv("QM_RESOURCES"); env && *env) return env;
  return QM_RESOURCE_DIR;
}

// Resource names never leave the folder.
bool isPlainName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name != "." && name != ".." && name.find('\0') == std::string::npos;
}

std::optional<ns::Data> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return ns::Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<ns::Data> Image::resourceBytes(const std::string& fileName) {
  if (!isPlainName(fileName)) return std::nullopt;
  auto& r = registry();
  std::unique_lock lock(r.mutex);
  Image::ResourceReader reader = r.reader;
  std::string directory = directoryLocked(r);
  lock.unlock();
  if (reader) return reader(fileName);
  if (auto bytes = readFile(directory + "/" + fileName)) return bytes;
  // Only the default folder has the drawn pictures behind it; a folder set by a test stands alone.
  if (directory == QM_RESOURCE_DIR && *QM_GENERATED_RESOURCE_DIR) {
    return readFile(std::string(QM_GENERATED_RESOURCE_DIR) + "/" + fileName);
  }
  return std::nullopt;
}

ImagePtr Image::imageNamed(const std::string& name) {
  if (!isPlainName(name)) return nullptr;
  auto& r = registry();
  std::unique_lock lock(r.mutex);
  if (auto it = r.cache.find(name); it != r.cache.end()) return it->second;
  lock.unlock();

  std::string base = name, extension = ".png";
  if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    base = name.substr(0, dot);
    extension = name.substr(dot);
  }
  ImagePtr found;
  for (auto [file, scale] : {std::pair{base + "@2x" + extension, 2.0}, std::pair{base + extension, 1.0}}) {
    auto bytes = resourceBytes(file);
    if (!bytes) continue;
    auto decoded = imageWithData(*bytes, scale);
    if (!decoded) continue;
    auto named = std::shared_ptr<Image>(new Image(*decoded));
    named->name_ = name;
    found = std::move(named);
    break;
  }
  if (!found) return nullptr;
  lock.lock();
  // Another thread may have found it meanwhile; the first one kept wins.
  auto [it, inserted] = r.cache.emplace(name, found);
  return it->second;
}

void Image::setResourceDirectory(std::string path) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.directory = std::move(path);
  r.cache.clear();
}

std::string Image::resourceDirectory() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return directoryLocked(r);
}

void Image::setResourceReader(ResourceReader reader) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.reader = std::move(reader);
  r.cache.clear();
}

void Image::clearNamedImageCache() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.cache.clear();
}

}  // namespace gfx
