// gfx::Color: a colour in one of the two spaces the kit distinguishes: grey (white and alpha) or
// RGB (red, green, blue and alpha), components in 0..1, plus the platform's named colours.
//
// A plain value; pure and thread-safe. Components are stored as given (not clamped), as the
// platform keeps them; consumers clamp when they draw.
#pragma once

#include <optional>
#include <string>

namespace gfx {

class Color {
 public:
  enum class Space { Gray, RGB };

  struct RGBA {
    double red = 0, green = 0, blue = 0, alpha = 0;
    friend bool operator==(const RGBA&, const RGBA&) = default;
  };
  struct WhiteAlpha {
    double white = 0, alpha = 0;
    friend bool operator==(const WhiteAlpha&, const WhiteAlpha&) = default;
  };

  // Clear (grey 0, alpha 0).
  Color() = default;
  static Color rgba(double red, double green, double blue, double alpha = 1);
  static Color white(double white, double alpha = 1);

  static Color blackColor() { return white(0); }
  static Color darkGrayColor() { return white(1.0 / 3); }
  static Color lightGrayColor() { return white(2.0 / 3); }
  static Color whiteColor() { return white(1); }
  static Color grayColor() { return white(0.5); }
  static Color redColor() { return rgba(1, 0, 0); }
  static Color greenColor() { return rgba(0, 1, 0); }
  static Color blueColor() { return rgba(0, 0, 1); }
  static Color cyanColor() { return rgba(0, 1, 1); }
  static Color yellowColor() { return rgba(1, 1, 0); }
  static Color magentaColor() { return rgba(1, 0, 1); }
  static Color orangeColor() { return rgba(1, 0.5, 0); }
  static Color purpleColor() { return rgba(0.5, 0, 0.5); }
  static Color brownColor() { return rgba(0.6, 0.4, 0.2); }
  static Color clearColor() { return white(0, 0); }

  Space space() const { return space_; }
  double alpha() const { return alpha_; }
  Color withAlpha(double alpha) const;

  // Both spaces yield RGBA (grey converts to equal components).
  RGBA getRGBA() const;
  // Only a grey colour yields white and alpha.
  std::optional<WhiteAlpha> getWhite() const;
  // The components as the platform lists them: {white, alpha} or {r, g, b, a}.
  int componentCount() const { return space_ == Space::Gray ? 2 : 4; }

  // "UIDeviceRGBColorSpace 1 0 0 1" / "UIDeviceWhiteColorSpace 0.5 1": the platform's description.
  std::string description() const;

  // Same space and same components (a grey and an RGB colour never compare equal, as on the
  // platform).
  friend bool operator==(const Color&, const Color&) = default;

 private:
  Space space_ = Space::Gray;
  double c0_ = 0, c1_ = 0, c2_ = 0;  // white or red, green, blue
  double alpha_ = 0;
};

// How light a colour looks, from 0 (black) to 1 (white), by its sRGB components; alpha ignored.
double relativeLuminance(const Color& color);
// How well text of one colour reads on the other: from 1 (alike) to 21 (black on white); 4.5 is
// the least that body text needs.
double contrastRatio(const Color& a, const Color& b);

}  // namespace gfx
