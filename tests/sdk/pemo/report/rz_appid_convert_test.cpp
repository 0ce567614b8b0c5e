// The two forms of a Pemo app id, through the table and by value.
#include <gtest/gtest.h>

#include "src/sdk/pemo/report/rz_appid_convert.h"

namespace {

// Each case calls InitWithAppId and then both getters. A refused input must clear both forms, not
// leave the previous result in place.
TEST(RZAppidConvert, ConversionsOfBothForms) {
  struct Case {
    std::optional<std::string> appId;
    std::optional<std::string> connection;  // nullopt: refused
    std::optional<std::string> mPemo;
  };
  // Listed ids go through the table in either form, with the hex case ignored on input and written
  // in upper case. Others convert by value, as eight hex digits: 100 becomes Pemo00000064 and
  // Pemo0000abcd becomes 43981. Refused inputs include a lowercase or uppercase prefix, more than
  // 32 bits, wrong length, non-hex, signs, spaces and an embedded null.
  const Case cases[] = {
      // The table, both ways.
      {"100393032", "100393032", "Pemo25397024"},
      {"Pemo25397024", "100393032", "Pemo25397024"},
      {"100383649", "100383649", "Pemo6BF159C6"},
      {"Pemo6bf159c6", "100383649", "Pemo6BF159C6"},
      {"Pemo4142A106", "100393105", "Pemo4142A106"},
      // By value.
      {"Pemo0000abcd", "43981", "Pemo0000ABCD"},
      {"PemoFFFFFFFF", "4294967295", "PemoFFFFFFFF"},
      {"100", "100", "Pemo00000064"},
      {"4294967295", "4294967295", "PemoFFFFFFFF"},
      {"0000000100", "100", "Pemo00000064"},
      {"", "0", "Pemo00000000"},
      {"Pemo00000000", "0", "Pemo00000000"},
      // Refused.
      {"pemo25397024", std::nullopt, std::nullopt},
      {"PEMO25397024", std::nullopt, std::nullopt},
      {"12345678901", std::nullopt, std::nullopt},
      {"4294967296", std::nullopt, std::nullopt},
      {"9999999999", std::nullopt, std::nullopt},
      {"Pemo2539702", std::nullopt, std::nullopt},
      {"Pemo253970245", std::nullopt, std::nullopt},
      {"Pemo2539702G", std::nullopt, std::nullopt},
      {"-1", std::nullopt, std::nullopt},
      {" 100", std::nullopt, std::nullopt},
      {std::string("100\0" "1", 5), std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  // One converter is reused for every case, so a stale result would show if a refusal left it
  // behind.
  RZAppidConvert converter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appId.value_or("nil"));
    // A conversion before each case shows that a refusal clears it.
    ASSERT_TRUE(RZAppidConvert().InitWithAppId(std::string("100393033")));
    EXPECT_EQ(converter.InitWithAppId(c.appId), c.connection.has_value());
    EXPECT_EQ(converter.GetConnectionAppId(), c.connection);
    EXPECT_EQ(converter.GetMPemoAppId(), c.mPemo);
  }
}

// All instances read and write one shared CRZAppidConvert, so a conversion made through a is
// visible through b.
TEST(RZAppidConvert, EveryInstanceSharesTheOneConverter) {
  RZAppidConvert a;
  RZAppidConvert b;
  ASSERT_TRUE(a.InitWithAppId(std::string("Pemo8E307830")));
  EXPECT_EQ(b.GetConnectionAppId(), "100393034");
  EXPECT_EQ(CRZAppidConvert::shared().mPemoAppId(), "Pemo8E307830");
}

TEST(CRZAppidConvert, FormsAndTable) {
  // The connection form is checked by shape only: up to ten digits, the empty string included.
  // That is why 9999999999 passes here yet is refused by InitWithAppId as too large for 32 bits.
  EXPECT_TRUE(CRZAppidConvert::IsConnectionAppId(""));
  EXPECT_TRUE(CRZAppidConvert::IsConnectionAppId("9999999999"));
  EXPECT_FALSE(CRZAppidConvert::IsConnectionAppId("10000000000"));
  EXPECT_FALSE(CRZAppidConvert::IsConnectionAppId("1a"));
  // The Pemo form needs the exact prefix followed by eight characters, in any letter case.
  EXPECT_TRUE(CRZAppidConvert::IsMPemoAppId("PemoabcDEF01"));
  EXPECT_FALSE(CRZAppidConvert::IsMPemoAppId("Pemo"));
  EXPECT_FALSE(CRZAppidConvert::IsMPemoAppId("Xemo12345678"));

  const CRZAppidConvert::AppIdPair* table = CRZAppidConvert::GetAppIdTable();
  EXPECT_EQ(table[0].mPemo, 0x25397024u);
  EXPECT_EQ(table[0].connection, 100393032u);
  size_t rows = 0;
  while (table[rows].mPemo != 0 || table[rows].connection != 0) ++rows;
  EXPECT_EQ(rows, 5u);
  EXPECT_EQ(table[rows - 1].connection, 100393105u);
}

}  // namespace
