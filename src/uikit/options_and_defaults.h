// OptionsAndDefaults: a table of options over a table of defaults, attached to any object, so a
// call that takes an options dictionary can look each setting up later (a presentation's
// dismissal reads the options it was presented with).
//
// Registering replaces both tables. A lookup answers the option when the options hold the key,
// else the default, else nil. The tables live as long as the object (see ObjectAssociations).
//
// Threads: main thread only. Failure: an object not held by shared_ptr keeps no tables and every
// lookup on it is nil.
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace OptionsAndDefaults {

void od_registerOptions(const ns::Object& object, std::optional<ns::Dictionary> options, ns::Dictionary defaults);
ns::Value od_optionOrDefaultForKey(const ns::Object& object, const std::string& key);

}  // namespace OptionsAndDefaults
