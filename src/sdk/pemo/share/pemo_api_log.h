// PemoApiLog: the share API's log. Each line goes to the system log as
// "YYYY-MM-DD:hh:mm:ss:mmm -PemoAPI- file:line message" (local time, the source file's last path
// component) and, without the blank after the time, to "PemoApi.log" in Documents. The file is
// opened on the first line of the process: one over 1,048,576 bytes is first cut to its last
// 524,288 bytes, then a header with the local time is appended; it stays open, each line flushed.
// When it cannot be opened the line goes to the system log only and the next line tries again.
// Main thread (one line at a time; nothing is shared between calls but the open file).
#pragma once

#include <string>

#define PEMO_API_LOG(...) PemoApiLog(__FILE__, __LINE__, __VA_ARGS__)

[[gnu::format(printf, 3, 4)]] void PemoApiLog(const char* file, int line, const char* format, ...);

// Closes the log file, so the next line opens it again (tests, with a fresh home).
void PemoApiLogResetForTesting();
