// bundle_pictures OUTDIR: draws every picture of the tables into OUTDIR (at scale 2 unless a table says 1).
#include "tools/bundle_pictures/bundle_pictures.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "platform/graphics/image.h"
#include "platform/graphics/path.h"

namespace bundle_pictures {

// Each byte of the 0xRRGGBB value becomes one channel from 0 to 1; for example 0x3b7fd9 gives red
// 0x3b/255 ≈ 0.23, green 0x7f/255 ≈ 0.50 and blue 0xd9/255 ≈ 0.85. Bits above the low 24 are
// masked off.
gfx::Color hex(unsigned rgb, double alpha) {
  return gfx::Color::rgba(((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, alpha);
}

void fillRoundedRect(gfx::Context& context, const gfx::Rect& rect, double radius, const gfx::Color& color) {
  // The fill colour stays set on the context after the call, so a later fill without its own
  // colour uses this one.
  context.setFillColor(color);
  context.fillPath(gfx::Path::roundedRect(rect, radius));
}

void strokeLine(gfx::Context& context, gfx::Point from, gfx::Point to, double width, const gfx::Color& color) {
  gfx::Path path;
  path.moveTo(from);
  path.lineTo(to);
  // The stroke colour and line width stay set on the context after the call.
  context.setStrokeColor(color);
  context.setLineWidth(width);
  context.strokePath(path);
}

}  // namespace bundle_pictures

namespace {

// PNG, or JPEG for the pictures the screens name ".jpg" (backgrounds).
bool write(const gfx::Image& image, const std::string& extension, const std::filesystem::path& path) {
  // Every extension other than ".png" is written as JPEG at quality 0.9.
  if (extension == ".png") return gfx::writePNG(image, path.string());
  auto bytes = gfx::JPEGRepresentation(image, 0.9);
  if (!bytes) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(bytes->data(), 1, bytes->size(), file) == bytes->size();
  // The file is closed even when the write fell short, and a failed close also counts as failure.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage; 1 means any other failure.
  if (argc != 2) {
    std::fprintf(stderr, "usage: bundle_pictures OUTDIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code error;
  // An existing directory is not an error, and failures come back in the error code instead of as
  // an exception.
  std::filesystem::create_directories(out, error);
  if (error) {
    std::fprintf(stderr, "bundle_pictures: cannot make %s: %s\n", out.c_str(), error.message().c_str());
    return 1;
  }
  // Names are checked across all tables together, so the same name in two tables stops the run.
  std::set<std::string> seen;
  std::vector<bundle_pictures::Picture> pictures = bundle_pictures::launchPictures();
  for (auto& picture : bundle_pictures::feedPictures()) pictures.push_back(std::move(picture));
  for (auto& picture : bundle_pictures::accountPictures()) pictures.push_back(std::move(picture));
  for (auto& picture : bundle_pictures::cardPictures()) pictures.push_back(std::move(picture));
  for (auto& picture : bundle_pictures::composePictures()) pictures.push_back(std::move(picture));
  for (auto& picture : bundle_pictures::detailPictures()) pictures.push_back(std::move(picture));
  for (auto& picture : bundle_pictures::settingPictures()) pictures.push_back(std::move(picture));
  for (auto& picture : bundle_pictures::sharePictures()) pictures.push_back(std::move(picture));
  for (auto& picture : bundle_pictures::contactPictures()) pictures.push_back(std::move(picture));
  for (auto& picture : bundle_pictures::guidePictures()) pictures.push_back(std::move(picture));
  for (auto& picture : bundle_pictures::pemoPictures()) pictures.push_back(std::move(picture));
  for (const auto& picture : pictures) {
    // The run stops at the first bad picture, and files already written stay in OUTDIR.
    if (picture.name.rfind('.') == std::string::npos || !seen.insert(picture.name).second) {
      std::fprintf(stderr, "bundle_pictures: %s has no extension or is drawn twice\n", picture.name.c_str());
      return 1;
    }
    gfx::BitmapContext context(picture.size, picture.scale);
    picture.draw(context, picture.size);
    auto image = context.image();
    auto dot = picture.name.rfind('.');
    std::string base = picture.name.substr(0, dot), extension = picture.name.substr(dot);
    auto path = out / (picture.scale == 1 ? picture.name : base + "@2x" + extension);
    if (!image || !write(*image, extension, path)) {
      std::fprintf(stderr, "bundle_pictures: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
