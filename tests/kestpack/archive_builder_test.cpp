// The archive builder reads and packs its inputs on several threads and
// writes them in input order: the archive, the progress and the first
// error must not depend on how many threads there are or which finishes
// first.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/kestpack/kestpack_test_support.h"
#include "tools/kestpack/archive_builder.h"

namespace kest {
namespace test {
namespace {

class ArchiveBuilder : public testing::Test {
 protected:
  // A large entry first and many small ones after it, so that workers
  // finish out of input order; every method, and method 1's smallest
  // setting, over text, runs and random bytes (which are stored).
  void SetUp() override {
    const InputKind kKinds[] = {InputKind::kText, InputKind::kRuns, InputKind::kRandom,
                                InputKind::kPhrases};
    for (uint32_t i = 0; i < 40; ++i) {
      const uint32_t size = i == 0 ? 400000 : 200 + 997 * (i % 7);
      Add("f" + std::to_string(i), MakeInput(kKinds[i % 4], size, i), i % 4, i % 8 == 1);
    }
  }

  void Add(const std::string& name, const Bytes& data, uint32_t method, bool smallest) {
    const std::string path = dir_.path() + "/" + name;
    WriteFile(path, data);
    inputs_.push_back({name, path, 1700000000 + int64_t(inputs_.size()), 0, method,
                       uint64_t(data.size()), smallest});
  }

  TempDir dir_;
  std::vector<ArchiveInput> inputs_;
};

TEST_F(ArchiveBuilder, TheArchiveAndItsProgressAreTheSameWhateverTheThreads) {
  Bytes first;
  for (unsigned threads : {0u, 1u, 2u, 7u}) {
    Bytes archive;
    std::string error;
    std::vector<size_t> reported;
    ASSERT_TRUE(BuildArchive(
        inputs_, UINT64_MAX, &archive,
        [&](size_t index, const BuiltEntry&) { reported.push_back(index); }, &error, threads))
        << threads << " threads: " << error;
    ASSERT_EQ(reported.size(), inputs_.size()) << threads << " threads";
    for (size_t i = 0; i < reported.size(); ++i) EXPECT_EQ(reported[i], i) << threads;
    if (first.empty()) {
      first = archive;
    } else {
      EXPECT_TRUE(archive == first) << threads << " threads";
    }
  }
}

// Two inputs that cannot be read (folders): the error names the first in
// input order, after the progress of exactly the entries before it, and
// whatever the workers have read beyond it is dropped.
TEST_F(ArchiveBuilder, TheFirstBadInputInOrderIsTheOneReported) {
  inputs_[25].path = dir_.path() + "/late";
  inputs_[12].path = dir_.path() + "/early";
  ASSERT_EQ(mkdir(inputs_[25].path.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(inputs_[12].path.c_str(), 0755), 0);
  for (unsigned threads : {0u, 2u, 7u}) {
    Bytes archive;
    std::string error;
    size_t reported = 0;
    EXPECT_FALSE(BuildArchive(
        inputs_, UINT64_MAX, &archive, [&](size_t, const BuiltEntry&) { ++reported; }, &error,
        threads));
    EXPECT_EQ(error.find(inputs_[12].path + ": "), 0u) << threads << " threads: " << error;
    EXPECT_EQ(reported, 12u) << threads << " threads";
  }
}

}  // namespace
}  // namespace test
}  // namespace kest
