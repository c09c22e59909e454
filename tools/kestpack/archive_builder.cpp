#include "tools/kestpack/archive_builder.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/install_codes.h"
#include "packaging/archive_writer.h"
#include "packaging/header_builder.h"
#include "packaging/vector_sink.h"
#include "tools/kestpack/file_times.h"
#include "tools/kestpack/host_files.h"
#include "tools/kestpack/pe_image.h"

namespace kest {
namespace {

std::string WriterError(uint32_t code) {
  char text[64];
  if (code == kCodeOutOfMemory) return "out of memory";
  snprintf(text, sizeof text, "archive writer error 0x%X", code);
  return code == kWriterTooLarge ? "the archive would exceed 4 GiB" : text;
}

// Reads and packs the inputs on worker threads, ahead of the one writer,
// which takes them in input order: the archive is the same whatever the
// number of threads and whichever finishes first. The calling thread packs
// too whenever the input it must write next is not ready, so with no
// worker at all (none could be started) the build still runs, in turn.
//
// Held in memory at once: at most kAheadPerThread inputs per thread
// beyond the one being written, and no more than kAheadBytes of input
// unless that is a single input.
class PackingQueue {
 public:
  explicit PackingQueue(const std::vector<ArchiveInput>& inputs)
      : inputs_(inputs), slots_(inputs.size()) {}
  ~PackingQueue() { Stop(); }
  PackingQueue(const PackingQueue&) = delete;
  PackingQueue& operator=(const PackingQueue&) = delete;

  // One input, read and packed.
  struct Slot {
    bool ready = false;
    std::string error;             // "path: reason" when it could not be read or packed
    std::exception_ptr thrown;     // what reading or packing threw (out of memory)
    std::vector<uint8_t> data;
    uint16_t version[4] = {};
    PackedEntry packed;
  };

  void Start(unsigned threads) {
    ahead_ = kAheadPerThread * (threads + 1);
    for (unsigned t = 0; t < threads; ++t) {
      try {
        workers_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // fewer workers; the calling thread packs what they do not
      }
    }
  }

  // Input index, once it is ready (packing others meanwhile). The caller
  // must Release it before asking for the next.
  Slot& Take(size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!slots_[index].ready) {
      if (CanTake()) {
        PackNext(lock);
      } else {
        changed_.wait(lock);
      }
    }
    return slots_[index];
  }

  // Frees input index's memory and lets the workers go further ahead.
  void Release(size_t index) {
    Slot done;
    std::lock_guard<std::mutex> lock(mutex_);
    std::swap(done, slots_[index]);
    written_ = index + 1;
    in_flight_ -= inputs_[index].size;
    changed_.notify_all();
  }

  // Ends the workers once they finish the inputs they hold.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      changed_.notify_all();
    }
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
  }

 private:
  static constexpr size_t kAheadPerThread = 2;
  static constexpr uint64_t kAheadBytes = uint64_t{256} << 20;

  // With mutex_ held.
  bool CanTake() const {
    if (stopping_ || next_ == inputs_.size()) return false;
    if (next_ >= written_ + ahead_) return false;
    return next_ == written_ || in_flight_ + inputs_[next_].size <= kAheadBytes;
  }

  void Work() {
    EntryPacker packer;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stopping_ || CanTake(); });
      if (!CanTake()) return;
      PackNext(lock, &packer);
    }
  }

  // Reads and packs the next input with packer (a worker's), or with the
  // calling thread's own when null; mutex_, held by lock, is let go
  // meanwhile.
  void PackNext(std::unique_lock<std::mutex>& lock, EntryPacker* packer = nullptr) {
    const size_t index = next_++;
    in_flight_ += inputs_[index].size;
    Slot slot;
    lock.unlock();
    try {
      if (packer == nullptr) {
        if (!own_packer_) own_packer_.reset(new EntryPacker);
        packer = own_packer_.get();
      }
      Fill(inputs_[index], *packer, &slot);
    } catch (...) {
      slot.thrown = std::current_exception();
    }
    lock.lock();
    slot.ready = true;
    std::swap(slots_[index], slot);
    changed_.notify_all();
  }

  static void Fill(const ArchiveInput& in, EntryPacker& packer, Slot* slot) {
    if (!ReadWholeFile(in.path, &slot->data, &slot->error)) return;
    ReadFileVersion(slot->data.data(), slot->data.size(), slot->version);
    uint32_t code = packer.Pack(slot->data.data(), uint32_t(slot->data.size()), in.method,
                                in.smallest, &slot->packed);
    if (code != 0) slot->error = in.path + ": " + WriterError(code);
  }

  const std::vector<ArchiveInput>& inputs_;
  std::vector<Slot> slots_;
  std::vector<std::thread> workers_;
  std::unique_ptr<EntryPacker> own_packer_;  // the calling thread's, made when it first packs
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t ahead_ = kAheadPerThread;  // inputs taken beyond the one being written, at most
  size_t next_ = 0;          // the first input no one has taken
  size_t written_ = 0;       // the inputs released so far
  uint64_t in_flight_ = 0;   // bytes of the inputs taken and not released
  bool stopping_ = false;
};

}  // namespace

