// qmop::PictureStorage: the operator's image storage. It takes the application's multipart upload
// ("op", "fileext", "path", "group_name" and the "filedata" file), keeps the picture in memory and
// answers with the picture's path as text; a GET of that path gives the picture back.
//
// Part of OperatorServer, which routes requests here from every storage host it listens as.
// Threads: any; one lock guards the pictures. Failure: a body that is not a multipart form with a
// file is answered with an HTTP 400.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "operator/http_exchange.h"

namespace qmop {

class PictureStorage {
 public:
  static constexpr const char* kUploadPath = "/api_storage.php";

  struct Upload {
    Headers headers;
    std::string body;
    // The form fields by name, the file's name and bytes, and the path given out.
    std::map<std::string, std::string> fields;
    std::string fileName;
    std::string picture;
    std::string path;
  };

  HTTPReply upload(const HTTPRequest& request);
  // Keeps picture as if uploaded to group; the path a GET gives it back at (no leading "/").
  std::string add(std::string picture, const std::string& group = "pictures");
  // The stored picture at request's path, or none.
  std::optional<HTTPReply> serve(const HTTPRequest& request) const;
  std::vector<Upload> uploads() const;

 private:
  mutable std::mutex mutex_;
  // The path of the next picture kept; runs under the lock.
  std::string nextPath(const std::string& group) const;

  std::vector<Upload> uploads_;
  std::map<std::string, std::string> pictures_;
};

}  // namespace qmop
