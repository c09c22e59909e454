// The optimal modes of LzParser: a shortest path, in bits, through each
// segment of the input.
//
// A segment of up to kSegmentBytes positions is searched first: every
// position gets its candidate matches (one for each longer length the
// search meets). Then a pass over the segment finds, for every position k, the
// cheapest way to code bytes [0, k) of the segment as literals and matches,
// where a literal costs its character code's length and a match of length l
// and distance d costs the code lengths of symbol l + 253 and of d - 1's
// position class, plus the class's extra bits. The code lengths are
// estimates from symbol counts: of the greedy path (the longest candidate
// wherever there is one) for an input's first segment, of the previous
// segment's path for every later one; then each further pass is priced
// by the path of the pass before.
// Matches end inside their segment, so each segment's path is independent.
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "packaging/huffman_code.h"
#include "packaging/lz_parser.h"

namespace kest {
namespace {

constexpr uint32_t kSegmentBytes = 16384;
// Above every price a path through a segment can reach (at most 16 bits
// a byte for 16384 bytes, plus a match's 24) and below 2^31, so that
// prices compare as signed numbers too.
constexpr uint32_t kUnreached = 0x7FFFFFFF;

// Bit prices of the character/length symbols and of the position classes
// (a class's extra bits included).
struct Prices {
  uint8_t chars[kCharAlphabet];
  uint8_t positions[kPositionAlphabet];

  // Code lengths for counts in which every symbol is made present: a symbol
  // the path has not used yet stays possible, at about the price of a rare
  // one, instead of free or impossible.
  void FromCounts(const SymbolCounts& counts) {
    uint32_t freq[kCharAlphabet];
    for (uint32_t s = 0; s < kCharAlphabet; ++s) freq[s] = 2 * counts.chars[s] + 1;
    BuildCodeLengths(freq, kCharAlphabet, kMaxCodeBits, chars);
    for (uint32_t c = 0; c < kPositionAlphabet; ++c) freq[c] = 2 * counts.positions[c] + 1;
    BuildCodeLengths(freq, kPositionAlphabet, kMaxCodeBits, positions);
    for (uint32_t c = 2; c < kPositionAlphabet; ++c) {
      positions[c] = static_cast<uint8_t>(positions[c] + c - 1);
    }
  }
};

}  // namespace

struct LzParser::Segment {
  // Position k's candidates are matches[first[k] .. first[k + 1]).
  MatchCandidate matches[kSegmentBytes * kMaxCandidates];
  uint32_t first[kSegmentBytes + 1];
  // Per position k: the cheapest known price of bytes [0, k), and the last
  // step of that path: its length (1 for a literal) | its distance << 16.
  // Both are read and written four at a time, so a step of up to three
  // bytes beyond the segment's end stays inside.
  uint32_t price[kSegmentBytes + 1 + 3];
  uint32_t step[kSegmentBytes + 1 + 3];
  // The price of each match length's symbol, for the pass under way.
  uint32_t length_price[kMaxMatch + 1 + 3];
  // The chosen path, forward: the step taken at position k.
  uint16_t chosen[kSegmentBytes];
  Prices prices;
  SymbolCounts counts;
};

LzParser::~LzParser() {
  delete[] head_;
  delete[] prev_;
  delete block_;
  delete[] tree_;
  delete[] near_;
  delete segment_;
}

bool LzParser::InitSegment(ParseMode mode) {
  // Zeroed once: the four-wide steps read a few entries past what a
  // segment sets, and never change them.
  if (segment_ == nullptr) segment_ = new (std::nothrow) Segment();
  if (mode == ParseMode::kOptimalTree && tree_ == nullptr) {
    tree_ = new (std::nothrow) uint32_t[2 * kChainSize];
    if (tree_ == nullptr) return false;
  }
  return segment_ != nullptr;
}

namespace {

// Lowers price[l] to base + length_price[l] for each l in [from, to] where
// that is cheaper, and then sets step[l] to l | tag.
inline void Relax(uint32_t* price, uint32_t* step, const uint32_t* length_price, uint32_t base,
                  uint32_t tag, uint32_t from, uint32_t to) {
  uint32_t l = from;
#if defined(__SSE2__)
  // Four lengths at a time. The lanes past to are kept out by the mask;
  // prices stay below 2^31, so the signed comparison is the unsigned one.
  const __m128i lanes = _mm_set_epi32(3, 2, 1, 0);
  const __m128i vbase = _mm_set1_epi32(static_cast<int>(base));
  const __m128i vtag = _mm_set1_epi32(static_cast<int>(tag));
  const __m128i vend = _mm_set1_epi32(static_cast<int>(to + 1));
  for (; l <= to; l += 4) {
    const __m128i lengths = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(l)), lanes);
    const __m128i cost = _mm_add_epi32(
        vbase, _mm_loadu_si128(reinterpret_cast<const __m128i*>(length_price + l)));
    const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(price + l));
    const __m128i take = _mm_and_si128(_mm_cmplt_epi32(cost, now), _mm_cmplt_epi32(lengths, vend));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(price + l),
                     _mm_or_si128(_mm_and_si128(take, cost), _mm_andnot_si128(take, now)));
    const __m128i was = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + l));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(step + l),
                     _mm_or_si128(_mm_and_si128(take, _mm_or_si128(lengths, vtag)),
                                  _mm_andnot_si128(take, was)));
  }
