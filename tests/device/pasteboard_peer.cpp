// A second process on the simulated device, for the pasteboard tests: it reads or writes one
// named pasteboard in the shared folder given on its command line.
//
//   pasteboard_peer <shared folder> read <name> <type>
//       prints "<change count> <value>": an archived string as it is, another archived root by its
//       description, bytes that are no archive as text; or "missing" when there is no such pasteboard
//   pasteboard_peer <shared folder> write <name> <type> <text>
//       writes the text as a keyed archive under type on a persistent pasteboard
#include <cstdio>
#include <string>

#include "platform/foundation/keyed_archiver.h"
#include "platform/ui/pasteboard.h"

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: pasteboard_peer <folder> read|write <name> <type> [text]\n");
    return 2;
  }
  std::string folder = argv[1], command = argv[2], name = argv[3], type = argv[4];
  ui::Pasteboard::resetForTesting(folder);
  if (command == "read") {
    auto board = ui::Pasteboard::pasteboardWithName(name, false);
    if (!board) {
      std::printf("missing\n");
      return 0;
    }
    auto data = board->dataForPasteboardType(type);
    std::string shown = "(none)";
    if (data) {
      ns::Value root = ns::KeyedUnarchiver::unarchiveObjectWithData(*data);
      shown = root.isNil() ? ns::stringFromData(*data) : root.isString() ? root.stringValue() : root.description();
    }
    std::printf("%lld %s\n", static_cast<long long>(board->changeCount()), shown.c_str());
    return 0;
  }
  if (command == "write" && argc >= 6) {
    auto board = ui::Pasteboard::pasteboardWithName(name, true);
    board->setPersistent(true);
    auto archive = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(std::string(argv[5])));
    if (!archive) return 1;
    board->setData(*archive, type);
    return 0;
  }
  return 2;
}
