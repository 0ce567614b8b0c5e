/*
 * Routes key-value access on an emitter layer. Key paths starting with "emitterCells." are split
 * into a cell name and a key and read or write that cell's number bag. All other key paths fall
 * through to Layer's own handling. A cell is found by name, and the first non-null match wins.
 */
#include "platform/ui/emitter_layer.h"

namespace ui {

NS_DEFINE_CLASS_NAMED(EmitterCell, ns::Object, "CAEmitterCell")
NS_DEFINE_CLASS_NAMED(EmitterLayer, Layer, "CAEmitterLayer")

namespace {
constexpr std::string_view kCellsPrefix = "emitterCells.";
}

std::shared_ptr<EmitterCell> EmitterLayer::cellNamed(const std::string& name) const {
  for (const auto& cell : cells_) {
    if (cell && cell->name() == name) return cell;
  }
  return nullptr;
}

std::shared_ptr<EmitterCell> EmitterLayer::cellFor(const std::string& keyPath, std::string& key) const {
  // Callers check the prefix first, so the substr start is always within the string.
  std::string rest = keyPath.substr(kCellsPrefix.size());
  size_t dot = rest.find('.');
  // Rejects a missing second dot, an empty name or an empty key: "emitterCells.spark" and
  // "emitterCells..rate" both give nullptr. For "emitterCells.spark.birthRate", rest is
  // "spark.birthRate", dot is 5, the key is "birthRate" and the cell is "spark". Any later dots
  // stay in the key.
  if (dot == std::string::npos || dot == 0 || dot + 1 >= rest.size()) return nullptr;
  key = rest.substr(dot + 1);
  return cellNamed(rest.substr(0, dot));
}

void EmitterLayer::setValue(const ns::Value& value, const std::string& keyPath) {
  if (keyPath.rfind(kCellsPrefix, 0) != 0) {
    Layer::setValue(value, keyPath);
    return;
  }
  std::string key;
  // Writes always store a double, whatever kind of value was passed.
  if (auto cell = cellFor(keyPath, key)) cell->setNumber(key, value.doubleValue());
}

ns::Value EmitterLayer::valueForKeyPath(const std::string& keyPath) const {
  if (keyPath.rfind(kCellsPrefix, 0) != 0) return Layer::valueForKeyPath(keyPath);
  std::string key;
  auto cell = cellFor(keyPath, key);
  if (!cell) return {};
  return cell->number(key);
}

}  // namespace ui
