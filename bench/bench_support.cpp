#include "bench/bench_support.h"

#include <errno.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace kest {
namespace bench {
namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

}  // namespace

std::vector<double> Fastest(int rounds, const std::vector<std::function<bool()>>& runs) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> best(runs.size(), 1e30);
  for (int round = 0; round < rounds; ++round) {
    for (size_t k = 0; k < runs.size(); ++k) {
      if (best[k] < 0) continue;
      const Clock::time_point start = Clock::now();
      if (!runs[k]()) {
        best[k] = -1;
        continue;
      }
      best[k] = std::min(best[k], std::chrono::duration<double>(Clock::now() - start).count());
    }
  }
  return best;
}

std::string MakeScratchFolder(const std::string& prefix) {
  struct stat shm;
  const std::string base = (stat("/dev/shm", &shm) == 0 ? "/dev/shm/" : "/tmp/") + prefix + "-";
  // mkdtemp's names mix the cases; these are lower case throughout.
  // The installer lower-cases every target path, and Wine, unlike
  // Windows, looks for a folder spelled otherwise with a scan of its
  // parent, at every file: a mixed-case name cost KestInst's runs about
  // 5% there, by chance of the letters drawn.
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  uint64_t seed = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull ^
                  static_cast<uint64_t>(
                      std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = base;
    for (int k = 0; k < 6; ++k, seed /= 36) name += kDigits[seed % 36];
    if (mkdir(name.c_str(), 0700) == 0) return name;
    if (errno != EEXIST) break;
    seed = seed * 6364136223846793005ull + 1442695040888963407ull + static_cast<uint64_t>(attempt);
  }
  perror("mkdir");
  return "";
}

void RemoveFolder(const std::string& folder) {
  nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace bench
}  // namespace kest
