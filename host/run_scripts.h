// The quillmere program's run: the scripts the options name (or standard input), each by a Host
// of its own, and the index page of them all.
//
// With one script (or none) the run is the Host's own: its home and output folder are the
// options'. With several, each script NAME.steps runs from the home HOME/NAME into OUT/NAME, all
// of them whatever fails, and OUT/index.html shows every run under its script's name.
//
// Main thread only. The exit status: 0, 1 when a script cannot be read, a run fails or the index
// cannot be written.
#pragma once

#include <istream>

#include "host/quillmere_host.h"

namespace quillmere {

int runScripts(const HostOptions& options, const Host::DelegateFactory& makeDelegate, std::istream& standardInput);

}  // namespace quillmere
