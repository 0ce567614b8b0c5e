// pemo_package_sign: makes the Pemo script package's key pair, signs package folders and packs
// packages.
//   pemo_package_sign keys <private-key.pem> <public_key.der>    a fresh pair; prints the public key
//   pemo_package_sign sign <private-key.pem> <folder>            writes verify.json and verify.signature
//   pemo_package_sign pack <private-key.pem> <package> <out.zip> packs <package>/config.json and js/
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "src/sdk/pemo/package/package_files.h"
#include "tools/pemo_package/package_signer.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: pemo_package_sign keys <private-key.pem> <public_key.der>\n"
               "       pemo_package_sign sign <private-key.pem> <folder>\n"
               "       pemo_package_sign pack <private-key.pem> <package-folder> <out.zip>\n");
  return 2;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  std::string error;
  if (command == "keys" && argc == 4) {
    auto pair = pemo_tool::makeKeyPair();
    if (!pair || !pemo_files::writeAtomically(argv[2], ns::dataFromString(pair->privateKeyPem)) ||
        !pemo_files::writeAtomically(argv[3], pair->certificateDer)) {
      std::fprintf(stderr, "pemo_package_sign: cannot make the key pair\n");
      return 1;
    }
    std::printf("%s\n", pair->publicKeyBase64.c_str());
    return 0;
  }
  if (command == "sign" && argc == 4) {
    if (!pemo_tool::signFolder(readText(argv[2]), argv[3], &error)) {
      std::fprintf(stderr, "pemo_package_sign: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (command == "pack" && argc == 5) {
    if (!pemo_tool::packPackage(readText(argv[2]), argv[3], argv[4], &error)) {
      std::fprintf(stderr, "pemo_package_sign: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  return usage();
}
