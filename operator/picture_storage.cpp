/*
 * Parses a multipart form upload into an Upload record, keeps the file's bytes in memory under a
 * generated path and hands them back to a GET of that path. upload and add both name pictures with
 * nextPath under the lock, numbering each from the count already kept. The map key carries a
 * leading slash so serve can look up the request path directly. uploads returns a copy of the
 * accepted uploads in arrival order.
 */
#include "operator/picture_storage.h"

#include <string_view>

namespace qmop {
namespace {

// The value of name="..." (or filename="...") inside a Content-Disposition line.
std::optional<std::string> quotedParameter(std::string_view line, std::string_view key) {
  const std::string needle = std::string(key) + "=\"";
  // A match whose previous character is neither a space nor a semicolon is the tail of a longer
  // key, as "filename=" is for "name=", so the loop searches on past it.
  size_t at = line.find(needle);
  // "name=" also occurs inside "filename=": take the one that stands alone.
  while (at != std::string_view::npos && at > 0 && line[at - 1] != ' ' && line[at - 1] != ';') {
    at = line.find(needle, at + 1);
  }
  if (at == std::string_view::npos) return std::nullopt;
  // Example: in `form-data; name="group_name"` the needle is found at 11, so the value starts at
  // 17 and runs to the next quote, giving group_name.
  const size_t start = at + needle.size();
  const size_t end = line.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(line.substr(start, end - start));
}

}  // namespace

HTTPReply PictureStorage::upload(const HTTPRequest& request) {
  Upload upload{request.headers, request.body, {}, {}, {}, {}};
  const std::string contentType = request.header("Content-Type").value_or("");
  const size_t boundaryAt = contentType.find("boundary=");
  if (boundaryAt == std::string::npos) return HTTPReply::text(400, "no boundary");
  const std::string delimiter = "--" + contentType.substr(boundaryAt + 9);
  const std::string_view body = request.body;

  bool haveFile = false;
  size_t at = body.find(delimiter);
  while (at != std::string_view::npos) {
    size_t partStart = at + delimiter.size();
    // Two dashes straight after a delimiter close the form, and anything after is ignored;
    // anything other than CRLF is refused.
    if (body.substr(partStart, 2) == "--") break;  // the closing delimiter
    if (body.substr(partStart, 2) != "\r\n") return HTTPReply::text(400, "bad delimiter line");
    partStart += 2;
    // The CRLF before each delimiter belongs to the delimiter, not to the part, so the content
    // ends without it.
    const size_t next = body.find("\r\n" + delimiter, partStart);
    if (next == std::string_view::npos) return HTTPReply::text(400, "unterminated part");
    const std::string_view part = body.substr(partStart, next - partStart);
    const size_t headerEnd = part.find("\r\n\r\n");
    if (headerEnd == std::string_view::npos) return HTTPReply::text(400, "part without headers");
    const std::string_view headers = part.substr(0, headerEnd);
    const std::string content(part.substr(headerEnd + 4));
    const auto name = quotedParameter(headers, "name");
    if (!name) return HTTPReply::text(400, "part without a name");
    // A part with a filename is the file, and a later one replaces it; other parts become fields,
    // with a repeated name keeping the last value.
    if (auto fileName = quotedParameter(headers, "filename")) {
      upload.fileName = *fileName;
      upload.picture = content;
      haveFile = true;
    } else {
      upload.fields[*name] = content;
    }
    at = next + 2;
  }
  if (!haveFile) return HTTPReply::text(400, "no file");

  std::lock_guard lock(mutex_);
  const std::string group = upload.fields.count("group_name") ? upload.fields["group_name"] : "pictures";
  // Example: with two pictures kept, group g gets g/M00/3.jpg, stored under /g/M00/3.jpg.
  upload.path = nextPath(group);
  pictures_["/" + upload.path] = upload.picture;
  uploads_.push_back(upload);
  return HTTPReply::text(200, upload.path);
}

std::string PictureStorage::add(std::string picture, const std::string& group) {
  std::lock_guard lock(mutex_);
  const std::string path = nextPath(group);
  pictures_["/" + path] = std::move(picture);
  return path;
}

std::string PictureStorage::nextPath(const std::string& group) const {
  return group + "/M00/" + std::to_string(pictures_.size() + 1) + ".jpg";
}

std::optional<HTTPReply> PictureStorage::serve(const HTTPRequest& request) const {
  if (request.method != "GET") return std::nullopt;
  std::lock_guard lock(mutex_);
  auto it = pictures_.find(request.path);
  if (it == pictures_.end()) return std::nullopt;
  return HTTPReply::text(200, it->second, "image/jpeg");
}

std::vector<PictureStorage::Upload> PictureStorage::uploads() const {
  std::lock_guard lock(mutex_);
  return uploads_;
}

}  // namespace qmop
