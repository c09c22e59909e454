/*
 * Holds two sets that use open addressing with linear probing. One holds texts: the arena owns
 * copies of the texts and the table holds pointers to them. The other holds 64-bit values, where 0
 * marks a free slot. Insert checks Contains first and grows the table if the load limit would be
 * passed before it stores anything, so a failed allocation leaves the set as it was. Both tables
 * start at 64 slots and double each time they grow.
 */
#include "install/text_set.h"

#include <cstring>
#include <new>

namespace kest {
namespace {

constexpr uint32_t kFirstCapacity = 64;

// FNV-1a over the text's bytes.
uint32_t HashText(const char* text) {
  uint32_t hash = 2166136261u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    hash = (hash ^ *p) * 16777619u;
  }
  return hash;
}

}  // namespace

TextSet::~TextSet() { delete[] slots_; }

void TextSet::Clear() {
  // Only the slots are emptied and the table keeps its size, so after Clear the set grows again
  // only once it is half full of new texts.
  for (uint32_t k = 0; k < capacity_; ++k) slots_[k] = nullptr;
  texts_.Clear();
  count_ = 0;
}

uint32_t TextSet::Find(const char* text, uint32_t hash) const {
  // Never full (at most half), so the probe ends at the text or a gap.
  uint32_t k = hash & (capacity_ - 1);
  while (slots_[k] != nullptr && strcmp(slots_[k], text) != 0) k = (k + 1) & (capacity_ - 1);
  return k;
}

bool TextSet::Contains(const char* text) const {
  // An empty set has no table to mask into, so capacity 0 must return false before Find runs.
  return capacity_ != 0 && slots_[Find(text, HashText(text))] != nullptr;
}

bool TextSet::Grow() {
  const uint32_t capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
  if (capacity < capacity_) return false;  // past 2^31 slots
  char** slots = new (std::nothrow) char*[capacity];
  if (slots == nullptr) return false;
  for (uint32_t k = 0; k < capacity; ++k) slots[k] = nullptr;
  char** old = slots_;
  const uint32_t old_capacity = capacity_;
  slots_ = slots;
  capacity_ = capacity;
  for (uint32_t k = 0; k < old_capacity; ++k) {
    // Each old pointer is placed again by its full hash under the new mask, and the texts
    // themselves stay where they are in the arena. A hash whose low seven bits are 104 sat in slot
    // 40 of 64 and lands in slot 104 of 128.
    if (old[k] != nullptr) slots_[Find(old[k], HashText(old[k]))] = old[k];
  }
  delete[] old;
  return true;
}

bool TextSet::Insert(const char* text) {
  if (Contains(text)) return true;
  // The table grows before count_ + 1 would pass half of it. With 64 slots the 32nd text fits, and
  // the 33rd doubles the table first.
  if ((count_ + 1) * 2 > capacity_ && !Grow()) return false;
  char* copy = texts_.Copy(text);
  if (copy == nullptr) return false;
  slots_[Find(copy, HashText(copy))] = copy;
  ++count_;
  return true;
}

uint32_t HashSet64::Find(uint64_t value) const {
  // Never full (at most three quarters), so the probe ends at the value or
  // a gap.
  uint32_t k = static_cast<uint32_t>(value ^ (value >> 32)) & (capacity_ - 1);
  while (slots_[k] != 0 && slots_[k] != value) k = (k + 1) & (capacity_ - 1);
  return k;
}

bool HashSet64::Contains(uint64_t value) const {
  return capacity_ != 0 && slots_[Find(value)] != 0;
}

bool HashSet64::Insert(uint64_t value) {
  if (Contains(value)) return true;
  // The limit is computed in 64 bits so that counts near 2^31 cannot wrap. With 64 slots the 48th
  // value fits and the 49th doubles the table. An empty set, with capacity 0, always grows on its
  // first insert.
  if ((uint64_t{count_} + 1) * 4 > uint64_t{capacity_} * 3) {
    const uint32_t capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
    if (capacity < capacity_) return false;  // past 2^31 slots
    uint64_t* slots = new (std::nothrow) uint64_t[capacity];
    if (slots == nullptr) return false;
    for (uint32_t k = 0; k < capacity; ++k) slots[k] = 0;
    uint64_t* old = slots_;
    const uint32_t old_capacity = capacity_;
    slots_ = slots;
    capacity_ = capacity;
    for (uint32_t k = 0; k < old_capacity; ++k) {
      if (old[k] != 0) slots_[Find(old[k])] = old[k];
    }
    delete[] old;
  }
  slots_[Find(value)] = value;
  ++count_;
  return true;
}

}  // namespace kest
