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
static_assert(std::size(kPiWords) == kPArrayLength + 4 * kSBoxLength);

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

inline std::uint32_t RoundFunction(const TBlowfishSchedule& Schedule, std::uint32_t X) {
  const auto& S = Schedule.SBoxes;
  return ((S[0][X >> 24] + S[1][(X >> 16) & 0xFFu]) ^ S[2][(X >> 8) & 0xFFu]) + S[3][X & 0xFFu];
}

inline std::uint32_t LoadBigEndian(const std::uint8_t* Bytes) {
  return std::uint32_t{Bytes[0]} << 24 | std::uint32_t{Bytes[1]} << 16 | std::uint32_t{Bytes[2]} << 8 | Bytes[3];
}

inline void StoreBigEndian(std::uint8_t* Bytes, std::uint32_t Value) {
  Bytes[0] = static_cast<std::uint8_t>(Value >> 24);
  Bytes[1] = static_cast<std::uint8_t>(Value >> 16);
  Bytes[2] = static_cast<std::uint8_t>(Value >> 8);
  Bytes[3] = static_cast<std::uint8_t>(Value);
}

template <typename TBlockOperation>
void ForEachGroup(std::uint8_t* Data, std::size_t Length, TBlockOperation Operation) {
  for (std::size_t Offset = 0; Offset + 8 <= Length; Offset += 8) {
    std::uint32_t Left = LoadBigEndian(Data + Offset);
    std::uint32_t Right = LoadBigEndian(Data + Offset + 4);
    Operation(Left, Right);
    StoreBigEndian(Data + Offset, Left);
    StoreBigEndian(Data + Offset + 4, Right);
  }
}

}  // namespace

bool TBlowfishSchedule::IsUsableKey(std::string_view Key) {
  return Key.size() >= MinKeyLength && Key.size() <= MaxKeyLength;
}

const TBlowfishSchedule& TBlowfishSchedule::Unkeyed() { return kUnkeyed; }

TBlowfishSchedule TBlowfishSchedule::FromKey(std::string_view Key) {
  TBlowfishSchedule Result = kUnkeyed;
  if (!IsUsableKey(Key)) return Result;

  // The key bytes are taken cyclically, four to a big-endian word.
  std::size_t Position = 0;
  for (auto& Word : Result.PArray) {
    std::uint32_t KeyWord = 0;
    for (int Byte = 0; Byte < 4; ++Byte) {
      KeyWord = KeyWord << 8 | static_cast<std::uint8_t>(Key[Position]);
      Position = (Position + 1) % Key.size();
    }
    Word ^= KeyWord;
  }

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
  std::uint32_t L = Left ^ PArray[0];
  std::uint32_t R = Right;
  for (std::size_t Round = 1; Round < 17; Round += 2) {
    R ^= RoundFunction(*this, L) ^ PArray[Round];
    L ^= RoundFunction(*this, R) ^ PArray[Round + 1];
  }
  Left = R ^ PArray[17];
  Right = L;
}

void TBlowfishSchedule::Decipher(std::uint32_t& Left, std::uint32_t& Right) const {
  std::uint32_t L = Left ^ PArray[17];
  std::uint32_t R = Right;
  for (std::size_t Round = 16; Round > 0; Round -= 2) {
    R ^= RoundFunction(*this, L) ^ PArray[Round];
    L ^= RoundFunction(*this, R) ^ PArray[Round - 1];
  }
  Left = R ^ PArray[0];
  Right = L;
}

void TBlowfishSchedule::EncryptEcb(std::uint8_t* Data, std::size_t Length) const {
  ForEachGroup(Data, Length, [this](std::uint32_t& Left, std::uint32_t& Right) { Encipher(Left, Right); });
}

void TBlowfishSchedule::DecryptEcb(std::uint8_t* Data, std::size_t Length) const {
  ForEachGroup(Data, Length, [this](std::uint32_t& Left, std::uint32_t& Right) { Decipher(Left, Right); });
}

void TBlowFish::EncipherBlock() { FSchedule.EncryptEcb(WorkBlock().data(), CipherBlockSize); }

void TBlowFish::DecipherBlock() { FSchedule.DecryptEcb(WorkBlock().data(), CipherBlockSize); }

void TBlowFish::SetupKey() {
  if (!TBlowfishSchedule::IsUsableKey(Key())) SetKey({});
  FSchedule = TBlowfishSchedule::FromKey(Key());
}

}  // namespace zindora
