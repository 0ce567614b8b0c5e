/*
 * Builds two emitter layers, each with one idle cell, and runs a burst by changing birth rates
 * through key paths on a timer. animate turns the charge on, explode swaps it for the explosion,
 * and stop turns both off, each step scheduling the next. The particle setters apply to each cell
 * kept in emitterCells_.
 */
#include "src/uikit/lk_burst_view.h"

#include "platform/foundation/run_loop.h"
#include "platform/ui/animation.h"

NS_DEFINE_CLASS(LKBurstView, ui::View)

namespace {

constexpr const char* kChargeBirthRateKeyPath = "emitterCells.charge.birthRate";
constexpr const char* kExplosionBirthRateKeyPath = "emitterCells.explosion.birthRate";

struct CellSettings {
  const char* name;
  double lifetime, lifetimeRange, velocity, velocityRange;
};

std::shared_ptr<ui::EmitterCell> makeCell(const CellSettings& settings) {
  auto cell = ui::EmitterCell::emitterCell();
  cell->setName(settings.name);
  cell->setNumber("alphaRange", 0.2);
  cell->setNumber("alphaSpeed", -1.0);
  cell->setNumber("lifetime", settings.lifetime);
  cell->setNumber("lifetimeRange", settings.lifetimeRange);
  // Cells start with a birth rate of 0, so nothing is emitted until animate.
  cell->setNumber("birthRate", 0);
  cell->setNumber("velocity", settings.velocity);
  cell->setNumber("velocityRange", settings.velocityRange);
  return cell;
}

std::shared_ptr<ui::EmitterLayer> makeLayer(const std::shared_ptr<ui::EmitterCell>& cell) {
  auto layer = ui::EmitterLayer::layer();
  layer->setName("emitterLayer");
  layer->setEmitterShape("circle");
  layer->setEmitterMode("outline");
  layer->setEmitterSize({25, 0});
  layer->setRenderMode("oldestFirst");
  layer->setMasksToBounds(false);
  layer->setSeed(LKBurstView::kEmitterSeed);
  layer->setEmitterCells({cell});
  return layer;
}

}  // namespace

LKBurstView::LKBurstView() { setUp(); }

LKBurstView::LKBurstView(const gfx::Rect& frame) : ui::View(frame) { setUp(); }

void LKBurstView::setUp() {
  setClipsToBounds(false);
  setUserInteractionEnabled(false);
  // Explosion particles move outward at 40 ± 10 and live 0.7 ± 0.3 s. Charge particles have a
  // velocity of -40 and live 0.3 ± 0.1 s.
  auto explosion = makeCell({"explosion", 0.7, 0.3, 40, 10});
  auto charge = makeCell({"charge", 0.3, 0.1, -40, 0});
  emitterCells_ = {charge, explosion};
  explosionLayer_ = makeLayer(explosion);
  chargeLayer_ = makeLayer(charge);
  // The explosion layer is added first, so the charge layer is drawn above it.
  layer()->addSublayer(explosionLayer_);
  layer()->addSublayer(chargeLayer_);
}

void LKBurstView::layoutSubviews() {
  const gfx::Rect b = bounds();
  const gfx::Point middle{b.size.width / 2, b.size.height / 2};
  explosionLayer_->setEmitterPosition(middle);
  chargeLayer_->setEmitterPosition(middle);
}

void LKBurstView::animate() {
  chargeLayer_->setBeginTime(ui::currentMediaTime());
  chargeLayer_->setValue(kChargeBirthRate, kChargeBirthRateKeyPath);
  // Timeline of one burst: at 0 s the charge runs at 80, at 0.2 s explode switches to the
  // explosion at 500, and at 0.3 s stop.
  after(kChargeDuration, &LKBurstView::explode);
}

void LKBurstView::explode() {
  // The charge is switched off before the explosion starts, so within one burst the two never emit
  // at once.
  chargeLayer_->setValue(0.0, kChargeBirthRateKeyPath);
  explosionLayer_->setBeginTime(ui::currentMediaTime());
  explosionLayer_->setValue(kExplosionBirthRate, kExplosionBirthRateKeyPath);
  after(kExplosionDuration, &LKBurstView::stop);
}

void LKBurstView::stop() {
  // The charge is zeroed here as well, which ends a charge that a second burst's animate turned
  // back on after this burst's explode.
  chargeLayer_->setValue(0.0, kChargeBirthRateKeyPath);
  explosionLayer_->setValue(0.0, kExplosionBirthRateKeyPath);
}

void LKBurstView::after(double delay, void (LKBurstView::*step)()) {
  // weak_from_this is empty for a view not owned by a shared_ptr, so on such a view every later
  // step is skipped.
  std::weak_ptr<ns::Object> weak = weak_from_this();
  ns::RunLoop::main().performAfter(delay, [weak, step] {
    if (auto view = std::static_pointer_cast<LKBurstView>(weak.lock())) ((*view).*step)();
  });
}

void LKBurstView::setParticleImage(gfx::ImagePtr image) {
  particleImage_ = std::move(image);
  // An image set after setUp reaches each existing cell.
  for (auto& cell : emitterCells_) cell->setContents(particleImage_);
}

void LKBurstView::setParticleScale(float scale) {
  particleScale_ = scale;
  for (auto& cell : emitterCells_) cell->setNumber("scale", scale);
}

void LKBurstView::setParticleScaleRange(float range) {
  particleScaleRange_ = range;
  for (auto& cell : emitterCells_) cell->setNumber("scaleRange", range);
}
