/*
 * Answers whether a path can be known missing without touching the disk. Paths are lowered and
 * checked for plainness, and anything unplain ends trust for good. Folders the pass created are
 * stored as text and files as FNV-1a hashes. KnownMissing walks up a path's parent folders looking
 * for one the pass made. Any rejected path or failed insert switches every later answer to false.
 */
#include "install/fresh_paths.h"

#include <cstring>

#include "base/text_limits.h"

namespace kest {
namespace {

// Callers pass the name's part before its first dot, already lowered, so "NUL.txt" arrives as
// "nul"; trailing spaces are trimmed because the system drops them.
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
  // An empty name, as from "c:\a\\b" or a bare "c:\", fails here; base_length stops at the first
  // dot, e.g. "aux.log" gives 3.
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
  // Mapping 0 to 1 keeps the empty-slot marker free; a path that hashes to 0 then shares 1 with
  // others, which costs only a disk look.
  return hash != 0 ? hash : 1;
}

}  // namespace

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
  // Folders lose a trailing backslash so that KnownMissing's cut ancestors, which never end in
  // one, match them.
  if (folder && length > 0 && plain[length - 1] == '\\') plain[--length] = '\0';
  if (!IsPlainPath(plain)) {
    trusted_ = false;
    return;
  }
  // A failed Insert ends trust, since a path the pass made would otherwise go unrecorded.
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
  // Cuts the path at each backslash from the end, testing the deepest ancestor first: "c:\a\b\f"
  // tries "c:\a\b", then "c:\a"; k > 3 keeps the bare drive out.
  for (size_t k = length; k > 3; --k) {
    if (plain[k - 1] != '\\') continue;
    plain[k - 1] = '\0';
    if (folders_.Contains(plain)) return true;
  }
  return false;
}

}  // namespace kest
