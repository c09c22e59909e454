#include "bench/bench_support.h"

#include <errno.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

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

double ProcessorSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ChildProcessorSeconds() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

std::string MakeScratchFolder(const std::string& prefix) {
  struct stat shm;
  const std::string base = (stat("/dev/shm", &shm) == 0 ? "/dev/shm/" : "/tmp/") + prefix + "-" +
                           std::to_string(getpid()) + "-";
  // Not mkdtemp, whose names mix the cases: the installer lower-cases
  // every target path, and Wine, unlike Windows, finds a folder spelled
  // otherwise only by a scan of its parent, at every file (about 5% of
  // KestInst's time, by chance of the letters drawn).
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = base + std::to_string(attempt);
    if (mkdir(name.c_str(), 0700) == 0) return name;
    if (errno != EEXIST) break;
  }
  perror("mkdir");
  return "";
}

void RemoveFolder(const std::string& folder) {
  nftw(folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace bench
}  // namespace kest
