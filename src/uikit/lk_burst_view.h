// LKBurstView: the particles behind the like button: a short inward "charge" of particles, then
// an outward "explosion" ring. Two emitter layers, one cell each, idle (birth rates 0) except
// during the 0.3 seconds of a burst.
//
// A burst: the charge is born at kChargeBirthRate at once; kChargeDuration later the charge stops
// and the explosion is born at kExplosionBirthRate; kExplosionDuration after that both stop.
// Particles already born live out their lifetimes. A second burst during one does not cancel the
// first one's steps; each sets the shared birth rates when it comes due. The steps run on the
// main run loop's clock and hold the view weakly: a view that is gone is skipped.
//
// Ownership: shared_ptr, as every view; it owns its layers and cells. Threads: main thread only.
// Failure: none; without a particle image the burst runs and shows nothing.
#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/emitter_layer.h"
#include "platform/ui/view.h"

class LKBurstView : public ui::View {
  NS_DECLARE_CLASS(LKBurstView)
 public:
  static constexpr double kChargeBirthRate = 80;
  static constexpr double kExplosionBirthRate = 500;
  static constexpr double kChargeDuration = 0.2;
  static constexpr double kExplosionDuration = 0.1;
  static constexpr uint32_t kEmitterSeed = 1366128504;

  LKBurstView();
  explicit LKBurstView(const gfx::Rect& frame);

  void animate();
  void explode();
  void stop();

  const gfx::ImagePtr& particleImage() const { return particleImage_; }
  // Every cell's contents.
  void setParticleImage(gfx::ImagePtr image);
  float particleScale() const { return particleScale_; }
  // Every cell's scale.
  void setParticleScale(float scale);
  float particleScaleRange() const { return particleScaleRange_; }
  // Every cell's scale range.
  void setParticleScaleRange(float range);

  // The charge cell, then the explosion cell.
  const std::vector<std::shared_ptr<ui::EmitterCell>>& emitterCells() const { return emitterCells_; }
  const std::shared_ptr<ui::EmitterLayer>& chargeLayer() const { return chargeLayer_; }
  const std::shared_ptr<ui::EmitterLayer>& explosionLayer() const { return explosionLayer_; }

  // Both emitters at the middle of the bounds.
  void layoutSubviews() override;

 private:
  void setUp();
  // Runs step on this view after delay seconds, unless the view is gone by then.
  void after(double delay, void (LKBurstView::*step)());

  gfx::ImagePtr particleImage_;
  float particleScale_ = 0;
  float particleScaleRange_ = 0;
  std::vector<std::shared_ptr<ui::EmitterCell>> emitterCells_;
  std::shared_ptr<ui::EmitterLayer> chargeLayer_;
  std::shared_ptr<ui::EmitterLayer> explosionLayer_;
};
