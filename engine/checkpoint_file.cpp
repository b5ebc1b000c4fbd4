// Writing and validating checkpoint files.
#include "engine/checkpoint_file.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/input_error.h"
#include "engine/report_file.h"

namespace mining {

namespace {

// The first bytes of every checkpoint.
constexpr std::string_view kMagic = "pairmining checkpoint\n";

// Odd, so multiplying modulo 2^64 maps distinct words to distinct products. Changing it changes
// the checksums, and checkpoints already written would be refused as damaged.
constexpr std::uint64_t kMultiplier = 0x9fb21c651e98df25ull;

std::uint64_t rotate(std::uint64_t v, int bits) { return (v << bits) | (v >> (64 - bits)); }

std::string quoted(std::string_view text) {
  std::string line(1, '"');
  line += printable_excerpt(text);
  line += '"';
  return line;
}

}  // namespace

void Checksum::mix(std::uint64_t word) {
  state_ ^= word * kMultiplier;
  state_ = rotate(state_, 29) * 0xc2b2ae3d27d4eb4full + 0x165667b19e3779f9ull;
}

// Completes a word left over from the last call, then mixes whole words, then keeps the last 0 to
// 7 bytes in pending_. Adding 3 bytes and then 10 gives the same as 13 at once: 5 bytes complete
// the first word and 5 stay pending.
void Checksum::add(std::string_view bytes) {
  length_ += bytes.size();
  std::size_t i = 0;
  while (pending_count_ > 0 && i < bytes.size()) {
    pending_ |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i++]))
                << (8 * pending_count_);
    if (++pending_count_ == 8) {
      mix(pending_);
      pending_ = 0;
      pending_count_ = 0;
    }
  }
  // pending_count_ is 0 here unless the bytes have run out, so words start at multiples of 8 in
  // the whole stream, not in this piece.
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word = 0;
    // From the last byte down, so the first byte ends in the low bits, as in pending_, whatever
    // the host's byte order.
    for (int b = 7; b >= 0; --b) {
      word = (word << 8) | static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(b)]);
    }
    mix(word);
  }
  for (; i < bytes.size(); ++i) {
    pending_ |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i]))
                << (8 * pending_count_);
    ++pending_count_;
  }
}

// Leaves the state as it is, so more bytes can be added afterwards. The length tells apart streams
// whose pending_ is equal: "a" and "a" plus a zero byte both give 0x61, with lengths 1 and 2.
std::uint64_t Checksum::value() const {
  std::uint64_t h = state_ ^ (pending_ * kMultiplier) ^ (length_ * 0xff51afd7ed558ccdull);
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 29;
  return h;
}

std::optional<FileDigest> file_digest(const std::string& file_name) {
  std::ifstream in(file_name, std::ios::binary);
  if (!in.is_open()) return std::nullopt;
  Checksum sum;
  FileDigest digest;
  std::vector<char> buffer(std::size_t{1} << 20);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    // The last read is usually short and sets the fail bit, but gcount still counts its bytes, so
    // they are added before the loop tests the stream. An empty file adds nothing and has size 0.
    sum.add(std::string_view(buffer.data(), got));
    digest.size += got;
  }
  // Reaching the end also sets the fail bit; only bad() marks a real read error.
  if (in.bad()) return std::nullopt;
  digest.checksum = sum.value();
  return digest;
}

void ByteWriter::u32(std::uint32_t v) {
  for (int b = 0; b < 4; ++b) bytes_.push_back(static_cast<char>((v >> (8 * b)) & 0xffu));
}

void ByteWriter::u64(std::uint64_t v) {
  for (int b = 0; b < 8; ++b) bytes_.push_back(static_cast<char>((v >> (8 * b)) & 0xffu));
}

void ByteWriter::f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }

void ByteWriter::text(std::string_view v) {
  u32(static_cast<std::uint32_t>(v.size()));
  bytes_.append(v);
}

bool ByteReader::take(std::size_t n, const char*& at) {
  // position_ never passes the size, so the subtraction cannot wrap, whereas position_ + n could
  // for a huge n. After one failure ok_ stays false and later reads fail too, even of 0 bytes.
  if (!ok_ || bytes_.size() - position_ < n) {
    ok_ = false;
    return false;
  }
  at = bytes_.data() + position_;
  position_ += n;
  return true;
}

std::uint32_t ByteReader::u32() {
  const char* at = nullptr;
  if (!take(4, at)) return 0;
  std::uint32_t v = 0;
  for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(at[b]);
  return v;
}

