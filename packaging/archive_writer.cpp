/*
 * Writes an archive in a fixed order tracked by stage_: Begin, then AddEntry or AddPacked for each
 * entry, then Finish. The first error is kept in error_ and returned by every later call. Each
 * header comes from BuildHeader with the shared values from CommonFields. Write adds each accepted
 * byte count to length_, so the total cannot pass 4 GiB. The main header's length value is written
 * as 0, so LengthPatch or SetArchiveLength fill it in later, together with the extension CRC.
 */
#include "packaging/archive_writer.h"

#include <cstring>

#include "packaging/header_builder.h"
#include "base/install_codes.h"

namespace kest {
namespace {

// Fixed values of every header written here.
constexpr uint8_t kArchiverVersion = 4;
constexpr uint8_t kMinimumVersion = 1;
constexpr uint8_t kHostMsDos = 0;
constexpr uint8_t kFlagPathSeparator = 0x10;  // "/" in names stands for the separator
constexpr uint8_t kReserved = 2;
constexpr uint8_t kFileTypeBinary = 0;
constexpr uint8_t kFileTypeMain = 2;
constexpr uint16_t kAttributeArchive = 0x20;

EntryFields CommonFields(uint8_t file_type, uint32_t dos_time) {
  EntryFields f;
  f.archiver_version = kArchiverVersion;
  f.minimum_version = kMinimumVersion;
  f.host_os = kHostMsDos;
  f.flags = kFlagPathSeparator;
  f.file_type = file_type;
  f.reserved = kReserved;
  f.dos_time = dos_time;
  return f;
}

// Copies name into out with "/" between parts; returns its length, or 0
// when it is empty or longer than kMaxEntryName. *last_part receives the
// offset of the part after the last separator.
uint32_t StoredName(const char* name, char* out, uint16_t* last_part) {
  // For example, "a\b\c.txt" is stored as "a/b/c.txt" with length 9 and last_part 4.
  uint32_t size = 0;
  *last_part = 0;
  for (; name[size] != 0; ++size) {
    // This returns 0 as soon as a 260th byte appears, so out, which has kMaxEntryName bytes, is
    // never written past its end.
    if (size == kMaxEntryName) return 0;
    char c = name[size] == '\\' ? '/' : name[size];
    out[size] = c;
    if (c == '/') *last_part = static_cast<uint16_t>(size + 1);
  }
  return size;
}

void PutLe32(uint8_t* p, uint32_t v) {
  // The lowest byte comes first, as in every header field.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// A name as its header stores it.
struct ArchiveWriter::HeaderName {
  char text[kMaxEntryName];
  uint32_t size = 0;       // 0: the name is empty or too long
  uint16_t last_part = 0;  // offset of the part after the last separator

  explicit HeaderName(const char* name) { size = StoredName(name, text, &last_part); }
};

uint32_t ArchiveWriter::Fail(uint32_t code) {
  // Only the first error is kept, so later calls report the cause instead of a follow-on failure.
  if (error_ == 0) error_ = code;
  return code;
}

uint32_t ArchiveWriter::Write(const void* data, uint32_t size) {
  if (size == 0) return 0;
  // The check subtracts so that the sum cannot wrap. With length_ at 0xFFFFFFF0, a 15-byte write
  // passes and a 16-byte write fails.
  if (size > 0xFFFFFFFFu - length_) return Fail(kWriterTooLarge);
  uint32_t code = sink_.Write(data, size);
  if (code != 0) return Fail(code);
  length_ += size;
  return 0;
}

uint32_t ArchiveWriter::Begin(const char* archive_name, uint32_t dos_time) {
  if (error_ != 0) return error_;
  if (stage_ != 0) return Fail(kWriterBadOrder);
  const HeaderName name(archive_name);
  if (name.size == 0) return Fail(kCodeInvalidFileName);
  uint8_t header[kHeaderOverhead + kMaxEntryName];
  uint32_t size =
      BuildHeader(CommonFields(kFileTypeMain, dos_time), name.text, name.size, crc_, header);
  // The extension's value field: 4 bytes before its CRC and the final 0.
  main_value_offset_ = length_ + size - 2 - 4 - 4;
  uint32_t code = Write(header, size);
  if (code == 0) stage_ = 1;
  return code;
}

uint32_t EntryPacker::Pack(const uint8_t* data, uint32_t size, uint32_t method, bool smallest,
                          PackedEntry* out) {
  if (method > kMethodFastest) return kWriterBadMethod;
  // The CRC always covers the original data, because both the packed and the stored result carry
  // it.
  crc_.Reset();
  crc_.Update(data, size);
  out->crc = crc_.Value();
  out->method = kMethodStored;
  out->stream.clear();
  if (method == kMethodStored) return 0;
  encoder_.set_smallest(smallest);
  switch (encoder_.Encode(data, size, method, size)) {
    case EncodeResult::kPacked:
      out->method = method;
      out->stream.assign(encoder_.packed(), encoder_.packed() + encoder_.packed_size());
      return 0;
    // The stored method and empty stream set above remain, so WritePacked writes the caller's data
    // itself.
    case EncodeResult::kNotSmaller:
      return 0;
    default:
      return kCodeOutOfMemory;
  }
}

uint32_t ArchiveWriter::AddEntry(const EntryInfo& info, const uint8_t* data, uint32_t size,
                                 uint32_t method, WrittenEntry* written) {
  if (error_ != 0) return error_;
  if (stage_ != 1) return Fail(kWriterBadOrder);
  // The method is checked before the name, so a bad method is the error reported first.
  if (method > kMethodFastest) return Fail(kWriterBadMethod);
  const HeaderName name(info.name);
  if (name.size == 0) return Fail(kCodeInvalidFileName);
  const uint32_t code = packer_.Pack(data, size, method, smallest_, &packed_);
  if (code != 0) return Fail(code);
  return WritePacked(info, name, data, size, packed_, written);
}

uint32_t ArchiveWriter::AddPacked(const EntryInfo& info, const uint8_t* data, uint32_t size,
                                  const PackedEntry& packed, WrittenEntry* written) {
  if (error_ != 0) return error_;
  if (stage_ != 1) return Fail(kWriterBadOrder);
  // The method of an entry packed elsewhere is checked again, because it goes into the header as
  // it is.
  if (packed.method > kMethodFastest) return Fail(kWriterBadMethod);
  const HeaderName name(info.name);
  if (name.size == 0) return Fail(kCodeInvalidFileName);
  return WritePacked(info, name, data, size, packed, written);
}

uint32_t ArchiveWriter::WritePacked(const EntryInfo& info, const HeaderName& name,
                                    const uint8_t* data, uint32_t size, const PackedEntry& packed,
                                    WrittenEntry* written) {
  const bool stored = packed.method == kMethodStored;
  // A stored entry writes data[0..size) directly, because its stream is empty.
  const uint8_t* stream = stored ? data : packed.stream.data();
  const uint32_t stream_size = stored ? size : static_cast<uint32_t>(packed.stream.size());
  EntryFields fields = CommonFields(kFileTypeBinary, info.dos_time);
  fields.method = static_cast<uint8_t>(packed.method);
  fields.packed_size = stream_size;
  fields.original_size = size;
  fields.data_crc = packed.crc;
  // The file-spec position points past the last folder: 4 for "a/b/c.txt".
  fields.file_spec_position = name.last_part;
  fields.access_mode = kAttributeArchive;
  std::memcpy(fields.version, info.version, sizeof(fields.version));
  fields.file_time = info.file_time;
  uint8_t header[kHeaderOverhead + kMaxEntryName];
  uint32_t header_size = BuildHeader(fields, name.text, name.size, crc_, header);
  uint32_t code = Write(header, header_size);
  if (code == 0) code = Write(stream, stream_size);
  // written is filled only once both the header and the stream have reached the sink.
  if (code == 0 && written != nullptr) {
    *written = {packed.method, stream_size, size, packed.crc};
  }
  return code;
}

uint32_t ArchiveWriter::Finish() {
  if (error_ != 0) return error_;
  if (stage_ != 1) return Fail(kWriterBadOrder);
  // Under the header layout, this is the header id followed by a basic size of 0.
  static const uint8_t kEndMarker[4] = {0x60, 0xEA, 0, 0};
  uint32_t code = Write(kEndMarker, sizeof(kEndMarker));
  if (code == 0) stage_ = 2;
  return code;
}

ArchiveLengthPatch ArchiveWriter::LengthPatch() const {
  ArchiveLengthPatch patch = {};
  patch.offset = main_value_offset_;
  // The extension as Begin wrote it, with the value set.
  uint8_t extension[kQel1ExtensionSize] = {'Q', 'e', 'l', '1'};
  // The value sits at offset 20, after the 4-byte id, four 2-byte version words and the 8-byte
  // file time.
  PutLe32(extension + 20, length_);
  // The CRC follows the extension directly, so the value and the CRC form 8 contiguous bytes
  // starting at main_value_offset_.
  PutLe32(patch.bytes, length_);
  PutLe32(patch.bytes + 4, Crc32Of(extension, kQel1ExtensionSize));
  return patch;
}

uint32_t SetArchiveLength(uint8_t* archive, uint32_t size, uint32_t length) {
  // id, basic size, then the B bytes, header CRC and the extension size.
  if (size < 4 || archive[0] != 0x60 || archive[1] != 0xEA) return kWriterBadArchive;
  uint32_t basic_size = archive[2] | (uint32_t{archive[3]} << 8);
  // The offset skips the id and size (4 bytes), the B basic bytes, their CRC (4) and the 2-byte
  // extension size. With B = 40, the extension starts at offset 50.
  uint32_t extension_at = 4 + basic_size + 4 + 2;
  // The bytes must reach past the extension and its trailing CRC, because both are rewritten
  // below.
  if (basic_size == 0 || size < extension_at + kQel1ExtensionSize + 4) return kWriterBadArchive;
  uint32_t extension_size = archive[extension_at - 2] | (uint32_t{archive[extension_at - 1]} << 8);
  uint8_t* extension = archive + extension_at;
  if (extension_size != kQel1ExtensionSize || std::memcmp(extension, "Qel1", 4) != 0) {
    return kWriterBadArchive;
  }
  PutLe32(extension + 20, length);
  // Only the extension CRC changes here. The header CRC covers only the basic bytes, so it stays
  // valid.
  PutLe32(extension + kQel1ExtensionSize, Crc32Of(extension, kQel1ExtensionSize));
  return 0;
}

}  // namespace kest
