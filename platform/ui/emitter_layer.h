// ui::EmitterLayer and ui::EmitterCell: a particle emitter as a record of its settings. Headless,
// so nothing is born or drawn; the settings are kept and read back, and the cells' numbers are
// reached by key path as on the platform ("emitterCells.<cell name>.<key>").
//
// Cells hold their numbers in a property bag under the platform's keys ("birthRate", "lifetime",
// "lifetimeRange", "velocity", "velocityRange", "alphaRange", "alphaSpeed", "scale",
// "scaleRange", ...); a key never set reads 0. Ownership: shared_ptr; the layer owns its cells.
// Threads: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/layer.h"

namespace ui {

class EmitterCell : public ns::Object {
  NS_DECLARE_CLASS(EmitterCell)
 public:
  static std::shared_ptr<EmitterCell> emitterCell() { return std::make_shared<EmitterCell>(); }

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const gfx::ImagePtr& contents() const { return contents_; }
  void setContents(gfx::ImagePtr image) { contents_ = std::move(image); }

  double number(const std::string& key) const { return numbers_.get(key).doubleValue(); }
  void setNumber(const std::string& key, double value) { numbers_.set(key, value); }
  const ns::Dictionary& numbers() const { return numbers_; }

 private:
  std::string name_;
  gfx::ImagePtr contents_;
  ns::Dictionary numbers_;
};

class EmitterLayer : public Layer {
  NS_DECLARE_CLASS(EmitterLayer)
 public:
  static std::shared_ptr<EmitterLayer> layer() { return std::make_shared<EmitterLayer>(); }

  const std::vector<std::shared_ptr<EmitterCell>>& emitterCells() const { return cells_; }
  void setEmitterCells(std::vector<std::shared_ptr<EmitterCell>> cells) { cells_ = std::move(cells); }
  // The first cell of that name, or nullptr.
  std::shared_ptr<EmitterCell> cellNamed(const std::string& name) const;

  gfx::Point emitterPosition() const { return emitterPosition_; }
  void setEmitterPosition(gfx::Point p) { emitterPosition_ = p; }
  gfx::Size emitterSize() const { return emitterSize_; }
  void setEmitterSize(gfx::Size s) { emitterSize_ = s; }
  // The platform's names: "point", "circle", "rectangle", ...; "outline", "points", ...;
  // "unordered", "oldestFirst", ...
  const std::string& emitterShape() const { return emitterShape_; }
  void setEmitterShape(std::string s) { emitterShape_ = std::move(s); }
  const std::string& emitterMode() const { return emitterMode_; }
  void setEmitterMode(std::string m) { emitterMode_ = std::move(m); }
  const std::string& renderMode() const { return renderMode_; }
  void setRenderMode(std::string m) { renderMode_ = std::move(m); }
  uint32_t seed() const { return seed_; }
  void setSeed(uint32_t s) { seed_ = s; }
  double beginTime() const { return beginTime_; }
  void setBeginTime(double t) { beginTime_ = t; }

  // "emitterCells.<name>.<key>" reaches a cell's number (a missing cell ignores the write and
  // reads nil); other key paths go to the layer's bag.
  void setValue(const ns::Value& value, const std::string& keyPath) override;
  ns::Value valueForKeyPath(const std::string& keyPath) const override;

 private:
  // The cell and key a cell key path names, or nullptr.
  std::shared_ptr<EmitterCell> cellFor(const std::string& keyPath, std::string& key) const;

  std::vector<std::shared_ptr<EmitterCell>> cells_;
  gfx::Point emitterPosition_;
  gfx::Size emitterSize_;
  std::string emitterShape_ = "point";
  std::string emitterMode_ = "volume";
  std::string renderMode_ = "unordered";
  uint32_t seed_ = 0;
  double beginTime_ = 0;
};

}  // namespace ui
