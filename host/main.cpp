// quillmere: the application, run headless and driven by scripts (see run_scripts.h).
#include <malloc.h>

#include <cstdlib>
#include <iostream>

#include "host/run_scripts.h"
#include "src/app/app_delegate.h"

int main(int argc, char** argv) {
  // Every step draws screens into pictures of a few megabytes: freed, they stay in the heap for
  // the next rather than go back to the system and come again page by page, each page cleared.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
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
  return quillmere::runScripts(parse.options, [] { return std::make_shared<AppDelegate>(); }, std::cin);
}
