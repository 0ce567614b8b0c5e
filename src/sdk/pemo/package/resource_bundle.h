// The Pemo kit's resource bundle "RorezodAzodOze_RIV_Oderoz.bundle": the shipped script package
// ("js.zip"), the certificate that verifies packages ("public_key.der"), the kit's scripts and
// pages. It lies in the main bundle.
#pragma once

#include <memory>

#include "platform/foundation/bundle.h"

inline constexpr const char* kRezidarResourceBundleName = "RorezodAzodOze_RIV_Oderoz.bundle";

// The main bundle's resource of that name, opened; nullptr when it is not there.
std::shared_ptr<const ns::Bundle> RZResourceBundle();
