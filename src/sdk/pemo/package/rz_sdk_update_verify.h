// RZSDKUpdateVerify: the check of a script package folder: its manifest "verify.json" (file key →
// lower-case SHA-1 hex) must carry a good signature in "verify.signature", and every file it names
// must have its digest. Files the manifest does not name are not looked at.
//
// Class functions only; any thread. Every failure answers false.
#pragma once

#include <optional>
#include <string>

class RZSDKUpdateVerify {
 public:
  static bool isNativeResourceFileValid(const std::string& folder);
  // Whether the file's SHA-1 hex equals digest exactly (case included).
  static bool verifyFile(const std::optional<std::string>& path, const std::optional<std::string>& digest);
  // A manifest key as a file name: its last "_" becomes "." ("init_js" is "init.js").
  static std::string fileNameForKey(const std::string& key);
};
