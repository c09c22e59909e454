#include "packaging/block_splitter.h"

#include <cstdint>
#include <memory>
#include <new>

#include "packaging/block_coder.h"

namespace kest {
namespace {

// log2(x) in 1/65536 bits, for x >= 1: the exponent, and the logarithm of
// the mantissa's top 8 bits from a table. The table is built by repeated
// squaring in integers: no floating point, so the cuts, and with them the
// output, do not depend on the compiler.
struct Log2Table {
  uint32_t fraction[256];
  Log2Table() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint64_t x = (uint64_t{256} + i) << 23;  // 1 + i/256 in 1/2^31: below 2^32, so x * x fits
      uint32_t log = 0;
      for (uint32_t bit = 1u << 15; bit != 0; bit >>= 1) {
        x = (x * x) >> 31;
        if (x >= (uint64_t{2} << 31)) {
          x >>= 1;
          log |= bit;
        }
      }
      fraction[i] = log;
    }
  }
};

const Log2Table log2_table;

uint64_t Log2Fixed(uint32_t x) {
  const Log2Table& table = log2_table;
  const uint32_t exponent = 31 - static_cast<uint32_t>(__builtin_clz(x));
  const uint32_t top = exponent >= 8 ? x >> (exponent - 8) : x << (8 - exponent);
  return (uint64_t{exponent} << 16) + table.fraction[top & 0xFF];
}

// x * Log2Fixed(x), from tables for the small counts that make up nearly
// all of a block's, the same values the function gives; and the step
// CountBits(x + 1) - CountBits(x) that one more count of a symbol adds.
constexpr uint32_t kTabled = 4096;
struct CountBitsTable {
  uint64_t bits[kTabled + 1];
  uint32_t step[kTabled];  // below 2^21: about 65536 * (log2(x) + 1.5)
  CountBitsTable() {
    bits[0] = 0;
    for (uint32_t i = 1; i <= kTabled; ++i) bits[i] = i * Log2Fixed(i);
    for (uint32_t i = 0; i < kTabled; ++i) step[i] = static_cast<uint32_t>(bits[i + 1] - bits[i]);
  }
};
const CountBitsTable count_bits_table;

uint64_t CountBits(uint32_t x) {
  return x <= kTabled ? count_bits_table.bits[x] : x * Log2Fixed(x);
}

uint64_t CountStep(uint32_t x) {
  return x < kTabled ? count_bits_table.step[x] : CountBits(x + 1) - CountBits(x);
}

// The bits of a run's symbols, each at its ideal code length, in 1/65536
// bits (extra bits and tables left out): it ranks the cut points at the
// cost of a few additions, where building the codes for each would cost
// more than the search saves.
uint64_t IdealBits(const SymbolCounts& counts, uint32_t tokens) {
  uint64_t minus = 0;
  uint32_t matches = 0;
  for (uint32_t s = 0; s < kCharAlphabet; ++s) {
    if (counts.chars[s] > 1) minus += CountBits(counts.chars[s]);
  }
  for (uint32_t c = 0; c < kPositionAlphabet; ++c) {
    matches += counts.positions[c];
    if (counts.positions[c] > 1) minus += CountBits(counts.positions[c]);
  }
  uint64_t plus = CountBits(tokens);
  if (matches > 0) plus += CountBits(matches);
  return plus - minus;
}

void Subtract(const SymbolCounts& whole, const SymbolCounts& part, SymbolCounts* rest) {
  for (uint32_t s = 0; s < kCharAlphabet; ++s) rest->chars[s] = whole.chars[s] - part.chars[s];
  for (uint32_t c = 0; c < kPositionAlphabet; ++c) {
    rest->positions[c] = whole.positions[c] - part.positions[c];
  }
}

