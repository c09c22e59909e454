// TextSet: a set of texts, compared byte for byte (no case folding, no
// code-page rules), found in constant time on average. The copy pass keeps
// the folders it has prepared in one: a pack of many folders would make a
// list scanned for every entry cost entries times folders comparisons.
//
// The set owns a copy of every text, kept in its arena. Open addressing
// with linear probing in a table of a power-of-two size, at most half full.
// When memory runs out, Insert adds nothing and the set is unchanged.
//
// HashSet64: the same for values that are hashes already, such as the
// copy pass's written files.
#pragma once
#include <cstdint>

#include "base/text_arena.h"

namespace kest {

class TextSet {
 public:
  TextSet() = default;
  ~TextSet();
  TextSet(const TextSet&) = delete;
  TextSet& operator=(const TextSet&) = delete;

  bool Contains(const char* text) const;
  // True when text is in the set afterwards; false when out of memory.
  bool Insert(const char* text);
  // Forgets every text (the table is kept, the texts' room is freed).
  void Clear();
  uint32_t count() const { return count_; }

 private:
  // The slot holding text, or the empty slot where it would go.
  uint32_t Find(const char* text, uint32_t hash) const;
  bool Grow();

  TextArena texts_;
  char** slots_ = nullptr;  // texts in texts_; null for an empty slot
  uint32_t capacity_ = 0;   // 0 or a power of two
  uint32_t count_ = 0;
};

// A set of nonzero 64-bit values; open addressing with linear probing in a
// table of a power-of-two size, at most three quarters full (the values
// are hashes already, spread evenly). When memory runs out, Insert adds
// nothing and the set is unchanged.
class HashSet64 {
 public:
  HashSet64() = default;
  ~HashSet64() { delete[] slots_; }
  HashSet64(const HashSet64&) = delete;
  HashSet64& operator=(const HashSet64&) = delete;

  bool Contains(uint64_t value) const;
  // True when value is in the set afterwards; false when out of memory.
  bool Insert(uint64_t value);

 private:
  uint32_t Find(uint64_t value) const;

  uint64_t* slots_ = nullptr;  // 0: an empty slot
  uint32_t capacity_ = 0;      // 0 or a power of two
  uint32_t count_ = 0;
};

}  // namespace kest
