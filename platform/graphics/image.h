// gfx::Image: a picture as views hold it: its size in points, its scale (pixels per point), the
// name it was loaded under, the cap insets that make it stretchable, and (for pictures that were
// decoded or drawn) its pixels with the orientation they are shown in.
//
// Immutable once made and shared by shared_ptr (ImagePtr); thread-safe to read. Images made from
// a size alone carry no pixels and draw nothing. Decoding (PNG, JPEG) and the named-image lookup
// live in image_codec.cpp and named_images.cpp; a decode that fails returns nullptr and, when
// asked, says why in an ns::Error of kImageErrorDomain. Nothing throws.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/data.h"
#include "platform/foundation/error.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/geometry.h"

namespace gfx {

class Image;
using ImagePtr = std::shared_ptr<const Image>;

// How the stored pixels are turned to be shown upright (the platform's values). Left shows them
// turned a quarter counter-clockwise, Right a quarter clockwise; the mirrored forms flip the
// upright picture left to right.
enum class ImageOrientation {
  Up = 0,
  Down = 1,
  Left = 2,
  Right = 3,
  UpMirrored = 4,
  DownMirrored = 5,
  LeftMirrored = 6,
  RightMirrored = 7,
};

// What the first bytes of some data say it is.
enum class ImageFormat { Unknown, PNG, JPEG, GIF, TIFF, WebP };

inline constexpr const char* kImageErrorDomain = "GFXImageErrorDomain";
enum ImageErrorCode : int64_t {
  kImageErrorUnknownFormat = 1,  // not a format this system decodes
  kImageErrorCorrupt = 2,        // the decoder gave up on the bytes
  kImageErrorTooLarge = 3,       // more pixels than Bitmap::kMaxPixels
};

class Image {
 public:
  // A negative or non-finite size counts as zero; a scale of zero or less counts as 1.
  explicit Image(Size size, double scale = 1, std::string name = {});
  // A picture of these pixels; its size in points is the upright pixel size over scale.
  explicit Image(Bitmap pixels, double scale = 1, std::string name = {},
                 ImageOrientation orientation = ImageOrientation::Up);
  virtual ~Image() = default;

  Size size() const { return size_; }
  double scale() const { return scale_; }
  // The name it was loaded under ("" for made pictures); shown in view outlines.
  const std::string& name() const { return name_; }
  ImageOrientation orientation() const { return orientation_; }

  // The stored pixels (not turned by the orientation), or nullptr for a size-only image.
  const Bitmap* bitmap() const { return bitmap_.get(); }
  bool hasPixels() const { return bitmap_ != nullptr && !bitmap_->empty(); }
  // The pixels turned upright (empty without pixels).
  Bitmap uprightBitmap() const;
  // The straight (unpremultiplied) colour at an upright pixel; clear outside or without pixels.
  Pixel colorAtPixel(int x, int y) const;

  // Stretchable form: caps that keep their size, the middle stretches.
  EdgeInsets capInsets() const { return capInsets_; }
  bool isStretchable() const { return capInsets_ != EdgeInsets{}; }
  ImagePtr resizableImage(EdgeInsets capInsets) const;
  // The platform's left-cap and top-cap form: the right and bottom caps are what remains past
  // one stretchable point.
  ImagePtr stretchableImage(double leftCapWidth, double topCapHeight) const;

  // --- Decoding (image_codec.cpp)
  // A PNG or JPEG picture (a JPEG's orientation tag is honoured), at scale; nullptr when the
  // bytes do not decode, with the reason in *error when error is given.
  static ImagePtr imageWithData(const ns::Data& data, double scale = 1, ns::ErrorPtr* error = nullptr);
  static ImagePtr imageWithContentsOfFile(const std::string& path, double scale = 1, ns::ErrorPtr* error = nullptr);
  // By the leading bytes only; says nothing about whether the rest decodes.
  static ImageFormat formatOfData(const ns::Data& data);
  // Whether the bytes decode into a picture ("do these bytes form an image").
  static bool isImageData(const ns::Data& data);

  // --- Pictures shipped with the application, by name (named_images.cpp). "name" or
  // "name.png" finds name.png; a "name@2x.png" beside it is preferred, at scale 2. Found
  // pictures are kept, so asking again gives the same image. nullptr when there is none.
  // Thread-safe.
  static ImagePtr imageNamed(const std::string& name);
  // The bytes of the resource file fileName ("Icon.png"), found where imageNamed looks;
  // nullopt when there is none. Thread-safe.
  static std::optional<ns::Data> resourceBytes(const std::string& fileName);
  // Where named pictures are read from: the folder set here, else the environment variable
  // QM_RESOURCES, else the source tree's src/resources and behind it the pictures the build
  // draws (tools/bundle_pictures). Setting it forgets the kept pictures.
  static void setResourceDirectory(std::string path);
  static std::string resourceDirectory();
  // Hands the lookup to another owner (the application bundle): given a file name, the bytes
  // of that resource or nullopt. An empty function restores the folder lookup.
  using ResourceReader = std::function<std::optional<ns::Data>(const std::string& fileName)>;
  static void setResourceReader(ResourceReader reader);
  static void clearNamedImageCache();

 protected:
  // Copies are made only by the stretchable forms (and by subclasses that carry pixels).
  Image(const Image&) = default;
  virtual ImagePtr copyWithCaps(EdgeInsets caps) const;

 private:
  Size size_;
  double scale_ = 1;
  std::string name_;
  EdgeInsets capInsets_;
  ImageOrientation orientation_ = ImageOrientation::Up;
  std::shared_ptr<const Bitmap> bitmap_;
};

// Encoded forms of a picture, upright. nullopt for an image without pixels. JPEG has no alpha:
// translucent pixels come out as if laid over black. quality 0..1 (clamped).
std::optional<ns::Data> PNGRepresentation(const Image& image);
std::optional<ns::Data> JPEGRepresentation(const Image& image, double quality);
// Writes the PNG form to path (replacing a file there); false when there are no pixels or the
// file cannot be written.
bool writePNG(const Image& image, const std::string& path);

// Where the upright pixel position (u, v) (continuous, in pixels) lies in the stored pixels of
// a width x height bitmap shown with orientation.
Point storedPointForUpright(ImageOrientation orientation, Point upright, int width, int height);

}  // namespace gfx
