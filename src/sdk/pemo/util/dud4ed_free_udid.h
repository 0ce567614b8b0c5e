// DUD4EDFreeUDID: the Pemo kit's name for the device identifier that applications share through
// the "org.FreeUDID.slot." pasteboards (src/sdk/freeudid/free_udid.h). It reads and writes the same
// record under "FreeUDID", the same 100 slots and the same application id as FreeUDID and
// VovEdavuFreeUDID, so all three agree; only its process cache is its own.
#pragma once

#include "src/sdk/freeudid/free_udid.h"

class DUD4EDFreeUDID : public freeudid::Named<DUD4EDFreeUDID> {};
