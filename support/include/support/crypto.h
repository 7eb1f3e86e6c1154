// An abstract 64-bit block cipher with three modes of operation (ECB, CBC,
// CFB) over three kinds of input: a file, a caller's byte buffer or a string.
// A subclass (TBlowFish) supplies the block cipher and its key schedule.
//
// Ownership: the caller owns InputBuffer and OutputBuffer; OutputBuffer must
// hold InputLength rounded up to a multiple of 8 bytes, since ECB and CBC pad
// the data with zero bytes. The instance owns its key, schedule, chaining
// register and a 4096-byte work buffer; the key is wiped on destruction.
//
// Threading: one thread at a time per instance.
//
//   zindora::TBlowFish Cipher;
//   Cipher.SetKey("a key of 8 to 65 chars");
//   Cipher.SetInputType(zindora::TSourceType::SourceByteArray);
//   Cipher.SetInputBuffer(Data);
//   Cipher.SetOutputBuffer(Data);
//   Cipher.SetInputLength(16);
//   Cipher.Encrypt(false);  // false: rebuild the key schedule first
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace zindora {

enum class TSourceType { SourceFile, SourceByteArray, SourceString };
enum class TCipherMode { ECBMode, CBCMode, CFBMode };

class TCrypto {
 public:
  static constexpr std::size_t CipherBlockSize = 8;
  // Largest InputLength for byte-array and string input.
  static constexpr std::size_t DataBufferSize = 4096;

  virtual ~TCrypto();
  TCrypto(const TCrypto&) = delete;
  TCrypto& operator=(const TCrypto&) = delete;

  // The key's characters are the key bytes; the previous key is wiped.
  void SetKey(std::string Value);

  [[nodiscard]] TSourceType InputType() const { return FInputType; }
  void SetInputType(TSourceType Value) { FInputType = Value; }
  [[nodiscard]] const std::string& InputFilePath() const { return FInputFilePath; }
  void SetInputFilePath(std::string Value) { FInputFilePath = std::move(Value); }
  // Created or truncated by file processing.
  [[nodiscard]] const std::string& OutputFilePath() const { return FOutputFilePath; }
  void SetOutputFilePath(std::string Value) { FOutputFilePath = std::move(Value); }
  [[nodiscard]] const std::string& InputString() const { return FInputString; }
  void SetInputString(std::string Value) { FInputString = std::move(Value); }
  // Bytes to process for byte-array input. Set by the component for string
  // and file input; ECB and CBC round it up to a multiple of 8.
  [[nodiscard]] std::uint16_t InputLength() const { return FInputLength; }
  void SetInputLength(std::uint16_t Value) { FInputLength = Value; }
  [[nodiscard]] TCipherMode CipherMode() const { return FCipherMode; }
  void SetCipherMode(TCipherMode Value) { FCipherMode = Value; }
  // The first 8 characters are the IV bytes, a shorter IV is zero-filled.
  // Left empty, CBC and CFB fill it with 8 random characters '!'..'}'.
  [[nodiscard]] const std::string& IVector() const { return FIVector; }
  void SetIVector(std::string Value) { FIVector = std::move(Value); }
  [[nodiscard]] const void* InputBuffer() const { return FInputBuffer; }
  void SetInputBuffer(const void* Value) { FInputBuffer = Value; }
  [[nodiscard]] void* OutputBuffer() const { return FOutputBuffer; }
  void SetOutputBuffer(void* Value) { FOutputBuffer = Value; }

  // Enciphers the input. KeepState false rebuilds the key schedule and, in
  // CBC and CFB, reloads the chaining register from the IV; true continues
  // where the previous call stopped, so an input can be fed in pieces.
  // Raises std::length_error when byte-array or string input exceeds
  // DataBufferSize, EStreamError subclasses for file errors (the files stay
  // as far as they got).
  void Encrypt(bool KeepState);
  // The same with decipherment. String input is not deciphered: the call
  // only sets up the key and IV.
  void Decrypt(bool KeepState);

 protected:
  TCrypto() = default;

  virtual void EncipherBlock() = 0;
  virtual void DecipherBlock() = 0;
  // Builds the key schedule; a key the cipher cannot use is cleared.
  virtual void SetupKey() = 0;
  // Process InputLength bytes of the data buffer into Output by CipherMode.
  // Output may be the data buffer itself.
  virtual void EncipherBuffer(std::uint8_t* Output);
  virtual void DecipherBuffer(std::uint8_t* Output);

  [[nodiscard]] const std::string& Key() const { return FKey; }
  std::array<std::uint8_t, CipherBlockSize>& WorkBlock() { return FWorkBlock; }

 private:
  enum class TDirection { Encipher, Decipher };

  void Run(TDirection Direction, bool KeepState);
  void LoadChainRegister();
  void ProcessFile(TDirection Direction);
  void ProcessBuffer(TDirection Direction, std::uint8_t* Output);
  // Zero-fills the data buffer up to the next multiple of the block size
  // and makes that the input length.
  void PadToBlockSize();
  void RunMode(TDirection Direction, std::uint8_t* Output);
  void TransformWorkBlock(TDirection Direction);
  void CodeBook(TDirection Direction, std::uint8_t* Output);
  void ChainEncipher(std::uint8_t* Output);
  void ChainDecipher(std::uint8_t* Output);
  void CipherFeedback(TDirection Direction, std::uint8_t* Output);

  std::string FKey;
  TSourceType FInputType = TSourceType::SourceFile;
  std::string FInputFilePath;
  std::string FOutputFilePath;
  std::string FInputString;
  std::uint16_t FInputLength = 0;
  TCipherMode FCipherMode = TCipherMode::ECBMode;
  std::string FIVector;
  const void* FInputBuffer = nullptr;
  void* FOutputBuffer = nullptr;

  std::array<std::uint8_t, CipherBlockSize> FChainRegister{};
  std::array<std::uint8_t, CipherBlockSize> FWorkBlock{};
  std::array<std::uint8_t, DataBufferSize> FDataBuffer{};
};

}  // namespace zindora
