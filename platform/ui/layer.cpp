/*
 * Implements layer geometry, the sublayer tree and the animation records. Each added animation is
 * copied and kept as a Record with an id, an optional key and, when it ends at a finite time, a
 * main-run-loop timer that calls animationEnded. Removal, replacement and destruction instead
 * invalidate the timer and report an unfinished stop on a later pass. presentationValue lays the
 * animations' values over modelValue in the order they were added.
 */
#include "platform/ui/layer.h"

#include <algorithm>
#include <cmath>

namespace ui {

NS_DEFINE_CLASS_NAMED(Layer, ns::Object, "CALayer")

Layer::~Layer() {
  // Whoever waits on an animation still hears that it stopped, unfinished.
  auto records = std::move(animations_);
  animations_.clear();
  for (auto& record : records) {
    if (record.timer) record.timer->invalidate();
    auto animation = record.animation;
    ns::RunLoop::main().perform([animation] { animation->notifyStop(false); });
  }
  // Sublayers may outlive this layer through other owners, so their back references are cleared.
  for (auto& sublayer : sublayers_) sublayer->superlayer_.reset();
}

gfx::Rect Layer::frame() const {
  gfx::Size size = bounds_.size;
  // The bounds are placed around the anchor point, transformed, then moved to the position. With
  // size 100x50, anchor (0.5, 0.5), position (200, 100) and no transform, local is (-50, -25, 100,
  // 50) and the frame is (150, 75, 100, 50).
  gfx::Rect local(-anchorPoint_.x * size.width, -anchorPoint_.y * size.height, size.width, size.height);
  if (!transform_.isIdentity()) local = transform_.affine().apply(local);
  return local.offsetBy(position_.x, position_.y);
}

void Layer::setFrame(const gfx::Rect& frame) {
  // standardized makes negative sizes positive before the size and the anchored position are
  // taken; the bounds' origin and the transform are left unchanged.
  gfx::Rect f = frame.standardized();
  bounds_.size = f.size;
  position_ = {f.origin.x + anchorPoint_.x * f.size.width, f.origin.y + anchorPoint_.y * f.size.height};
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) { insertSublayerAtIndex(layer, sublayers_.size()); }

void Layer::insertSublayerAtIndex(const std::shared_ptr<Layer>& layer, size_t index) {
  if (!layer || layer.get() == this) return;
  // The local copy keeps the layer alive while it leaves its old superlayer, which may hold the
  // only other reference.
  auto keep = layer;
  keep->removeFromSuperlayer();
  // The clamp comes after the removal, which shortens this list when the layer was already one of
  // its sublayers.
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superlayer_ = std::static_pointer_cast<Layer>(shared_from_this());
}

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling) {
  if (layer == sibling) return;
  auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  if (it == sublayers_.end()) {
    addSublayer(layer);
    return;
  }
  auto keep = layer;
  if (!keep) return;
  keep->removeFromSuperlayer();
  // The search is repeated because removing layer from this same list can shift the earlier
  // iterator.
  it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  insertSublayerAtIndex(keep, static_cast<size_t>(it - sublayers_.begin()));
}

void Layer::removeFromSuperlayer() {
  auto parent = superlayer_.lock();
  superlayer_.reset();
  if (!parent) return;
  auto& list = parent->sublayers_;
  list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& l) { return l.get() == this; }), list.end());
}

void Layer::setValue(const ns::Value& value, const std::string& keyPath) {
  if (value.isNil()) {
    values_.remove(keyPath);
  } else {
    values_.set(keyPath, value);
  }
}

ns::Value Layer::valueForKeyPath(const std::string& keyPath) const { return values_.get(keyPath); }

AnimationValue Layer::modelValue(const std::string& keyPath) const {
  if (keyPath == "opacity") return opacity_;
  if (keyPath == "position") return position_;
  if (keyPath == "position.x") return position_.x;
  if (keyPath == "position.y") return position_.y;
  if (keyPath == "bounds") return bounds_;
  if (keyPath == "bounds.size") return bounds_.size;
  if (keyPath == "anchorPoint") return anchorPoint_;
  if (keyPath == "zPosition") return zPosition_;
  if (keyPath == "transform") return transform_;
  if (keyPath == "transform.scale" || keyPath == "transform.scale.x") return transform_.m11;
  if (keyPath == "transform.scale.y") return transform_.m22;
  if (keyPath == "backgroundColor") return backgroundColor_.value_or(gfx::Color::clearColor());
  if (keyPath == "borderColor") return borderColor_;
  if (keyPath == "borderWidth") return borderWidth_;
  if (keyPath == "cornerRadius") return cornerRadius_;
  if (keyPath == "shadowOpacity") return shadowOpacity_;
  if (keyPath == "shadowRadius") return shadowRadius_;
  if (keyPath == "shadowOffset") return shadowOffset_;
  // Key paths not named above fall back to the value bag, which is used only when it holds a
  // number; anything else gives the empty AnimationValue.
  ns::Value bagged = valueForKeyPath(keyPath);
  if (bagged.isNumber()) return bagged.doubleValue();
  return {};
}

