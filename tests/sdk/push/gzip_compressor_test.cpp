/*
 * Checks the gzip compressor used for uploads. Whole buffers, and pieces fed in turn with a final
 * flag, must each give one gzip member that gunzips to the input. Empty input and use after
 * closeStream() must give nullopt.
 */
#include "src/sdk/push/gzip_compressor.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/random.h"
#include "tests/support/compressed_body.h"

namespace {

using cpush::GzipCompressor;

std::string asText(const ns::Data& data) { return ns::stringFromData(data); }

TEST(GzipCompressor, CompressesInputsOfAnySizeToOneGzipMember) {
  // A fixed seed makes the random bytes the same on every run. The inputs range from one byte up
  // to 300000 bytes, both repetitive and incompressible.
  ns::SeededRandom random(7);
  std::string noise(300000, '\0');
  for (char& c : noise) c = static_cast<char>(random.next32());
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "{\"action\":\"010201\",\"seq\":" + std::to_string(i) + "},";
  for (const std::string& input : {std::string("x"), std::string("ab"), text, noise}) {
    SCOPED_TRACE(input.size());
    auto compressed = GzipCompressor::compressData(ns::dataFromString(input));
    ASSERT_TRUE(compressed.has_value());
    // 18 bytes is the smallest gzip member: a 10-byte header and an 8-byte trailer.
    ASSERT_GE(compressed->size(), 18u);
    // 0x1F 0x8B is the gzip magic, and 0x08 marks the deflate method.
    EXPECT_EQ((*compressed)[0], 0x1F);
    EXPECT_EQ((*compressed)[1], 0x8B);
    EXPECT_EQ((*compressed)[2], 0x08);
    EXPECT_EQ(qmtest::gunzip(asText(*compressed)), input);
  }
}

TEST(GzipCompressor, PiecesFedInTurnMakeOneMember) {
  auto compressor = GzipCompressor::compressor();
  ASSERT_TRUE(compressor->streamReady());
  std::string first(70000, 'a'), second = "and the end";
  // false means more input follows. Only the call with true finishes the member, so head and tail
  // decode only when joined.
  auto head = compressor->compressBytes(first.data(), first.size(), false);
  auto tail = compressor->compressBytes(second.data(), second.size(), true);
  ASSERT_TRUE(head && tail);
  EXPECT_EQ(qmtest::gunzip(asText(*head) + asText(*tail)), first + second);
  // After closeStream() the stream is no longer ready, and later calls return nullopt.
  compressor->closeStream();
  EXPECT_FALSE(compressor->streamReady());
  EXPECT_EQ(compressor->compressBytes("x", 1, true), std::nullopt);
}

TEST(GzipCompressor, EmptyInputGivesNil) {
  // Empty input yields nullopt, not an empty gzip member.
  EXPECT_EQ(GzipCompressor::compressData({}), std::nullopt);
  EXPECT_EQ(GzipCompressor::compressor()->compressBytes(nullptr, 0, true), std::nullopt);
}

}  // namespace
