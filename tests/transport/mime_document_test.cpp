// Multipart bodies: header blocks, boundaries that occur in no part, and the gather stream.
#include <gtest/gtest.h>

#include "platform/foundation/random.h"
#include "src/transport/grv_mime_document.h"

namespace {

// Drains the stream in reads of at most `step` bytes and joins them. It stops at the first read
// that returns 0 (end) or a negative count (error, which the EXPECT also flags). Callers vary
// `step` so that results cannot depend on how reads line up with part or buffer edges.
std::string readAll(ns::InputStream& stream, size_t step) {
  std::string out;
  std::vector<uint8_t> buffer(step);
  for (;;) {
    const int64_t n = stream.read(buffer.data(), step);
    EXPECT_GE(n, 0);
    if (n <= 0) break;
    out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
  }
  return out;
}

// The expected order is A-First, b-second, Content-Type, which is alphabetical only when case is
// ignored; plain byte order would put b-second last. Each header is written as "Name: value" plus
// CRLF, and a blank line ends the block.
TEST(MIMEDocumentTest, PartHeadersAreSortedWithoutRegardToCase) {
  GRVMIMEPart part({{"b-second", "2"}, {"Content-Type", "text/plain"}, {"A-First", "1"}}, ns::dataFromString("body"));
  EXPECT_EQ(ns::stringFromData(part.header()), "A-First: 1\r\nb-second: 2\r\nContent-Type: text/plain\r\n\r\n");
  // The part's length is its header block plus the four bytes of "body".
  EXPECT_EQ(part.length(), part.header().size() + 4);
  const std::string inHeader = "second: 2";
  const std::string inBody = "ody";
  const std::string nowhere = "body!";
  // containsBytes searches the header block as well as the body. "body!" matches nowhere because
  // the body ends before any '!'.
  EXPECT_TRUE(part.containsBytes(reinterpret_cast<const uint8_t*>(inHeader.data()), inHeader.size()));
  EXPECT_TRUE(part.containsBytes(reinterpret_cast<const uint8_t*>(inBody.data()), inBody.size()));
  EXPECT_FALSE(part.containsBytes(reinterpret_cast<const uint8_t*>(nowhere.data()), nowhere.size()));
}

// The boundary must appear in no part. A colliding prefix moves to a suffixed candidate, and with
// seed 1 the candidates run 00000001, then 00000002 when that one is also present.
TEST(MIMEDocumentTest, TheBoundaryAvoidsEveryPart) {
  struct Case {
    const char* name;
    std::string body;
    uint32_t seed;
    std::string boundary;
  };
  std::string allTaken = "END_OF_PART";
  // allTaken holds the bare prefix and all nine suffixed forms, 00000001 to 00000009, separated by
  // spaces. With all of them present, the expected boundary no longer starts with END_OF_PART.
  for (int i = 1; i <= 9; ++i) allTaken += " END_OF_PART_0000000" + std::to_string(i);
  const Case cases[] = {
      {"no collision", "plain", 0, "END_OF_PART"},
      {"collision, seeded", "a END_OF_PART b", 1, "END_OF_PART_00000001"},
      {"two collisions", "END_OF_PART END_OF_PART_00000001", 1, "END_OF_PART_00000002"},
      {"ten collisions", allTaken, 1, "0000000a_quenlow_0000000b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds its own document, so parts and seeds from one case never reach the next.
    auto document = GRVMIMEDocument::MIMEDocument();
    document->addPartWithHeaders({{"Content-Type", "text/plain"}}, ns::dataFromString("first"));
    document->addPartWithHeaders({}, ns::dataFromString(c.body));
    // The seed is set before uniqueBoundary is asked for. In the first case the prefix is free, so
    // the seed does not show in the result.
    document->seedRandomWith(c.seed);
    EXPECT_EQ(document->uniqueBoundary(), c.boundary);
  }
}

// With no seed set on the document, the suffix comes from the random source installed by
// ScopedRandom. Its single value 0xdeadbeef appears as eight lowercase hex digits.
TEST(MIMEDocumentTest, UnseededBoundariesDrawFromTheInstalledRandom) {
  ns::ScopedRandom fixed(std::make_shared<ns::SequenceRandom>(std::vector<uint32_t>{0xdeadbeef}));
  auto document = GRVMIMEDocument::MIMEDocument();
  document->addPartWithHeaders({}, ns::dataFromString("END_OF_PART"));
  EXPECT_EQ(document->uniqueBoundary(), "END_OF_PART_deadbeef");
}

// Each part is framed as CRLF, "--", the boundary and CRLF, then its header block and body. The
// document ends with CRLF, "--", the boundary and "--", then CRLF. The length given up front must
// equal the bytes actually read.
TEST(MIMEDocumentTest, TheStreamFramesEveryPartAndCloses) {
  auto document = GRVMIMEDocument::MIMEDocument();
  document->addPartWithHeaders({{"Content-Type", "text/plain"}}, ns::dataFromString("hello"));
  // The body starts with a zero byte, so it must pass through as raw data and not as a C string.
  document->addPartWithHeaders({{"Content-Disposition", "form-data; name=\"f\""}}, ns::Data{0, 1, 2});
  auto generated = document->generateInputStream();
  ASSERT_TRUE(generated.stream);
  EXPECT_EQ(generated.boundary, "END_OF_PART");
  const std::string expected = std::string("\r\n--END_OF_PART\r\nContent-Type: text/plain\r\n\r\nhello") +
                               "\r\n--END_OF_PART\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n" +
                               std::string("\0\1\2", 3) + "\r\n--END_OF_PART--\r\n";
  EXPECT_EQ(generated.length, expected.size());
  generated.stream->open();
  EXPECT_EQ(readAll(*generated.stream, 1), expected);
}

// The expected length is 19: CRLF (2) + "--" (2) + END_OF_PART (11) + "--" (2) + CRLF (2).
TEST(MIMEDocumentTest, AnEmptyDocumentIsOnlyTheClosingBoundary) {
  auto generated = GRVMIMEDocument::MIMEDocument()->generateInputStream();
  generated.stream->open();
  EXPECT_EQ(readAll(*generated.stream, 64), "\r\n--END_OF_PART--\r\n");
  EXPECT_EQ(generated.length, 19u);
}

// Records the stream pointer along with each event, so the test can check which stream the
// delegate was told about.
struct Events : ns::StreamDelegate {
  std::vector<std::pair<ns::InputStream*, ns::StreamEvent>> seen;
  void streamHandleEvent(ns::InputStream& stream, ns::StreamEvent event) override { seen.push_back({&stream, event}); }
};

// The buffers are joined in order, and the empty one adds nothing. Step 4, for example, reads
// "abcd" across three buffers and then "ef". After the end, a further read returns 0 and the
// status stays AtEnd.
TEST(GatherInputStreamTest, ReadsInAnyStepGiveTheConcatenationThenTheEnd) {
  const std::vector<ns::Data> buffers = {ns::dataFromString("ab"), ns::Data{}, ns::dataFromString("cde"),
                                         ns::dataFromString("f")};
  for (size_t step : {1, 2, 4, 100}) {
    SCOPED_TRACE(step);
    GRVGatherInputStream stream(buffers);
    stream.open();
    EXPECT_EQ(readAll(stream, step), "abcdef");
    uint8_t byte;
    EXPECT_EQ(stream.read(&byte, 1), 0);
    EXPECT_EQ(stream.streamStatus(), ns::StreamStatus::AtEnd);
  }
}

// Opening reports OpenCompleted and reaching the end reports EndEncountered, both naming the
// gather stream itself. close() changes the status but adds no event, so exactly two are seen.
TEST(GatherInputStreamTest, EventsReachTheDelegateNamingTheGatherStream) {
  GRVGatherInputStream stream({ns::dataFromString("xy")});
  Events events;
  stream.setDelegate(&events);
  EXPECT_EQ(stream.delegate(), &events);
  EXPECT_EQ(stream.streamStatus(), ns::StreamStatus::NotOpen);
  stream.open();
  EXPECT_EQ(stream.streamStatus(), ns::StreamStatus::Open);
  EXPECT_EQ(readAll(stream, 8), "xy");
  stream.close();
  EXPECT_EQ(stream.streamStatus(), ns::StreamStatus::Closed);
  ASSERT_EQ(events.seen.size(), 2u);
  EXPECT_EQ(events.seen[0], std::make_pair(static_cast<ns::InputStream*>(&stream), ns::StreamEvent::OpenCompleted));
  EXPECT_EQ(events.seen[1], std::make_pair(static_cast<ns::InputStream*>(&stream), ns::StreamEvent::EndEncountered));

  // Without a delegate the stream is its own and nothing is passed on.
  GRVGatherInputStream quiet({ns::dataFromString("z")});
  // Setting a delegate and then clearing it makes the stream its own delegate again. The later
  // open and reads therefore leave the shared log at its two entries.
  quiet.setDelegate(&events);
  quiet.setDelegate(nullptr);
  EXPECT_EQ(quiet.delegate(), &quiet);
  quiet.open();
  readAll(quiet, 8);
  EXPECT_EQ(events.seen.size(), 2u);
}

}  // namespace
