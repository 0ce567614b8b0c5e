// quillmere: the application, run headless and driven by a script (see quillmere_host.h).
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "host/quillmere_host.h"
#include "src/app/app_delegate.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parse = quillmere::parseHostOptions(args, [](const char* name) { return std::getenv(name); });
  if (!parse.error.empty()) {
    std::cerr << "quillmere: " << parse.error << "\n" << quillmere::hostUsage();
    return 2;
  }
  if (parse.options.help) {
    std::cout << quillmere::hostUsage();
    return 0;
  }
  quillmere::Host host(parse.options, [] { return std::make_shared<AppDelegate>(); });
  if (!parse.options.script) return host.run(std::cin);
  std::ifstream script(*parse.options.script);
  if (!script) {
    std::cerr << "quillmere: cannot read " << *parse.options.script << "\n";
    return 1;
  }
  return host.run(script);
}