unsigned PackingThreads() {
  constexpr unsigned kMaxThreads = 8;
  const unsigned processors = std::thread::hardware_concurrency();
  return processors == 0 ? 1 : processors < kMaxThreads ? processors : kMaxThreads;
}

bool BuildArchive(const std::vector<ArchiveInput>& inputs, uint64_t limit,
                  std::vector<uint8_t>* archive, const BuildProgress& progress,
                  std::string* error, unsigned threads) {
  archive->clear();
  VectorSink sink(archive);
  ArchiveWriter writer(sink);
  const ArchiveInput* latest = nullptr;
  for (const ArchiveInput& in : inputs) {
    if (!latest || in.mtime_seconds > latest->mtime_seconds ||
        (in.mtime_seconds == latest->mtime_seconds &&
         in.mtime_nanoseconds > latest->mtime_nanoseconds)) {
      latest = &in;
    }
  }
  uint32_t code = writer.Begin(
      kArchiveName, latest ? UnixToLocalDosTime(latest->mtime_seconds, latest->mtime_nanoseconds)
                           : UnixToLocalDosTime(0, 0));
  PackingQueue queue(inputs);
  if (code == 0 && !inputs.empty()) queue.Start(threads);
  for (size_t i = 0; code == 0 && i < inputs.size(); ++i) {
    const ArchiveInput& in = inputs[i];
    PackingQueue::Slot& slot = queue.Take(i);
    if (slot.thrown) {
      std::exception_ptr thrown = slot.thrown;
      queue.Stop();
      std::rethrow_exception(thrown);
    }
    if (!slot.error.empty()) {
      *error = slot.error;
      return false;
    }
    EntryInfo info = {};
    info.name = in.name.c_str();
    info.dos_time = UnixToLocalDosTime(in.mtime_seconds, in.mtime_nanoseconds);
    info.file_time = UnixToFileTime(in.mtime_seconds, in.mtime_nanoseconds);
    std::memcpy(info.version, slot.version, sizeof(info.version));
    WrittenEntry written = {};
    code = writer.AddPacked(info, slot.data.data(), uint32_t(slot.data.size()), slot.packed,
                            &written);
    queue.Release(i);
    if (code != 0) {
      *error = in.path + ": " + WriterError(code);
      return false;
    }
    if (archive->size() > limit) {
      *error = in.path + ": " + WriterError(kWriterTooLarge);
      return false;
    }
    if (progress) progress(i, {written.method, written.original_size, written.packed_size});
  }
  queue.Stop();
  if (code == 0) code = writer.Finish();
  if (code == 0) code = SetArchiveLength(archive->data(), uint32_t(archive->size()), writer.length());
  if (code != 0) {
    *error = WriterError(code);
    return false;
  }
  return true;
}

uint64_t StoredArchiveBytes(const std::vector<ArchiveInput>& inputs) {
  const uint64_t kEndMarkerBytes = 4;
  uint64_t total = kHeaderOverhead + strlen(kArchiveName) + kEndMarkerBytes;
  for (const ArchiveInput& in : inputs) total += kHeaderOverhead + in.name.size() + in.size;
  return total;
}

}  // namespace kest