std::uint64_t ByteReader::u64() {
  const char* at = nullptr;
  if (!take(8, at)) return 0;
  std::uint64_t v = 0;
  for (int b = 7; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(at[b]);
  return v;
}

double ByteReader::f64() { return std::bit_cast<double>(u64()); }

std::string ByteReader::text() {
  const std::uint32_t n = u32();
  const char* at = nullptr;
  if (!take(n, at)) return {};
  return std::string(at, n);
}

std::uint32_t ByteReader::count(std::size_t item_bytes) {
  const std::uint32_t n = u32();
  // Dividing avoids the overflow that n * item_bytes could have. With 20 bytes left and items of
  // 8, 20 / 8 = 2, so a count of 3 is refused before a caller loops over it.
  if (ok_ && item_bytes > 0 && n > (bytes_.size() - position_) / item_bytes) {
    ok_ = false;
    return 0;
  }
  return ok_ ? n : 0;
}

namespace {

// Everything of the file but its closing checksum.
std::string encode(const CheckpointHeader& header, std::string_view body) {
  ByteWriter out;
  out.u32(kCheckpointFormat);
  out.text(header.program);
  out.text(header.version);
  out.u32(static_cast<std::uint32_t>(header.settings.size()));
  for (const auto& [name, value] : header.settings) {
    out.text(name);
    out.text(value);
  }
  out.u64(body.size());
  std::string bytes(kMagic);
  bytes += out.take();
  bytes.append(body);
  return bytes;
}

}  // namespace

bool write_checkpoint(const std::string& file_name, const CheckpointHeader& header,
                      std::string_view body) {
  std::string bytes = encode(header, body);
  Checksum sum;
  // The sum covers the magic, the header and the body; the 8 bytes that store it come after and
  // are left out.
  sum.add(bytes);
  ByteWriter tail;
  tail.u64(sum.value());
  bytes += tail.bytes();
  ReportFile file(file_name);
  file.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file.commit(true);
}

std::optional<std::string> read_checkpoint(const std::string& file_name,
                                           const CheckpointHeader& header, std::string& error) {
  const std::string name = "checkpoint " + printable_excerpt(file_name);
  std::ifstream in(file_name, std::ios::binary);
  std::string bytes;
  if (in.is_open()) bytes.assign(std::istreambuf_iterator<char>(in), {});
  if (!in.is_open() || in.bad()) {
    error = "cannot read " + name;
    return std::nullopt;
  }
  if (bytes.size() < kMagic.size() + 4) {
    const bool prefix = std::string_view(kMagic).substr(0, bytes.size()) == bytes;
    error = name + (prefix && !bytes.empty() ? " is truncated" : " is not a checkpoint");
    return std::nullopt;
  }
  if (std::string_view(bytes).substr(0, kMagic.size()) != kMagic) {
    error = name + " is not a checkpoint";
    return std::nullopt;
  }
  ByteReader reader(std::string_view(bytes).substr(kMagic.size()));
  const std::uint32_t format = reader.u32();
  if (format != kCheckpointFormat) {
    error = name + " has layout " + std::to_string(format) + "; this program reads layout " +
            std::to_string(kCheckpointFormat);
    return std::nullopt;
  }
  CheckpointHeader found;
  found.program = reader.text();
  found.version = reader.text();
  // 8 is the least a setting takes: two u32 lengths with empty texts.
  const std::uint32_t settings = reader.count(8);
  for (std::uint32_t k = 0; k < settings && reader.ok(); ++k) {
    // Read in a statement of its own: the order in which arguments are evaluated is unspecified,
    // so two reads in one call could swap name and value.
    std::string setting = reader.text();
    found.settings.emplace_back(std::move(setting), reader.text());
  }
  const std::uint64_t body_size = reader.u64();
  if (!reader.ok()) {
    error = name + " is truncated";
    return std::nullopt;
  }
  // What is left: the body and the closing checksum, exactly.
  const std::size_t body_start = kMagic.size() + reader.position();
  const std::size_t left = bytes.size() - body_start;
  // body_size is compared first, so left - body_size cannot wrap. With 108 bytes left, a body of
  // 100 fits; 101 leaves 7 for the checksum and is truncated, 99 leaves 9 and falls to the next
  // check.
  if (body_size > left || left - body_size < 8) {
    error = name + " is truncated";
    return std::nullopt;
  }
  if (left - body_size > 8) {
    error = name + " is damaged (bytes after its end)";
    return std::nullopt;
  }
  const std::size_t sum_start = body_start + static_cast<std::size_t>(body_size);
  Checksum sum;
  sum.add(std::string_view(bytes).substr(0, sum_start));
  if (ByteReader(std::string_view(bytes).substr(sum_start)).u64() != sum.value()) {
    error = name + " is damaged (its checksum does not match its contents)";
    return std::nullopt;
  }
  // Compared only after the checksum matched, so a damaged name or version is reported as damage
  // and not as another program's file.
  if (found.program != header.program) {
    error = name + " was written by " + quoted(found.program) + ", not by " + header.program;
    return std::nullopt;
  }
  if (found.version != header.version) {
    error = name + " was written by " + header.program + " version " + quoted(found.version) +
            "; this is version " + header.version + ", which resumes only its own";
    return std::nullopt;
  }
  // The first setting that differs, in the run's order; then one the run does not have.
  for (const auto& [setting, value] : header.settings) {
    const std::string* recorded = nullptr;
    for (const auto& entry : found.settings) {
      if (entry.first == setting) recorded = &entry.second;
    }
    if (recorded == nullptr) {
      error = name + " does not record " + setting + "; it was written for another run";
      return std::nullopt;
    }
    if (*recorded != value) {
      error = name + " was written for " + setting + " " + quoted(*recorded) +
              "; this run has " + quoted(value);
      return std::nullopt;
    }
  }
  // The loop above finds missing and differing settings; this one finds extra ones. Neither looks
  // at positions, so the order may differ.
  for (const auto& entry : found.settings) {
    bool known = false;
    for (const auto& setting : header.settings) known = known || setting.first == entry.first;
    if (!known) {
      error = name + " records " + entry.first + " " + quoted(entry.second) +
              ", which this run does not have";
      return std::nullopt;
    }
  }
  return bytes.substr(body_start, static_cast<std::size_t>(body_size));
}

}  // namespace mining
