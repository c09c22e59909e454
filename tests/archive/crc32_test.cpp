/*
 * Checks the CRC-32 routines against fixed answers and against a slow bit-by-bit reference built
 * here. The reference is compared over every start offset from 0 to 7 and over many lengths,
 * including sizes large enough to reach the routine's wide steps. The streaming object `Crc32`
 * must give the same value wherever the input is split, and `Reset`, `Value` and `Advance` must
 * keep their own rules about the stored state.
 */
#include "archive/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kest {
namespace {

// Bit-at-a-time CRC-32, the definition itself.
uint32_t BitwiseCrc(const uint8_t* data, size_t size) {
  // The register starts with all bits set, so leading zero bytes still change the result.
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // `0u - (crc & 1)` is all ones when the low bit is set and zero otherwise, so the reflected
    // polynomial is XORed in only after a 1 is shifted out.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  // The final complement undoes the start value, so empty input gives 0, as the first known answer
  // expects.
  return ~crc;
}

// A fixed linear congruential sequence, taking the bits from 16 up, gives the same bytes on every
// run, so failures can be repeated.
std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = 12345;
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  return bytes;
}

TEST(Crc32, KnownAnswers) {
  struct Case {
    const char* text;
    uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000},
      {"a", 0xE8B7BE43},
      {"abc", 0x352441C2},
      {"123456789", 0xCBF43926},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Crc32Of(c.text, strlen(c.text)), c.crc);
  }
  const uint8_t zeros[32] = {};
  EXPECT_EQ(Crc32Of(zeros, sizeof(zeros)), 0x190A55ADu);
  // The decoder's worked outputs.
  EXPECT_EQ(Crc32Of("AAA", 3), 0x66A031A7u);
  EXPECT_EQ(Crc32Of("ABABAB", 6), 0x76F34B4Du);
}

TEST(Crc32, AgreesWithTheBitwiseDefinitionOnEveryLengthAndAlignment) {
  const std::vector<uint8_t> data = Pattern(300);
  for (size_t offset = 0; offset < 8; ++offset) {
    // Stepping the size by 7 from each of the 8 offsets covers every length remainder and
    // alignment without testing all 300 lengths.
    for (size_t size = 0; offset + size <= data.size(); size += 7) {
      ASSERT_EQ(Crc32Of(data.data() + offset, size), BitwiseCrc(data.data() + offset, size))
          << offset << "+" << size;
    }
  }
  // Sizes the processor's wide steps take in lanes of 64 bytes, with each
  // remainder of 16 and of 64 (a decoder window is 26624 bytes).
  const std::vector<uint8_t> large = Pattern(26624 + 130);
  for (size_t size : {64, 127, 128, 191, 1000, 26624, 26624 + 79, 26624 + 130}) {
    ASSERT_EQ(Crc32Of(large.data(), size), BitwiseCrc(large.data(), size)) << size;
  }
}

TEST(Crc32, StreamingGivesTheSameValueWhereverTheInputIsSplit) {
  const std::vector<uint8_t> data = Pattern(1000);
  const uint32_t whole = BitwiseCrc(data.data(), data.size());
  Crc32 crc;
  // Cuts at 0 and at the full size make one of the two updates empty, which must leave the value
  // unchanged.
  for (size_t cut = 0; cut <= data.size(); ++cut) {
    crc.Reset();
    crc.Update(data.data(), cut);
    crc.Update(data.data() + cut, data.size() - cut);
    ASSERT_EQ(crc.Value(), whole) << "cut at " << cut;
  }
  // Many small pieces of varying size.
  crc.Reset();
  // The piece size goes 1, 2, … 13 and then back to 1, and `std::min` trims the last piece to what
  // is left.
  for (size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece % 13 + 1)
    crc.Update(data.data() + at, std::min(piece, data.size() - at));
  EXPECT_EQ(crc.Value(), whole);
}

TEST(Crc32, ResetReturnsToTheStartValueAndAdvanceLeavesTheObjectAlone) {
  Crc32 crc;
  // A new object reports 0, the CRC of empty input.
  EXPECT_EQ(crc.Value(), 0u);
  crc.Update("123456789", 9);
  crc.Reset();
  crc.Update("abc", 3);
  EXPECT_EQ(crc.Value(), 0x352441C2u);
  // The raw register step as the decoder uses it: start value in,
  // complement out.
  EXPECT_EQ(~crc.Advance(Crc32::kStart, "123456789", 9), 0xCBF43926u);
  // `Advance` only returns the next register value, so the stored value from "abc" is unchanged.
  EXPECT_EQ(crc.Value(), 0x352441C2u);
}

}  // namespace
}  // namespace kest