#else
  for (; l <= to; ++l) {
    const uint32_t cost = base + length_price[l];
    if (cost < price[l]) {
      price[l] = cost;
      step[l] = l | tag;
    }
  }
#endif
}

}  // namespace

bool LzParser::ParseOptimal() {
  Segment& s = *segment_;
  const bool tree = level_.mode == ParseMode::kOptimalTree;
  bool priced = false;  // s.prices hold the previous segment's path
  for (uint32_t start = 0; start < size_;) {
    const uint32_t n = size_ - start < kSegmentBytes ? size_ - start : kSegmentBytes;
    const uint8_t* bytes = data_ + start;

    // Candidates. A match of skip_length or more is taken as found: the
    // positions it covers are entered but not searched, except the one
    // after its start, where a longer match may begin, and where it ends.
    uint32_t used = 0;
    uint32_t covered_from = 0;  // [covered_from, covered_to): entered only
    uint32_t covered_to = 0;
    for (uint32_t k = 0; k < n; ++k) {
      s.first[k] = used;
      const uint32_t pos = start + k;
      if (size_ - pos < kMinMatch) continue;
      if (k >= covered_from && k < covered_to) {
        if (tree) {
          CollectTreeMatches(pos, 0, level_.max_chain, nullptr);
        } else {
          uint32_t nearest;
          InsertFour(pos, &nearest);
        }
        continue;
      }
      const uint32_t limit = n - k < kMaxMatch ? n - k : kMaxMatch;
      const uint32_t found = tree ? CollectTreeMatches(pos, limit, level_.max_chain, s.matches + used)
                                  : CollectChainMatches(pos, limit, s.matches + used);
      used += found;
      if (found != 0 && s.matches[used - 1].length >= level_.skip_length) {
        if (k < covered_to) {
          // The position after a long match's start found one too: the
          // rest of the first stays covered, and where it ends is searched,
          // so that a path through the first can go on with a match.
          covered_from = k + 1;
        } else {
          covered_from = k + 2;
          covered_to = k + s.matches[used - 1].length;
        }
      }
    }
    s.first[n] = used;

    if (!priced) {
      // A first guess: the counts of the greedy path, the longest
      // candidate wherever there is one.
      std::memset(&s.counts, 0, sizeof(s.counts));
      for (uint32_t k = 0; k < n;) {
        if (s.first[k] == s.first[k + 1]) {
          ++s.counts.chars[bytes[k++]];
          continue;
        }
        const MatchCandidate c = s.matches[s.first[k + 1] - 1];
        ++s.counts.chars[c.length + 253];
        ++s.counts.positions[PositionClass(c.distance - 1u)];
        k += c.length;
      }
      s.prices.FromCounts(s.counts);
    }
    for (uint32_t pass = 0; pass < level_.passes; ++pass) {
      // Shortest path: every step from k lands beyond k, so price[k] is
      // final when k is reached.
      s.price[0] = 0;
      for (uint32_t k = 1; k <= n; ++k) s.price[k] = kUnreached;
      for (uint32_t l = kMinMatch; l <= kMaxMatch; ++l) s.length_price[l] = s.prices.chars[l + 253];
      for (uint32_t k = 0; k < n; ++k) {
        const uint32_t here = s.price[k];
        const uint32_t cost = here + s.prices.chars[bytes[k]];
        if (cost < s.price[k + 1]) {
          s.price[k + 1] = cost;
          s.step[k + 1] = 1;
        }
        // Each candidate is the nearest match for the lengths above the
        // one before it.
        uint32_t length = kMinMatch;
        for (uint32_t m = s.first[k]; m < s.first[k + 1]; ++m) {
          const MatchCandidate c = s.matches[m];
          Relax(s.price + k, s.step + k, s.length_price,
                here + s.prices.positions[PositionClass(c.distance - 1u)],
                uint32_t{c.distance} << 16, length, c.length);
          length = c.length + 1u;
        }
      }
      // Back from the end, then the path's symbol counts price the next
      // pass or segment.
      std::memset(s.counts.chars, 0, sizeof(s.counts.chars));
      std::memset(s.counts.positions, 0, sizeof(s.counts.positions));
      for (uint32_t k = n; k > 0;) {
        uint32_t length = s.step[k] & 0xFFFF;
        k -= length;
        s.chosen[k] = static_cast<uint16_t>(length);
        if (length == 1) {
          ++s.counts.chars[bytes[k]];
        } else {
          ++s.counts.chars[length + 253];
          ++s.counts.positions[PositionClass((s.step[k + length] >> 16) - 1u)];
        }
      }
      s.prices.FromCounts(s.counts);
    }
    priced = true;

    for (uint32_t k = 0; k < n;) {
      uint32_t length = s.chosen[k];
      if (length == 1) {
        if (!AddLiteral(start + k)) return false;
      } else if (!AddMatch(length, s.step[k + length] >> 16)) {
        return false;
      }
      k += length;
    }
    start += n;
  }
  return true;
}

}  // namespace kest
