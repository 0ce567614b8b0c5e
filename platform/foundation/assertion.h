// ns::assertionFailure: the platform's assertion handler, told of a programming error found at
// run time (a class declared against its family's rules). The default logs the description and
// stops the process; a test installs a handler that records it instead. Any thread.
#pragma once

#include <functional>
#include <string>

namespace ns {

using AssertionHandler = std::function<void(const std::string& description)>;

// nullptr restores the default.
void setAssertionHandler(AssertionHandler handler);
void assertionFailure(const std::string& description);

}  // namespace ns
