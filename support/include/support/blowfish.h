// Blowfish: the standard 16-round cipher with big-endian halves, as the
// TCrypto component TBlowFish and as a reusable key schedule.
//
// TBlowfishSchedule holds the P-array and the four S-boxes. FromKey runs the
// full key schedule (521 encipherments); copying a schedule is much cheaper,
// so a caller that enciphers many pieces under one key computes it once and
// either installs it in a TBlowFish (SetSchedule, then Encrypt(true)) or
// calls EncryptEcb/DecryptEcb on it directly. Keys shorter than 8 or longer
// than 65 characters give the unkeyed tables (the hexadecimal digits of pi).
//
// Threading: a const TBlowfishSchedule may be shared by any number of
// threads; a TBlowFish is used by one thread at a time.
//
//   const auto Schedule = zindora::TBlowfishSchedule::FromKey(Key);
//   Schedule.EncryptEcb(Payload, PaddedLength);  // same bytes as TBlowFish in ECBMode
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/crypto.h"

namespace zindora {

struct TBlowfishSchedule {
  static constexpr std::size_t MinKeyLength = 8;
  static constexpr std::size_t MaxKeyLength = 65;

  std::array<std::uint32_t, 18> PArray;
  std::array<std::array<std::uint32_t, 256>, 4> SBoxes;

  // True when Key has MinKeyLength..MaxKeyLength characters.
  [[nodiscard]] static bool IsUsableKey(std::string_view Key);
  // The initial tables, unchanged by any key.
  [[nodiscard]] static const TBlowfishSchedule& Unkeyed();
  // The schedule of Key, or Unkeyed() for a key that is not usable.
  [[nodiscard]] static TBlowfishSchedule FromKey(std::string_view Key);

  // One block given as its two big-endian halves.
  void Encipher(std::uint32_t& Left, std::uint32_t& Right) const;
  void Decipher(std::uint32_t& Left, std::uint32_t& Right) const;
  // ECB in place over the Length / 8 whole groups of Data; trailing bytes of
  // a partial group are left untouched.
  void EncryptEcb(std::uint8_t* Data, std::size_t Length) const;
  void DecryptEcb(std::uint8_t* Data, std::size_t Length) const;

  [[nodiscard]] bool operator==(const TBlowfishSchedule&) const = default;
};

class TBlowFish final : public TCrypto {
 public:
  // Starts with the unkeyed tables, ECB mode and file input.
  TBlowFish() : FSchedule(TBlowfishSchedule::Unkeyed()) {}

  // The schedule the last key setup (or SetSchedule) left.
  [[nodiscard]] const TBlowfishSchedule& Schedule() const { return FSchedule; }
  // Installs a schedule computed earlier; Encrypt(true) and Decrypt(true)
  // then run under it. The next call with KeepState false replaces it.
  void SetSchedule(const TBlowfishSchedule& Value) { FSchedule = Value; }

  // ECB under the current schedule, byte for byte what Encrypt/Decrypt give
  // in ECBMode for whole groups, without the component's buffer copies.
  void EncryptEcb(std::uint8_t* Data, std::size_t Length) const { FSchedule.EncryptEcb(Data, Length); }
  void DecryptEcb(std::uint8_t* Data, std::size_t Length) const { FSchedule.DecryptEcb(Data, Length); }

 private:
  void EncipherBlock() override;
  void DecipherBlock() override;
  void SetupKey() override;

  TBlowfishSchedule FSchedule;
};

}  // namespace zindora
