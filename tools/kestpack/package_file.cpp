#include "tools/kestpack/package_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <string>

namespace kest {
namespace {

// Asks for the file's bytes in memory to be backed with large pages where
// the system can. Fresh memory costs a page fault per page when first
// touched, and on some machines (virtual ones above all) each fault costs
// as much as decoding tens of kilobytes: for a package of 10 MB, 4 KiB
// pages made the whole file's read cost a third of an extraction. Only a
// hint: nothing depends on it being taken.
void AdviseLargePages(uint8_t* bytes, size_t size) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = (reinterpret_cast<uintptr_t>(bytes) + page - 1) & ~(page - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(bytes) + size;
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

MemorySource PackageFile::ArchiveSource() const {
  MemorySource source(bytes.get(), size);
  source.Seek(layout.archive_offset);
  return source;
}

bool LoadPackageFile(const std::string& path, PackageFile* file, std::string* error) {
  file->path = path;
  std::unique_ptr<PosixFileSource> source = PosixFileSource::Open(path, error);
  if (!source) return false;
  uint32_t size = 0;
  int code = int(source->Size(&size));
  if (code == 0) {
    // Not cleared first: the read fills every byte, or the load fails.
    file->bytes.reset(new (std::nothrow) uint8_t[size != 0 ? size : 1]);
    if (!file->bytes) {
      *error = path + ": out of memory for its " + std::to_string(size) + " bytes";
      return false;
    }
    AdviseLargePages(file->bytes.get(), size);
    uint32_t got = 0;
    code = int(source->Read(file->bytes.get(), size, &got));
    if (code == 0 && got != size) code = EIO;  // the file shrank while read
  }
  if (code != 0) {
    *error = path + ": " + DescribeSystemError(code);
    return false;
  }
  file->size = size;
  if (!FindPackageLayout(file->bytes.get(), file->size, file->size, &file->layout, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

bool OpenPackageOnDisk(const std::string& path, OpenedPackage* package, std::string* error) {
  package->path = path;
  package->source = PosixFileSource::Open(path, error);
  if (!package->source) return false;
  PosixFileSource& source = *package->source;
  uint32_t code = source.Size(&package->size);
  std::vector<uint8_t> head;
  if (code == 0) {
    head.resize(package->size < kPackageHeadBytes ? package->size : kPackageHeadBytes);
    uint32_t got = 0;
    code = source.Read(head.data(), uint32_t(head.size()), &got);
    if (code == 0 && got != head.size()) code = EIO;  // the file shrank while read
  }
  if (code != 0) {
    *error = path + ": " + DescribeSystemError(int(code));
    return false;
  }
  if (!FindPackageLayout(head.data(), head.size(), package->size, &package->layout, error)) {
    *error = path + ": " + *error +
             (head.size() < package->size && head[0] == 'M'
                  ? " (kestpack looks for the image in the first " +
                        std::to_string(kPackageHeadBytes >> 20) + " MiB)"
                  : "");
    return false;
  }
  code = source.Seek(package->layout.archive_offset);
  if (code != 0) {
    *error = path + ": " + DescribeSystemError(int(code));
    return false;
  }
  return true;
}

}  // namespace kest
