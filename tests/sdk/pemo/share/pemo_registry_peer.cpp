// A second process on the simulated device: the Pemo application reading the share registry from
// the shared pasteboard folder given on its command line. Prints "<bundle identifier> <display
// name>" for each entry, one a line.
#include <cstdio>
#include <string>

#include "peers/pemo_app.h"
#include "platform/ui/pasteboard.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  ui::Pasteboard::resetForTesting(argv[1]);
  for (const ns::Dictionary& app : qmpeers::PemoApp::registeredApps()) {
    std::printf("%s %s\n", app.get("bundleIdentifier").stringValue().c_str(),
                app.get("displayName").stringValue().c_str());
  }
  return 0;
}
