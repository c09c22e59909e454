#include "packaging/entry_encoder.h"

#include <new>

#include "packaging/block_splitter.h"
#include "packaging/pack_probe.h"

namespace kest {
namespace {

struct MethodLevel {
  ParseLevel parse;
  uint32_t min_block;    // shortest block the coder cuts off
  uint32_t split_parts;  // even cut points tried per block, plus one (2: halves; 0: any)
};

// Indexed by method - 1. Measured on a mixed corpus of text, binaries,
// random data and runs (bench/encoder_bench).
//
// Method 1 takes the optimal parse over four-byte hash chains, 24 links
// deep, one shortest-path pass per segment, and lets the coder cut blocks
// as short as 128 tokens at any point (about 0.9% smaller than halving
// only). Against the lazy parse it replaced (chains of 96 three-byte
// hashes, priced match choice): 0.8% smaller, for about 1.45 times the
// processor time. The choices, each against this setting:
//   - chains of 16 links: 0.13% larger, and larger than method 2 on text
//     of a few hundred words in random order, whose longest matches lie
//     deep in the chains; 20 links: 0.05% larger; 32 links: 0.07% smaller
//     for 6% more time. Three-byte hash chains needed about twice the
//     links for the same size;
//   - a match of 20 bytes or more is taken as found: the positions it
//     covers, but the next, are not searched. At 16 bytes, 0.12% larger;
//     at 24, 0.07% smaller for 6% more time. Not searching the next
//     position either made the corpus 0.3% larger, and byte runs 18%;
//   - a search ends at a 256-byte match: ending it at 32 bytes lost 0.15%,
//     and 29% on a few long phrases repeated;
//   - a second shortest-path pass per segment, priced by the first: 0.29%
//     smaller for 18% more time.
// Method 2 takes about half of method 1's time for 2.2% more output,
// method 3 about a third of it for 5.5% more. Method 2's priced match choice
// (byte_bits: a byte is worth 6 bits) gains 0.14% for no measurable time;
// 4 or 8 bits did worse on method 1's former lazy parse. For the lazy
// parse, a 4-byte match further back than 4096 to 16384 bytes is not
// worse than literals often enough to refuse it. Tried on it and left out,
// each under 0.06% for its time: a second lazy look two bytes on, turning
// short matches into literals when the code lengths so far price them
// higher, and ending a match a byte early for a longer one there.
constexpr MethodLevel kLevels[3] = {
    // chain good nice lazy  far3 byte  mode                    tokens         skip pass  min  parts
    {{24, 0, 256, 0, 0, 0, ParseMode::kOptimalChains, kMaxBlockSymbols, 20, 1}, 128, 0},
    {{64, 16, 128, 128, 4096, 96, ParseMode::kLazy, kMaxBlockSymbols, 0, 0}, 1024, 2},
    {{16, 8, 32, 0, 4096, 0, ParseMode::kGreedy, kMaxBlockSymbols, 0, 0}, 2048, 2},
};

// Method 1 when the smallest output is asked for: the optimal parse over a
// tree search, two passes per segment, blocks cut at any point. On that
// corpus 0.86% smaller than kLevels[0], in about twice its processor
// time; a nice length of 128 gains another 0.1% for 10% more time, one of
// 32 loses 0.3%. Its costs are spread over every position (tree walk,
// shortest path): a tree only 4 deep still takes most of that time.
constexpr MethodLevel kSmallest = {
    {16, 0, 64, 0, 0, 0, ParseMode::kOptimalTree, kMaxBlockSymbols, 64, 2}, 128, 0};

}  // namespace

EntryEncoder::~EntryEncoder() {
  delete out_;
  delete[] probe_table_;
}

EncodeResult EntryEncoder::Encode(const uint8_t* data, uint32_t size, uint32_t method,
                                  uint32_t limit) {
  if (method < kMethodBest || method > kMethodFastest) return EncodeResult::kBadMethod;
  delete out_;
  out_ = new (std::nothrow) BitWriter;
  const MethodLevel& level = method == kMethodBest && smallest_ ? kSmallest : kLevels[method - 1];
  if (out_ == nullptr || !parser_.Init(level.parse.mode)) return EncodeResult::kNoMemory;
  // Only a caller that stores what does not shrink asks with limit <= size.
  if (limit <= size && size >= kProbeChunk) {
    if (probe_table_ == nullptr) {
      probe_table_ = new (std::nothrow) uint32_t[uint32_t{1} << kProbeTableBits];
      if (probe_table_ == nullptr) return EncodeResult::kNoMemory;
    }
    if (LooksIncompressible(data, size, probe_table_)) return EncodeResult::kNotSmaller;
  }
  limit_ = limit;
  min_block_ = level.min_block;
  split_parts_ = level.split_parts;
  bool finished = parser_.Parse(data, size, level.parse, *this);
  out_->Flush();
  if (!out_->ok()) return EncodeResult::kNoMemory;
  if (!finished || out_->size() >= limit) return EncodeResult::kNotSmaller;
  return EncodeResult::kPacked;
}

bool EntryEncoder::TakeBlock(const TokenBlock& block) {
  CodeTokens(block, min_block_, split_parts_, *out_);
  return out_->ok() && out_->size() < limit_;
}

}  // namespace kest
