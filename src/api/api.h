// Every wire structure of the "ZARN" and "Comm" modules.
#pragma once

#include "src/api/comm_structs.h"
#include "src/api/zarn_reading.h"
#include "src/api/zarn_records.h"
#include "src/api/zarn_writing.h"