void Layer::addAnimation(const std::shared_ptr<Animation>& animation, const std::string& key) {
  if (!animation) return;
  auto copy = animation->copy();
  copy->resolve(*this);
  const double now = currentMediaTime();
  // A begin time of 0 means start now, and only the copy is changed, not the caller's animation.
  if (copy->beginTime() == 0) copy->setBeginTime(now);
  if (!key.empty()) {
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](const Record& r) { return r.key == key; });
    if (it != animations_.end()) {
      Record old = std::move(*it);
      animations_.erase(it);
      stopRecord(std::move(old), false);
    }
  }
  Record record;
  record.id = nextAnimationId_++;
  record.key = key;
  record.animation = copy;
  // Only a finite end gets a timer, so an endless animation stays until it is removed. The timer
  // holds the layer weakly and looks the record up by id, so a destroyed layer or a replaced
  // record turns it into a no-op.
  double end = copy->beginTime() + copy->activeDuration();
  if (std::isfinite(end)) {
    std::weak_ptr<Layer> weak = std::static_pointer_cast<Layer>(shared_from_this());
    uint64_t id = record.id;
    record.timer = ns::RunLoop::main().performAfter(std::max(0.0, end - now), [weak, id] {
      if (auto self = weak.lock()) self->animationEnded(id);
    });
  }
  animations_.push_back(std::move(record));
}

void Layer::animationEnded(uint64_t id) {
  auto it = std::find_if(animations_.begin(), animations_.end(), [id](const Record& r) { return r.id == id; });
  if (it == animations_.end()) return;
  auto animation = it->animation;
  it->timer.reset();
  // Animations removed on completion leave the list. The others stay with their timer cleared, so
  // animationsEndTime skips them while presentationValue still applies them.
  if (animation->isRemovedOnCompletion()) animations_.erase(it);
  // This stop is reported at once with finished set to true, unlike the posted stop in stopRecord.
  animation->notifyStop(true);
}

void Layer::stopRecord(Record record, bool finished) {
  if (record.timer) record.timer->invalidate();
  auto animation = record.animation;
  // Told on the next pass, never in the middle of the caller's own changes.
  ns::RunLoop::main().perform([animation, finished] { animation->notifyStop(finished); });
}

std::shared_ptr<Animation> Layer::animationForKey(const std::string& key) const {
  if (key.empty()) return nullptr;
  for (const auto& record : animations_) {
    if (record.key == key) return record.animation;
  }
  return nullptr;
}

void Layer::removeAnimationForKey(const std::string& key) {
  if (key.empty()) return;
  auto it = std::find_if(animations_.begin(), animations_.end(), [&](const Record& r) { return r.key == key; });
  if (it == animations_.end()) return;
  Record old = std::move(*it);
  animations_.erase(it);
  stopRecord(std::move(old), false);
}

void Layer::removeAllAnimations() {
  auto records = std::move(animations_);
  animations_.clear();
  for (auto& record : records) stopRecord(std::move(record), false);
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  for (const auto& record : animations_) {
    if (!record.key.empty()) keys.push_back(record.key);
  }
  return keys;
}

std::optional<double> Layer::animationsEndTime() const {
  std::optional<double> end;
  for (const auto& record : animations_) {
    if (!record.timer) continue;  // ended, or never ends
    const double at = record.animation->beginTime() + record.animation->activeDuration();
    if (std::isfinite(at) && (!end || at > *end)) end = at;
  }
  return end;
}

AnimationValue Layer::presentationValue(const std::string& keyPath, double t) const {
  AnimationValue value = modelValue(keyPath);
  for (const auto& record : animations_) {
    // Later records overwrite earlier ones, so the last added animation affecting keyPath wins; a
    // record that gives no value leaves the earlier value in place.
    if (auto v = record.animation->valueAt(keyPath, t); v && hasValue(*v)) value = *v;
  }
  return value;
}

}  // namespace ui
