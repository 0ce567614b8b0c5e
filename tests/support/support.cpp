// Shared test support; fakes and loopback servers are added here as they land.
#include "tests/support/support.h"
