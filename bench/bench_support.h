// What the benchmarks share: timing contenders side by side on a shared
// machine, and scratch folders.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace kest {
namespace bench {

// Runs every contender `rounds` times, taking turns (so that a busy moment
// of the shared machine falls on all of them), and returns the fastest
// time of each in seconds; -1 for one that failed.
std::vector<double> Fastest(int rounds, const std::vector<std::function<bool()>>& runs);

// Processor time (user and system) in seconds: of this process, all its
// threads; and of its finished child processes.
double ProcessorSeconds();
double ChildProcessorSeconds();

// A new folder named after prefix (a lower-case one), the process id and a
// count, on tmpfs (/dev/shm) when there is one, so that disk write-back
// does not blur the figures; "" on failure.
std::string MakeScratchFolder(const std::string& prefix);

// Removes folder and everything below it.
void RemoveFolder(const std::string& folder);

}  // namespace bench
}  // namespace kest
