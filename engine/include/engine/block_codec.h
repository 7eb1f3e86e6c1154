// The built-in block transforms: one-shot zlib streams (RFC 1950 around
// deflate) through libdeflate, and the Blowfish framing of encrypted
// payloads (data padded to whole 8-byte groups, enciphered in ECB mode,
// then one byte that says how much padding was added).
//
// A TBlockCompressor/TBlockDecompressor keeps libdeflate's working state and
// is used by one thread at a time; the framing functions are pure.
#pragma once

#include <cstdint>
#include <memory>

#include "support/blowfish.h"

struct libdeflate_compressor;
struct libdeflate_decompressor;

namespace zindora {

class TBlockCompressor {
 public:
  TBlockCompressor();
  ~TBlockCompressor();
  TBlockCompressor(const TBlockCompressor&) = delete;
  TBlockCompressor& operator=(const TBlockCompressor&) = delete;

  // Compresses SrcSize bytes into a zlib stream at ZlibLevel (-1 = 6, 0 =
  // stored). Returns false when the compressor cannot run. When the stream
  // does not fit DestCapacity it could not have been smaller than the input,
  // so the result is true with DestSize = SrcSize: the caller stores raw.
  [[nodiscard]] bool Compress(void* Dest, std::int32_t DestCapacity, std::int32_t& DestSize, const void* Src,
                              std::int32_t SrcSize, int ZlibLevel);

 private:
  libdeflate_compressor* FCompressor = nullptr;
  int FLevel = -2;
};

class TBlockDecompressor {
 public:
  TBlockDecompressor();
  ~TBlockDecompressor();
  TBlockDecompressor(const TBlockDecompressor&) = delete;
  TBlockDecompressor& operator=(const TBlockDecompressor&) = delete;

  // Inflates a complete zlib stream into at most DestCapacity bytes; false
  // for a damaged stream or one that inflates to more.
  [[nodiscard]] bool Decompress(void* Dest, std::int32_t DestCapacity, std::int32_t& DestSize, const void* Src,
                                std::int32_t SrcSize);

 private:
  libdeflate_decompressor* FDecompressor = nullptr;
};

// Encrypted length of a Length-byte payload: padded to 8, plus the pad byte.
[[nodiscard]] constexpr std::int32_t EncryptedPayloadLength(std::int32_t Length) {
  return Length + (8 - Length % 8) % 8 + 1;
}

// Encrypts Length bytes at Data in place; the buffer must hold
// EncryptedPayloadLength(Length) bytes. Pad bytes are zeros, so the same
// input always gives the same payload. Returns the new length.
std::int32_t EncryptPayload(std::uint8_t* Data, std::int32_t Length, const TBlowfishSchedule& Schedule);

// Decrypts a Length-byte payload in place and returns the plain length.
// Damaged framing (a pad byte above 7, or a length that is no multiple of 8
// plus one) never reads or writes past Length bytes and gives a length that
// cannot match the block's checksum: -1 when nothing sensible is left.
std::int32_t DecryptPayload(std::uint8_t* Data, std::int32_t Length, const TBlowfishSchedule& Schedule);

}  // namespace zindora