// The cut point of [begin, end) among parts - 1 even ones, leaving at
// least min_block tokens on each side, where the two sides' ideal bits are
// fewest; sets *left to the counts before it. Returns 0 when there is none.
// Apart from SplitAndCode so that its counts stay off the recursion's stack.
uint32_t BestCut(const TokenBlock& block, uint32_t begin, uint32_t end, const SymbolCounts& counts,
                 uint32_t min_block, uint32_t parts, SymbolCounts* left) {
  // The counts before each point grow piece by piece: the run is counted
  // once whatever parts is.
  SymbolCounts before = {};
  SymbolCounts piece;
  SymbolCounts after;
  uint32_t mid = 0;
  uint64_t best = ~uint64_t{0};
  uint32_t from = begin;
  for (uint32_t q = 1; q < parts; ++q) {
    const uint32_t cut = begin + static_cast<uint32_t>(uint64_t{end - begin} * q / parts);
    piece.Count(block, from, cut);
    for (uint32_t s = 0; s < kCharAlphabet; ++s) before.chars[s] += piece.chars[s];
    for (uint32_t c = 0; c < kPositionAlphabet; ++c) before.positions[c] += piece.positions[c];
    from = cut;
    if (cut - begin < min_block || end - cut < min_block) continue;
    if (parts > 2) {
      Subtract(counts, before, &after);
      const uint64_t estimate = IdealBits(before, cut - begin) + IdealBits(after, end - cut);
      if (estimate >= best) continue;
      best = estimate;
    }
    mid = cut;
    *left = before;
  }
  return mid;
}

// The cut point of [begin, end) at any token, leaving at least min_block
// tokens on each side, where the two sides' ideal bits are fewest; sets
// *left to the counts before it. Returns 0 when there is none. One pass:
// the tokens move one by one from the right side's counts to the left's,
// and each side's sum of count * log2(count) follows by the change in the
// one symbol (and position class) moved.
// Cut points are tried every kCutStep tokens: every token found 0.01% less.
constexpr uint32_t kCutStep = 4;

uint32_t BestCutAnywhere(const TokenBlock& block, uint32_t begin, uint32_t end,
                         const SymbolCounts& counts, uint32_t min_block, SymbolCounts* left) {
  SymbolCounts& l = *left;
  l = {};
  int64_t left_minus = 0;
  int64_t right_minus = 0;
  uint32_t matches = 0;
  for (uint32_t s = 0; s < kCharAlphabet; ++s) right_minus += CountBits(counts.chars[s]);
  for (uint32_t c = 0; c < kPositionAlphabet; ++c) {
    right_minus += CountBits(counts.positions[c]);
    matches += counts.positions[c];
  }
  uint32_t left_matches = 0;
  uint32_t mid = 0;
  int64_t best = INT64_MAX;
  const uint32_t first = begin + min_block;  // the first cut allowed
  const uint32_t last = end - min_block;      // and the last
  for (uint32_t t = begin; t < last; ++t) {
    const uint32_t symbol = block.symbols[t];
    const uint32_t lc = l.chars[symbol]++;
    const uint32_t rc = counts.chars[symbol] - lc;
    left_minus += static_cast<int64_t>(CountStep(lc));
    right_minus -= static_cast<int64_t>(CountStep(rc - 1));
    if (symbol >= 256) {
      const uint32_t c = PositionClass(block.positions[t]);
      const uint32_t lp = l.positions[c]++;
      const uint32_t rp = counts.positions[c] - lp;
      left_minus += static_cast<int64_t>(CountStep(lp));
      right_minus -= static_cast<int64_t>(CountStep(rp - 1));
      ++left_matches;
    }
    const uint32_t cut = t + 1;
    if (cut < first || (cut - begin) % kCutStep != 0) continue;
    const int64_t estimate =
        static_cast<int64_t>(CountBits(cut - begin) + CountBits(left_matches) +
                             CountBits(end - cut) + CountBits(matches - left_matches)) -
        left_minus - right_minus;
    if (estimate < best) {
      best = estimate;
      mid = cut;
    }
  }
  // l holds [begin, last): take off [mid, last) when that is the shorter way.
  if (mid != 0 && last - mid < mid - begin) {
    for (uint32_t t = mid; t < last; ++t) {
      const uint32_t symbol = block.symbols[t];
      --l.chars[symbol];
      if (symbol >= 256) --l.positions[PositionClass(block.positions[t])];
    }
  } else if (mid != 0) {
    l.Count(block, begin, mid);
  }
  return mid;
}

