// GRVMIMEPart and GRVMIMEDocument: a multipart body built from parts, with a boundary that occurs
// in none of them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/data.h"
#include "src/transport/grv_gather_input_stream.h"

// One part: its encoded header block and its body. Immutable once made.
class GRVMIMEPart {
 public:
  using Headers = std::map<std::string, std::string>;

  static std::shared_ptr<GRVMIMEPart> partWithHeaders(const Headers& headers, ns::Data body);
  // The header block is "Name: value\r\n" per header, names sorted without regard to case, then
  // "\r\n", in UTF-8.
  GRVMIMEPart(const Headers& headers, ns::Data body);

  const ns::Data& header() const { return header_; }
  const ns::Data& body() const { return body_; }
  uint64_t length() const { return header_.size() + body_.size(); }
  // Whether the bytes occur in the header block or in the body.
  bool containsBytes(const uint8_t* bytes, size_t length) const;

 private:
  ns::Data header_;
  ns::Data body_;
};

// The parts of a multipart body in order, and how to choose the boundary.
// Random values come from ns::Random unless seedRandomWith() fixed them (each draw then returns
// the seed and counts it up). Not thread-safe: one thread builds a document.
class GRVMIMEDocument {
 public:
  static std::shared_ptr<GRVMIMEDocument> MIMEDocument();

  void addPartWithHeaders(const GRVMIMEPart::Headers& headers, ns::Data body);
  // 0 returns to unseeded draws.
  void seedRandomWith(uint32_t seed) { seed_ = seed; }
  uint32_t random();
  // "END_OF_PART" when no part contains it, else "END_OF_PART_%08x" with a random value, up to ten
  // tries, and last "%08x_quenlow_%08x" untested.
  std::string uniqueBoundary();

  struct Generated {
    std::shared_ptr<GRVGatherInputStream> stream;
    uint64_t length = 0;
    std::string boundary;
  };
  // The body as a stream of: per part "\r\n--<boundary>\r\n", its header block, its body; then
  // "\r\n--<boundary>--\r\n". length is the total byte count.
  Generated generateInputStream();

  const std::vector<std::shared_ptr<GRVMIMEPart>>& parts() const { return parts_; }

 private:
  std::vector<std::shared_ptr<GRVMIMEPart>> parts_;
  uint32_t seed_ = 0;
};
