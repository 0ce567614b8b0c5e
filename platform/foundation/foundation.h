// The foundation stand-in in one include.
#pragma once

#include "platform/foundation/clock.h"
#include "platform/foundation/data.h"
#include "platform/foundation/date.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/error.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/foundation/observable.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/random.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/utf16.h"
#include "platform/foundation/value.h"
