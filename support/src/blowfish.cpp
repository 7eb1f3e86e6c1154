/*
 * Implements the Blowfish key schedule and block cipher. A compile-time unkeyed schedule is filled
 * from a generated table of constant words. FromKey XORs the key into the P-array, then refills
 * the P-array and S-boxes by repeatedly enciphering a running block. EncryptEcb and DecryptEcb
 * work in place on whole 8-byte blocks, eight blocks interleaved and then one at a time. TBlowFish
 * rebuilds its schedule in SetupKey and ciphers its work block through that schedule.
 */
#include "support/blowfish.h"

#include <algorithm>
#include <iterator>

namespace zindora {

namespace {

// Generated at build time by tools/pi_hex_digits.
constexpr std::uint32_t kPiWords[] = {
#include "support/blowfish_constants.inc"
};

constexpr std::size_t kPArrayLength = std::tuple_size_v<decltype(TBlowfishSchedule::PArray)>;
constexpr std::size_t kSBoxLength = 256;
// The generated table must hold exactly the P-array followed by four S-boxes, so MakeUnkeyed can
// neither read past it nor leave entries unfilled.
static_assert(std::size(kPiWords) == kPArrayLength + 4 * kSBoxLength);

// Takes words from the table in order: first the P-array, then S-boxes 0 to 3.
constexpr TBlowfishSchedule MakeUnkeyed() {
  TBlowfishSchedule Result{};
  const std::uint32_t* Next = std::begin(kPiWords);
  std::copy_n(Next, kPArrayLength, Result.PArray.begin());
  Next += kPArrayLength;
  for (auto& Box : Result.SBoxes) {
    std::copy_n(Next, kSBoxLength, Box.begin());
    Next += kSBoxLength;
  }
  return Result;
}

constexpr TBlowfishSchedule kUnkeyed = MakeUnkeyed();

using TSBoxes = decltype(TBlowfishSchedule::SBoxes);
using TPArray = decltype(TBlowfishSchedule::PArray);

// The bytes of X, from high to low, index S-boxes 0 to 3. The additions wrap modulo 2^32 because
// the arithmetic is unsigned.
inline std::uint32_t RoundFunction(const TSBoxes& S, std::uint32_t X) {
  return ((S[0][X >> 24] + S[1][(X >> 16) & 0xFFu]) ^ S[2][(X >> 8) & 0xFFu]) + S[3][X & 0xFFu];
}

// The first four bytes of a block form the left half, read most significant byte first.
inline std::uint32_t LoadBigEndian(const std::uint8_t* Bytes) {
  return std::uint32_t{Bytes[0]} << 24 | std::uint32_t{Bytes[1]} << 16 | std::uint32_t{Bytes[2]} << 8 | Bytes[3];
}

inline void StoreBigEndian(std::uint8_t* Bytes, std::uint32_t Value) {
  Bytes[0] = static_cast<std::uint8_t>(Value >> 24);
  Bytes[1] = static_cast<std::uint8_t>(Value >> 16);
  Bytes[2] = static_cast<std::uint8_t>(Value >> 8);
  Bytes[3] = static_cast<std::uint8_t>(Value);
}

enum class TCipherDirection { Encipher, Decipher };

// Deciphering is enciphering with the P-array reversed.
template <TCipherDirection Direction>
constexpr std::size_t KeyIndex(std::size_t Step) {
  // With an 18-entry P-array, deciphering uses P[17] at step 0 and P[0] at step 17.
  return Direction == TCipherDirection::Encipher ? Step : kPArrayLength - 1 - Step;
}

// The 16 rounds on Groups independent blocks side by side. One block's
// rounds are a chain of dependent S-box lookups; interleaving blocks lets
// the lookups of the others fill the wait.
template <TCipherDirection Direction, std::size_t Groups>
inline void CipherGroups(const TSBoxes& S, const TPArray& P, std::array<std::uint32_t, Groups>& Left,
                         std::array<std::uint32_t, Groups>& Right) {
  for (auto& Half : Left) Half ^= P[KeyIndex<Direction>(0)];
  // Each pass runs two rounds, so the halves change roles without being swapped. Eight passes give
  // rounds 1 to 16.
  for (std::size_t Round = 1; Round < 17; Round += 2) {
    for (std::size_t Group = 0; Group < Groups; ++Group)
      Right[Group] ^= RoundFunction(S, Left[Group]) ^ P[KeyIndex<Direction>(Round)];
    for (std::size_t Group = 0; Group < Groups; ++Group)
      Left[Group] ^= RoundFunction(S, Right[Group]) ^ P[KeyIndex<Direction>(Round + 1)];
  }
  // Swaps the halves, which undoes the exchange after the last round, and XORs the final key word
  // into what becomes the left half.
  for (std::size_t Group = 0; Group < Groups; ++Group) {
    const std::uint32_t Swapped = Right[Group] ^ P[KeyIndex<Direction>(17)];
    Right[Group] = Left[Group];
    Left[Group] = Swapped;
  }
}

template <TCipherDirection Direction, std::size_t Groups>
inline void CipherInPlace(const TSBoxes& S, const TPArray& P, std::uint8_t* Data) {
  std::array<std::uint32_t, Groups> Left;
  std::array<std::uint32_t, Groups> Right;
  for (std::size_t Group = 0; Group < Groups; ++Group) {
    Left[Group] = LoadBigEndian(Data + 8 * Group);
    Right[Group] = LoadBigEndian(Data + 8 * Group + 4);
  }
  CipherGroups<Direction>(S, P, Left, Right);
  for (std::size_t Group = 0; Group < Groups; ++Group) {
    StoreBigEndian(Data + 8 * Group, Left[Group]);
    StoreBigEndian(Data + 8 * Group + 4, Right[Group]);
  }
}

constexpr std::size_t kInterleavedGroups = 8;

template <TCipherDirection Direction>
void CipherEcb(const TBlowfishSchedule& Schedule, std::uint8_t* Data, std::size_t Length) {
  // The keys are copied: the byte stores into Data could alias the schedule,
  // and the compiler would reload them after every batch.
  const TSBoxes& S = Schedule.SBoxes;
  const TPArray P = Schedule.PArray;
  std::size_t Offset = 0;
  // Handles 64-byte batches while whole batches remain, then single blocks. A tail of fewer than 8
  // bytes is left as it is.
  for (; Offset + 8 * kInterleavedGroups <= Length; Offset += 8 * kInterleavedGroups)
    CipherInPlace<Direction, kInterleavedGroups>(S, P, Data + Offset);
  for (; Offset + 8 <= Length; Offset += 8) CipherInPlace<Direction, 1>(S, P, Data + Offset);
}

template <TCipherDirection Direction>
void CipherHalves(const TBlowfishSchedule& Schedule, std::uint32_t& Left, std::uint32_t& Right) {
  // One-element groups let a single block reuse the same round code.
  std::array<std::uint32_t, 1> LeftGroup{Left};
  std::array<std::uint32_t, 1> RightGroup{Right};
  CipherGroups<Direction>(Schedule.SBoxes, Schedule.PArray, LeftGroup, RightGroup);
  Left = LeftGroup[0];
  Right = RightGroup[0];
}

}  // namespace

bool TBlowfishSchedule::IsUsableKey(std::string_view Key) {
  return Key.size() >= MinKeyLength && Key.size() <= MaxKeyLength;
}

const TBlowfishSchedule& TBlowfishSchedule::Unkeyed() { return kUnkeyed; }

TBlowfishSchedule TBlowfishSchedule::FromKey(std::string_view Key) {
  TBlowfishSchedule Result = kUnkeyed;
  // A key whose length is outside MinKeyLength..MaxKeyLength yields the unkeyed schedule
  // unchanged.
  if (!IsUsableKey(Key)) return Result;

  // The key bytes are taken cyclically, four to a big-endian word.
  std::size_t Position = 0;
  for (auto& Word : Result.PArray) {
    std::uint32_t KeyWord = 0;
    for (int Byte = 0; Byte < 4; ++Byte) {
      // Wraps around the key. For "abc" the words are built from a,b,c,a, then b,c,a,b, and so on.
      KeyWord = KeyWord << 8 | static_cast<std::uint8_t>(Key[Position]);
      Position = (Position + 1) % Key.size();
    }
    Word ^= KeyWord;
  }

  // The refill starts from an all-zero block. Each Encipher call sees the entries already
  // replaced, so the order matters: P-array first, then S-boxes 0 to 3.
  std::uint32_t Left = 0;
  std::uint32_t Right = 0;
  const auto Refill = [&](auto& Table) {
    for (std::size_t Index = 0; Index < Table.size(); Index += 2) {
      Result.Encipher(Left, Right);
      Table[Index] = Left;
      Table[Index + 1] = Right;
    }
  };
  Refill(Result.PArray);
  for (auto& Box : Result.SBoxes) Refill(Box);
  return Result;
}

void TBlowfishSchedule::Encipher(std::uint32_t& Left, std::uint32_t& Right) const {
  CipherHalves<TCipherDirection::Encipher>(*this, Left, Right);
}

void TBlowfishSchedule::Decipher(std::uint32_t& Left, std::uint32_t& Right) const {
  CipherHalves<TCipherDirection::Decipher>(*this, Left, Right);
}

void TBlowfishSchedule::EncryptEcb(std::uint8_t* Data, std::size_t Length) const {
  CipherEcb<TCipherDirection::Encipher>(*this, Data, Length);
}

void TBlowfishSchedule::DecryptEcb(std::uint8_t* Data, std::size_t Length) const {
  CipherEcb<TCipherDirection::Decipher>(*this, Data, Length);
}

void TBlowFish::EncipherBlock() { FSchedule.EncryptEcb(WorkBlock().data(), CipherBlockSize); }

void TBlowFish::DecipherBlock() { FSchedule.DecryptEcb(WorkBlock().data(), CipherBlockSize); }

void TBlowFish::SetupKey() {
  // A key that FromKey would ignore is cleared first, so the stored key no longer holds the
  // rejected bytes.
  if (!TBlowfishSchedule::IsUsableKey(Key())) SetKey({});
  FSchedule = TBlowfishSchedule::FromKey(Key());
}

}  // namespace zindora
