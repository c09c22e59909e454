/*
 * Hands out pointer-aligned pieces from heap chunks, each chunk headed by a link to the one taken
 * before it, and copies NUL-terminated texts into them; Clear walks that chain from the newest
 * chunk and frees every block.
 */
#include "base/text_arena.h"

#include <cstring>
#include <new>

namespace kest {
namespace {

// align must be a power of two: size 13, align 8 gives (13 + 7) & ~7 = 16.
constexpr size_t RoundUp(size_t size, size_t align) { return (size + align - 1) & ~(align - 1); }

}  // namespace

void* TextArena::Take(size_t size) {
  const size_t rounded = RoundUp(size, kAlign);
  if (rounded < size) return nullptr;  // wrapped
  if (rounded > left_) {
    // The chunk's header is rounded too, so that the first piece is
    // aligned; what was left of the last chunk is given up.
    constexpr size_t kHeader = RoundUp(sizeof(Chunk), kAlign);
    size_t bytes = next_chunk_bytes_;
    // A request bigger than the planned chunk gets a chunk of exactly header plus request.
    if (bytes - kHeader < rounded) {
      if (rounded > static_cast<size_t>(-1) - kHeader) return nullptr;
      bytes = kHeader + rounded;
    }
    char* block = new (std::nothrow) char[bytes];
    if (block == nullptr) return nullptr;
    last_ = new (block) Chunk{last_};
    free_ = block + kHeader;
    left_ = bytes - kHeader;
    // Sizes run 1024, 2048, … 65536, then stay there.
    if (next_chunk_bytes_ < kLargestChunkBytes) next_chunk_bytes_ *= 2;
  }
  void* piece = free_;
  free_ += rounded;
  left_ -= rounded;
  return piece;
}

char* TextArena::Copy(const char* text) {
  const size_t size = strlen(text) + 1;
  char* copy = static_cast<char*>(Take(size));
  if (copy != nullptr) memcpy(copy, text, size);
  return copy;
}

void TextArena::Clear() {
  while (last_ != nullptr) {
    Chunk* previous = last_->previous;
    // Each Chunk sits at the start of a block made as char[], so it is freed as one.
    delete[] reinterpret_cast<char*>(last_);
    last_ = previous;
  }
  free_ = nullptr;
  left_ = 0;
  next_chunk_bytes_ = kFirstChunkBytes;
}

}  // namespace kest
