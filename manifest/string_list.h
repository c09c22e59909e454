// StringList: a singly linked list of texts it owns, in insertion order.
// Holds the obsolete-files, installed-files and created-folders lists.
//
// The list owns its nodes and their texts, which share one piece of its
// arena each (there is no taking one away). When that cannot be allocated
// nothing is added and the list is unchanged.
#pragma once
#include <cstdint>

#include "base/text_arena.h"

namespace kest {

class StringList {
 public:
  struct Node {
    char* text;  // NUL-terminated, right after the node
    Node* next;  // nullptr after the tail
  };

  StringList() = default;
  ~StringList() { Clear(); }
  StringList(const StringList&) = delete;
  StringList& operator=(const StringList&) = delete;

  // Links a copy of text after the tail. False when out of memory.
  bool Append(const char* text);
  // Links a copy of text before the head. False when out of memory.
  bool InsertFront(const char* text);
  // Frees every text and node.
  void Clear();

  uint32_t count() const { return count_; }
  const Node* head() const { return head_; }
  const Node* tail() const { return tail_; }

 private:
  Node* MakeNode(const char* text);

  uint32_t count_ = 0;
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  TextArena arena_;  // the nodes and their texts
};

}  // namespace kest
