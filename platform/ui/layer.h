// ui::Layer: the drawing record behind every view and the layers the kit adds itself: geometry
// (bounds, position, anchor point, 3D transform), opacity and visibility, background, corner
// radius, border, shadow, mask, contents, sublayers, a bag of further values by key path, and
// the animations playing on it.
//
// A view's layer holds the view's geometry, opacity, transform and background (the view's
// accessors read and write them here), so a transform set on either shows on both. Sublayers are
// only those added explicitly; the layers of subviews are not listed among them.
//
// Ownership: held by shared_ptr (a view owns its layer; a layer owns its sublayers and mask; the
// superlayer is a weak back reference). Threads: main thread only. Animations stop on the main
// run loop's clock (see animation.h). Failure: unknown key paths read as nil and write into the
// value bag; nothing throws.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/value.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/graphics/transform3d.h"
#include "platform/ui/animation.h"

namespace ui {

class Layer : public ns::Object {
  NS_DECLARE_CLASS(Layer)
 public:
  Layer() = default;
  ~Layer() override;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  static std::shared_ptr<Layer> layer() { return std::make_shared<Layer>(); }

  // Geometry: the frame is derived from bounds, position, anchor point and transform.
  gfx::Rect bounds() const { return bounds_; }
  void setBounds(const gfx::Rect& b) { bounds_ = b; }
  gfx::Point position() const { return position_; }
  void setPosition(gfx::Point p) { position_ = p; }
  gfx::Point anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(gfx::Point p) { anchorPoint_ = p; }
  double zPosition() const { return zPosition_; }
  void setZPosition(double z) { zPosition_ = z; }
  const gfx::Transform3D& transform() const { return transform_; }
  void setTransform(const gfx::Transform3D& t) { transform_ = t; }
  gfx::AffineTransform affineTransform() const { return transform_.affine(); }
  void setAffineTransform(const gfx::AffineTransform& t) { transform_ = gfx::Transform3D::makeAffine(t); }
  gfx::Rect frame() const;
  // Sets bounds size and position as if the transform were the identity.
  void setFrame(const gfx::Rect& frame);

  double opacity() const { return opacity_; }
  void setOpacity(double o) { opacity_ = o; }
  bool isHidden() const { return hidden_; }
  void setHidden(bool h) { hidden_ = h; }
  const std::optional<gfx::Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<gfx::Color> c) { backgroundColor_ = std::move(c); }
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool m) { masksToBounds_ = m; }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool o) { opaque_ = o; }

  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r) { cornerRadius_ = r; }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w) { borderWidth_ = w; }
  const gfx::Color& borderColor() const { return borderColor_; }
  void setBorderColor(const gfx::Color& c) { borderColor_ = c; }

  const gfx::Color& shadowColor() const { return shadowColor_; }
  void setShadowColor(const gfx::Color& c) { shadowColor_ = c; }
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double o) { shadowOpacity_ = o; }
  gfx::Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(gfx::Size s) { shadowOffset_ = s; }
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double r) { shadowRadius_ = r; }

  bool shouldRasterize() const { return shouldRasterize_; }
  void setShouldRasterize(bool r) { shouldRasterize_ = r; }
  double rasterizationScale() const { return rasterizationScale_; }
  void setRasterizationScale(double s) { rasterizationScale_ = s; }

  const std::shared_ptr<Layer>& mask() const { return mask_; }
  void setMask(std::shared_ptr<Layer> mask) { mask_ = std::move(mask); }
  const gfx::ImagePtr& contents() const { return contents_; }
  void setContents(gfx::ImagePtr image) { contents_ = std::move(image); }
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }

  // Sublayers, back to front. Adding a layer takes it from its old superlayer first.
  std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  void addSublayer(const std::shared_ptr<Layer>& layer);
  // index past the end appends.
  void insertSublayerAtIndex(const std::shared_ptr<Layer>& layer, size_t index);
  // Appends when sibling is not a sublayer.
  void insertSublayerBelow(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling);
  void removeFromSuperlayer();

  // Key-value access for what has no typed accessor (the subclasses' property bags); typed
  // properties are not reached through here.
  virtual void setValue(const ns::Value& value, const std::string& keyPath);
  virtual ns::Value valueForKeyPath(const std::string& keyPath) const;

  // The model value an animation of keyPath starts from or returns to: "opacity", "position",
  // "position.x", "position.y", "bounds", "bounds.size", "anchorPoint", "transform",
  // "transform.scale" (also ".x", ".y"), "backgroundColor", "borderColor", "borderWidth",
  // "cornerRadius", "shadowOpacity", "shadowRadius", "shadowOffset", "zPosition", or a number in
  // the value bag. Anything else is nil (monostate).
  virtual AnimationValue modelValue(const std::string& keyPath) const;

  // Copies animation, sets the copy's begin time to now when it is 0, fills its missing values
  // from the model, and records it under key, replacing (and stopping, finished = false) one
  // already there. An empty key records it without a name: it can't be found or replaced.
  void addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key);
  // The recorded copy, or nullptr.
  std::shared_ptr<Animation> animationForKey(const std::string& key) const;
  void removeAnimationForKey(const std::string& key);
  void removeAllAnimations();
  // Named animations in the order added.
  std::vector<std::string> animationKeys() const;
  // The media time by which every animation still playing here that ends will have ended;
  // nothing when none is (endless ones never end). What the application host waits out.
  std::optional<double> animationsEndTime() const;

  // What the screen would show for keyPath at time t: the model value, overridden by each
  // recorded animation that affects keyPath then (the last added wins).
  AnimationValue presentationValue(const std::string& keyPath, double t) const;
  AnimationValue presentationValue(const std::string& keyPath) const {
    return presentationValue(keyPath, currentMediaTime());
  }

 private:
  struct Record {
    uint64_t id = 0;
    std::string key;
    std::shared_ptr<Animation> animation;
    std::shared_ptr<ns::Timer> timer;
  };
  void stopRecord(Record record, bool finished);
  void animationEnded(uint64_t id);

  gfx::Rect bounds_;
  gfx::Point position_;
  gfx::Point anchorPoint_{0.5, 0.5};
  double zPosition_ = 0;
  gfx::Transform3D transform_;
  double opacity_ = 1;
  bool hidden_ = false;
  std::optional<gfx::Color> backgroundColor_;
  bool masksToBounds_ = false;
  bool opaque_ = false;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  gfx::Color borderColor_ = gfx::Color::blackColor();
  gfx::Color shadowColor_ = gfx::Color::blackColor();
  double shadowOpacity_ = 0;
  gfx::Size shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  bool shouldRasterize_ = false;
  double rasterizationScale_ = 1;
  std::shared_ptr<Layer> mask_;
  gfx::ImagePtr contents_;
  std::string name_;

  std::weak_ptr<Layer> superlayer_;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  ns::Dictionary values_;

  std::vector<Record> animations_;
  uint64_t nextAnimationId_ = 1;
};

}  // namespace ui