// The counts of the runs on the recursion's path, so that a run is counted
// once, by its parent's cut search, instead of again at every level: slot
// d holds the counts of the run being split at depth d. Deeper runs (only
// cuts close to one end make the path this long) count their tokens again.
constexpr uint32_t kKeptDepth = 48;

struct Splitter {
  const TokenBlock& block;
  uint32_t min_block;
  uint32_t parts;
  BitWriter& out;
  SymbolCounts* kept;  // kKeptDepth slots, or null when memory was short

  SymbolCounts* Kept(uint32_t depth) const {
    return kept != nullptr && depth < kKeptDepth ? &kept[depth] : nullptr;
  }
};

// Where [begin, end), whose coded cost is bits, codes smaller cut in two:
// sets *mid and the two parts' costs and returns true, or returns false.
// known holds the run's counts, or is null; when a cut is found and
// left_out is not null, it receives the left part's counts.
// Apart from SplitAndCode, and not inlined, so that its counts (2 KB each)
// live only while it runs, not in every frame of the recursion.
__attribute__((noinline)) bool FindCut(const Splitter& s, uint32_t begin, uint32_t end,
                                       uint64_t bits, const SymbolCounts* known,
                                       SymbolCounts* left_out, uint32_t* mid,
                                       uint64_t* left_bits, uint64_t* right_bits) {
  if (end - begin < 2 * s.min_block) return false;
  SymbolCounts counted;
  if (known == nullptr) {
    counted.Count(s.block, begin, end);
    known = &counted;
  }
  SymbolCounts left;
  *mid = s.parts == 0 ? BestCutAnywhere(s.block, begin, end, *known, s.min_block, &left)
                      : BestCut(s.block, begin, end, *known, s.min_block, s.parts, &left);
  if (*mid == 0) return false;
  SymbolCounts right;
  Subtract(*known, left, &right);
  *left_bits = CodedBlockBits(left, *mid - begin);
  *right_bits = CodedBlockBits(right, end - *mid);
  if (*left_bits + *right_bits >= bits) return false;
  if (left_out != nullptr) *left_out = left;
  return true;
}

__attribute__((noinline)) void CodeRun(const Splitter& s, uint32_t begin, uint32_t end,
                                       const SymbolCounts* known) {
  SymbolCounts counted;
  if (known == nullptr) {
    counted.Count(s.block, begin, end);
    known = &counted;
  }
  CodeBlock(s.block, begin, end, *known, s.out);
}

// Cuts [begin, end) in two while that codes smaller; bits is the whole's
// cost, s.Kept(depth) its counts when not null. Every part keeps at least
// min_block tokens, so the recursion is at most kMaxBlockSymbols /
// min_block deep (512 for 128 tokens), in frames of a few words.
void SplitAndCode(const Splitter& s, uint32_t begin, uint32_t end, uint64_t bits, uint32_t depth) {
  SymbolCounts* here = s.Kept(depth);
  SymbolCounts* next = s.Kept(depth + 1);  // not null only when here is not
  uint32_t mid = 0;
  uint64_t left_bits = 0;
  uint64_t right_bits = 0;
  if (!FindCut(s, begin, end, bits, here, next, &mid, &left_bits, &right_bits)) {
    CodeRun(s, begin, end, here);
    return;
  }
  SplitAndCode(s, begin, mid, left_bits, depth + 1);
  // The left part's runs wrote only deeper slots: next still holds its counts.
  if (next != nullptr) Subtract(*here, *next, next);
  SplitAndCode(s, mid, end, right_bits, depth + 1);
}

}  // namespace

void CodeTokens(const TokenBlock& block, uint32_t min_block, uint32_t parts, BitWriter& out) {
  if (block.count == 0) return;
  std::unique_ptr<SymbolCounts[]> kept(new (std::nothrow) SymbolCounts[kKeptDepth]);
  SymbolCounts counts;
  counts.Count(block, 0, block.count);
  const Splitter s = {block, min_block, parts, out, kept.get()};
  if (kept) kept[0] = counts;
  SplitAndCode(s, 0, block.count, CodedBlockBits(counts, block.count), 0);
}

}  // namespace kest
