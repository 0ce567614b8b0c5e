// Where ns::log's lines go when no LogCapture holds them: standard error, or a sink a program
// installs to keep them elsewhere (a file). Thread-safe.
#pragma once

#include <functional>
#include <string>

namespace ns {

// The sink is called under the log's lock, from whichever thread logs, and must not log itself.
// An empty sink sends lines to standard error again. Answers the sink installed before.
using LogSink = std::function<void(const std::string& line)>;
LogSink setLogSink(LogSink sink);

}  // namespace ns
