// The container of a checkpoint: a versioned, checksummed file that says which program and
// version wrote it and for which run (the settings that shape its results, the checksum of
// its input), around a body of the program's own. Written whole through a temporary file
// and a rename (a failed write keeps the previous checkpoint), read back only when every
// byte checks out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mining {

// The container's own layout; a file of another layout is refused.
inline constexpr std::uint32_t kCheckpointFormat = 1;

// A 64-bit checksum of a byte stream, fed in pieces of any size (the same bytes give the
// same value however they are split).
class Checksum {
 public:
  void add(std::string_view bytes);
  std::uint64_t value() const;

 private:
  void mix(std::uint64_t word);
  std::uint64_t state_ = 0x9e3779b97f4a7c15ull;
  std::uint64_t length_ = 0;
  std::uint64_t pending_ = 0;  // bytes of an unfinished 8-byte word
  int pending_count_ = 0;
};

// The checksum and byte count of a file's contents, or nothing when it cannot be read.
struct FileDigest {
  std::uint64_t checksum = 0;
  std::uint64_t size = 0;
};
std::optional<FileDigest> file_digest(const std::string& file_name);

// What a checkpoint says about the run that wrote it. The settings are name and value
// pairs in a fixed order: the arguments and options that shape the results, and the input's
// checksum; a run resumes only from a checkpoint whose settings equal its own.
struct CheckpointHeader {
  std::string program;
  std::string version;
  std::vector<std::pair<std::string, std::string>> settings;
};

// Writes header and body to file_name whole: a temporary beside it, flushed to the disk,
// renamed over it. False (the previous file left as it was) when that fails.
bool write_checkpoint(const std::string& file_name, const CheckpointHeader& header,
                      std::string_view body);

// Reads the checkpoint file_name for the run that header describes and returns its body.
// Refuses, with error set to one line that names the file and what is wrong, a file that
// cannot be read, is no checkpoint, has another layout, is truncated or damaged (its
// checksum does not match), or was written by another program, another version or a run
// with other settings (naming the first setting that differs and both values).
std::optional<std::string> read_checkpoint(const std::string& file_name,
                                           const CheckpointHeader& header, std::string& error);

// Plain little-endian encoding of a checkpoint body.
class ByteWriter {
 public:
  void u32(std::uint32_t v);
  void u64(std::uint64_t v);
  void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
  void f64(double v);  // every bit, so a value reads back the very same double
  void text(std::string_view v);
  const std::string& bytes() const { return bytes_; }
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// Reads what ByteWriter wrote. A read past the end gives 0 (or empty) and clears ok(), so
// a caller checks once at the end.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  std::uint32_t u32();
  std::uint64_t u64();
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  double f64();
  std::string text();
  // A count of items that each take at least item_bytes: read as u32, cleared ok() (and 0)
  // when the rest of the bytes could not hold that many.
  std::uint32_t count(std::size_t item_bytes);
  bool ok() const { return ok_; }
  bool at_end() const { return position_ == bytes_.size(); }
  std::size_t position() const { return position_; }

 private:
  bool take(std::size_t n, const char*& at);
  std::string_view bytes_;
  std::size_t position_ = 0;
  bool ok_ = true;
};

}  // namespace mining
