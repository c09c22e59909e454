// TextArena: room for texts (and the small nodes that link them) that are
// freed all together. The lists and sets that only grow until they are
// cleared keep their texts here instead of in a heap block each: the heap
// gives every block a header and rounds its size up, which for a short
// path is a third of its bytes again, and an install of twenty thousand
// files keeps every path it wrote in two of them.
//
// The arena takes blocks from the heap (chunks) and hands out their bytes
// in order. The first chunk is kFirstChunkBytes; each later one is twice
// the last, up to kLargestChunkBytes, or what one request needs when that is
// more. Room taken stays where it is until Clear() or the arena's end; it
// is never given back one piece at a time.
#pragma once
#include <cstddef>

namespace kest {

class TextArena {
 public:
  static constexpr size_t kFirstChunkBytes = 1024;
  static constexpr size_t kLargestChunkBytes = 64 * 1024;

  TextArena() = default;
  ~TextArena() { Clear(); }
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  // size bytes, aligned for a pointer. nullptr when a new chunk was needed
  // and could not be had; the arena is then as it was.
  void* Take(size_t size);
  // A copy of text with its terminating NUL; nullptr as Take().
  char* Copy(const char* text);
  // Frees every chunk: everything taken is gone.
  void Clear();

 private:
  struct Chunk {
    Chunk* previous;  // the chunk taken before this one, or nullptr
  };
  static constexpr size_t kAlign = alignof(void*);

  Chunk* last_ = nullptr;
  char* free_ = nullptr;  // the last chunk's first unused byte, aligned
  size_t left_ = 0;       // bytes from free_ to the last chunk's end
  size_t next_chunk_bytes_ = kFirstChunkBytes;
};

}  // namespace kest
