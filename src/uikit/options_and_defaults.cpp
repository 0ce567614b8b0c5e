/*
 * Keeps an options dictionary and a defaults dictionary per object in one process-wide
 * ObjectAssociations table. od_registerOptions overwrites both and stores nil options as an empty
 * dictionary; od_optionOrDefaultForKey reads the options first.
 */
#include "src/uikit/options_and_defaults.h"

#include "src/uikit/object_associations.h"

namespace OptionsAndDefaults {

namespace {

struct Tables {
  ns::Dictionary standardOptionsTable;
  ns::Dictionary standardDefaultsTable;
};

ObjectAssociations<Tables>& tables() {
  static ObjectAssociations<Tables> all;
  return all;
}

}  // namespace

void od_registerOptions(const ns::Object& object, std::optional<ns::Dictionary> options, ns::Dictionary defaults) {
  Tables* entry = tables().obtain(object);
  if (!entry) return;
  entry->standardOptionsTable = options ? std::move(*options) : ns::Dictionary{};
  entry->standardDefaultsTable = std::move(defaults);
}

ns::Value od_optionOrDefaultForKey(const ns::Object& object, const std::string& key) {
  const Tables* entry = tables().find(object);
  if (!entry) return {};
  // Presence decides, so an option stored under the key hides the default whatever its value.
  if (const ns::Value* option = entry->standardOptionsTable.find(key)) return *option;
  return entry->standardDefaultsTable.get(key);
}

}  // namespace OptionsAndDefaults
