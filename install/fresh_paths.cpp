#include "install/fresh_paths.h"

#include <cstring>
#include <new>

#include "base/text_limits.h"

namespace kest {
namespace {

bool IsDeviceName(const char* name, size_t length) {
  while (length > 0 && name[length - 1] == ' ') --length;
  static const char* const kDevices[] = {"con", "prn", "aux", "nul", "clock$", "conin$", "conout$"};
  for (const char* device : kDevices) {
    if (strlen(device) == length && memcmp(name, device, length) == 0) return true;
  }
  return length == 4 && (memcmp(name, "com", 3) == 0 || memcmp(name, "lpt", 3) == 0) &&
         name[3] >= '0' && name[3] <= '9';
}

// One name of a plain path: name[0, length).
bool IsPlainName(const char* name, size_t length) {
  if (length == 0 || name[length - 1] == '.' || name[length - 1] == ' ') return false;
  size_t base_length = length;
  for (size_t k = 0; k < length; ++k) {
    const char c = name[k];
    if (c < ' ' || c > '~' || strchr("/:*?\"<>|~", c) != nullptr) return false;
    if (c == '.' && base_length == length) base_length = k;
  }
  return !IsDeviceName(name, base_length);
}

// "x:\name\name...", every name plain; path is already lower case.
bool IsPlainPath(const char* path) {
  if (path[0] < 'a' || path[0] > 'z' || path[1] != ':' || path[2] != '\\') return false;
  const char* name = path + 3;
  for (;;) {
    const char* end = strchr(name, '\\');
    const size_t length = end != nullptr ? static_cast<size_t>(end - name) : strlen(name);
    if (!IsPlainName(name, length)) return false;
    if (end == nullptr) return true;
    name = end + 1;
  }
}

// Copies path into out with ASCII letters lowered; false when it does not
// fit.
bool CopyLowered(const char* path, char (&out)[kPathChars]) {
  if (!CopyText(out, sizeof(out), path)) return false;
  for (char* p = out; *p != '\0'; ++p) {
    if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
  }
  return true;
}

bool EndsWith(const char* text, size_t length, const char* tail) {
  const size_t tail_length = strlen(tail);
  return length >= tail_length && memcmp(text + length - tail_length, tail, tail_length) == 0;
}

// FNV-1a, 64 bits; never 0, which marks an empty slot.
uint64_t PathHash(const char* path) {
  uint64_t hash = 14695981039346656037ull;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p != 0; ++p) {
    hash = (hash ^ *p) * 1099511628211ull;
  }
  return hash != 0 ? hash : 1;
}

constexpr uint32_t kFirstCapacity = 64;

}  // namespace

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

void FreshPaths::NoteFolder(const char* folder) { Note(folder, true); }

void FreshPaths::NoteFile(const char* path) { Note(path, false); }

void FreshPaths::Note(const char* path, bool folder) {
  if (!trusted_) return;
  char plain[kPathChars];
  if (!CopyLowered(path, plain)) {
    trusted_ = false;
    return;
  }
  size_t length = strlen(plain);
  if (folder && length > 0 && plain[length - 1] == '\\') plain[--length] = '\0';
  if (!IsPlainPath(plain)) {
    trusted_ = false;
    return;
  }
  if (!(folder ? folders_.Insert(plain) : files_.Insert(PathHash(plain)))) trusted_ = false;
}

bool FreshPaths::KnownMissing(const char* path) const {
  if (!trusted_ || folders_.count() == 0) return false;
  char plain[kPathChars];
  if (!CopyLowered(path, plain) || !IsPlainPath(plain)) return false;
  const size_t length = strlen(plain);
  // The folder test's temporary file should be gone, but a failed delete
  // would leave it.
  if (EndsWith(plain, length, ".tmp") || folders_.Contains(plain) ||
      files_.Contains(PathHash(plain))) {
    return false;
  }
  for (size_t k = length; k > 3; --k) {
    if (plain[k - 1] != '\\') continue;
    plain[k - 1] = '\0';
    if (folders_.Contains(plain)) return true;
  }
  return false;
}

}  // namespace kest
