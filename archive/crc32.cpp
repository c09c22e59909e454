#include "archive/crc32.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#define KEST_CRC_FOLDING 1
#endif

namespace kest {
namespace {

#ifdef KEST_CRC_FOLDING
// Carry-less multiplication folds the data 64 bytes a step, for
// processors that have it (checked when a Crc32 is made; the tables do
// the work everywhere else, the installer's build included).
//
// The register goes into the first 4 bytes; then the first 16 bytes
// folded over 128 bits onto the next 16 (x.lo * (x^160 mod P) + x.hi *
// (x^96 mod P), in the reflected bit order the tables use) leave the CRC
// unchanged, and so do four lanes folded over 512 bits (x^544, x^480).
// What is left, 16 bytes, goes through the tables from a zero register.
// size: a multiple of 16, at least 64.
#define KEST_FOLDING_TARGET __attribute__((target("pclmul,sse2")))
KEST_FOLDING_TARGET inline __m128i FoldLane(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}
KEST_FOLDING_TARGET inline __m128i Load16(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

KEST_FOLDING_TARGET void Fold(uint32_t reg, const uint8_t* p, size_t size, uint8_t rest[16]) {
  const __m128i k512 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i k128 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const auto fold = FoldLane;
  const auto load = Load16;
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
  p += 64;
  size -= 64;
  for (; size >= 64; p += 64, size -= 64) {
    x0 = fold(x0, k512, load(p));
    x1 = fold(x1, k512, load(p + 16));
    x2 = fold(x2, k512, load(p + 32));
    x3 = fold(x3, k512, load(p + 48));
  }
  __m128i x = fold(fold(fold(x0, k128, x1), k128, x2), k128, x3);
  for (; size >= 16; p += 16, size -= 16) x = fold(x, k128, load(p));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), x);
}

bool ProcessorFolds() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") != 0;
}
#else
bool ProcessorFolds() { return false; }
// Never called: ProcessorFolds() said no.
void Fold(uint32_t, const uint8_t*, size_t, uint8_t*) {}
#endif

}  // namespace

Crc32::Crc32() {
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
    table_[0][n] = c;
  }
  // table_[k][n]: the register change of byte n followed by k zero bytes.
  for (uint32_t n = 0; n < 256; ++n) {
    for (int k = 1; k < 16; ++k) {
      uint32_t prev = table_[k - 1][n];
      table_[k][n] = table_[0][prev & 0xFF] ^ (prev >> 8);
    }
  }
  folding_ = ProcessorFolds();
}

uint32_t Crc32::Advance(uint32_t reg, const void* data, size_t size) const {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (folding_ && size >= 64) {
    uint8_t rest[16] = {};
    const size_t folded = size & ~static_cast<size_t>(15);
    Fold(reg, p, folded, rest);
    reg = Advance(0, rest, sizeof rest);  // below 64 bytes: the tables
    p += folded;
    size -= folded;
  }
  while (size >= 16) {
    const uint32_t low = reg ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
    reg = table_[15][low & 0xFF] ^ table_[14][(low >> 8) & 0xFF] ^
          table_[13][(low >> 16) & 0xFF] ^ table_[12][low >> 24] ^ table_[11][p[4]] ^
          table_[10][p[5]] ^ table_[9][p[6]] ^ table_[8][p[7]] ^ table_[7][p[8]] ^
          table_[6][p[9]] ^ table_[5][p[10]] ^ table_[4][p[11]] ^ table_[3][p[12]] ^
          table_[2][p[13]] ^ table_[1][p[14]] ^ table_[0][p[15]];
    p += 16;
    size -= 16;
  }
  while (size-- > 0) reg = table_[0][(reg ^ *p++) & 0xFF] ^ (reg >> 8);
  return reg;
}

uint32_t Crc32Of(const void* data, size_t size) {
  Crc32 crc;
  crc.Update(data, size);
  return crc.Value();
}

}  // namespace kest
