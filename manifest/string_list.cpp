/*
 * Keeps a singly linked list in which each node and its text are cut together from one arena
 * piece. Append and InsertFront each make one allocation, and Clear releases everything by
 * clearing the arena.
 */
#include "manifest/string_list.h"

#include <cstring>
#include <new>

namespace kest {

StringList::Node* StringList::MakeNode(const char* text) {
  const size_t size = strlen(text) + 1;
  char* room = static_cast<char*>(arena_.Take(sizeof(Node) + size));
  if (room == nullptr) return nullptr;
  char* copy = room + sizeof(Node);
  memcpy(copy, text, size);
  // Placement new builds the node at the start of the piece, and its text sits right behind it.
  return new (room) Node{copy, nullptr};
}

bool StringList::Append(const char* text) {
  Node* node = MakeNode(text);
  if (node == nullptr) return false;
  if (tail_ != nullptr) {
    tail_->next = node;
  } else {
    head_ = node;
  }
  tail_ = node;
  ++count_;
  return true;
}

bool StringList::InsertFront(const char* text) {
  Node* node = MakeNode(text);
  if (node == nullptr) return false;
  node->next = head_;
  head_ = node;
  if (tail_ == nullptr) tail_ = node;
  ++count_;
  return true;
}

void StringList::Clear() {
  arena_.Clear();
  head_ = tail_ = nullptr;
  count_ = 0;
}

}  // namespace kest
