/*
 * Runs a block cipher over a file, a byte array or a string, in ECB, CBC or CFB mode. Run sets up
 * the key and loads the chaining register unless told to keep state, then stages the input in
 * FDataBuffer. ProcessBuffer and RunMode pick the direction and mode, and each mode pushes the
 * data through FWorkBlock one block at a time into the output. FChainRegister carries CBC and CFB
 * state across blocks and across calls. SetKey and the destructor wipe FKey.
 */
#include "support/crypto.h"

#include <string.h>  // explicit_bzero

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

#include "support/file_stream.h"

namespace zindora {

namespace {

// Unlike a plain fill, explicit_bzero is not dropped when the string dies next.
void Wipe(std::string& Text) { explicit_bzero(Text.data(), Text.size()); }

// Builds an IV of CipherBlockSize printable characters, each drawn evenly from '!' through '}'.
std::string RandomIVector() {
  std::random_device Source;
  std::uniform_int_distribution<int> Offset(0, '}' - '!');
  std::string Result(TCrypto::CipherBlockSize, '\0');
  for (auto& Character : Result) Character = static_cast<char>('!' + Offset(Source));
  return Result;
}

void RequireFitsDataBuffer(std::size_t Length) {
  if (Length > TCrypto::DataBufferSize)
    throw std::length_error("Cipher input of " + std::to_string(Length) + " bytes exceeds " +
                            std::to_string(TCrypto::DataBufferSize));
}

// Fills Buffer unless the file ends first; returns the bytes read.
std::size_t ReadChunk(TFileStream& Input, std::uint8_t* Buffer, std::size_t Capacity) {
  std::size_t Filled = 0;
  while (Filled < Capacity) {
    const std::size_t Got = Input.Read(Buffer + Filled, Capacity - Filled);
    // Read returning zero marks end of file, so a short count means the input is used up.
    if (Got == 0) break;
    Filled += Got;
  }
  return Filled;
}

}  // namespace

TCrypto::~TCrypto() { Wipe(FKey); }

// The old key's bytes are cleared before its storage is given up or reused by the move.
void TCrypto::SetKey(std::string Value) {
  Wipe(FKey);
  FKey = std::move(Value);
}

void TCrypto::Encrypt(bool KeepState) { Run(TDirection::Encipher, KeepState); }

void TCrypto::Decrypt(bool KeepState) { Run(TDirection::Decipher, KeepState); }

// With KeepState true, key setup and the register reload are skipped, so this call resumes the
// chain where the last one stopped. ECB keeps no chain and never loads the register.
void TCrypto::Run(TDirection Direction, bool KeepState) {
  if (!KeepState) {
    SetupKey();
    if (FCipherMode != TCipherMode::ECBMode) LoadChainRegister();
  }
  switch (FInputType) {
    case TSourceType::SourceFile:
      ProcessFile(Direction);
      break;
    case TSourceType::SourceByteArray:
      RequireFitsDataBuffer(FInputLength);
      if (FInputLength > 0) std::memcpy(FDataBuffer.data(), FInputBuffer, FInputLength);
      ProcessBuffer(Direction, static_cast<std::uint8_t*>(FOutputBuffer));
      break;
    case TSourceType::SourceString:
      // String input is only enciphered; a decipher request on a string leaves the output
      // untouched.
      if (Direction == TDirection::Decipher) break;
      RequireFitsDataBuffer(FInputString.size());
      FInputLength = static_cast<std::uint16_t>(FInputString.size());
      std::copy(FInputString.begin(), FInputString.end(), FDataBuffer.begin());
      ProcessBuffer(Direction, static_cast<std::uint8_t*>(FOutputBuffer));
      break;
  }
}

// An unset IV is replaced by a random one and kept, so later calls reuse it. An IV shorter than a
// block is zero-filled at the end and a longer one is cut: with a 16-byte block, a 5-byte IV fills
// bytes 0 to 4 and leaves 5 to 15 zero.
void TCrypto::LoadChainRegister() {
  if (FIVector.empty()) FIVector = RandomIVector();
  FChainRegister.fill(0);
  std::memcpy(FChainRegister.data(), FIVector.data(), std::min(FIVector.size(), CipherBlockSize));
}

// Output overwrites FDataBuffer in place. For ECB and CBC, padding raises each chunk's
// FInputLength to whole blocks, and that padded length is what gets written. The loop stops after
// the first short chunk, so a file whose size is a multiple of the buffer ends with an empty pass
// that writes nothing.
void TCrypto::ProcessFile(TDirection Direction) {
  TFileStream Input(FInputFilePath, TFileMode::Read);
  TFileStream Output(FOutputFilePath, TFileMode::Create);
  std::size_t Got = 0;
  do {
    Got = ReadChunk(Input, FDataBuffer.data(), FDataBuffer.size());
    FInputLength = static_cast<std::uint16_t>(Got);
    ProcessBuffer(Direction, FDataBuffer.data());
    Output.WriteBuffer(FDataBuffer.data(), FInputLength);
  } while (Got == FDataBuffer.size());
}

void TCrypto::ProcessBuffer(TDirection Direction, std::uint8_t* Output) {
  if (Direction == TDirection::Encipher)
    EncipherBuffer(Output);
  else
    DecipherBuffer(Output);
}

void TCrypto::EncipherBuffer(std::uint8_t* Output) { RunMode(TDirection::Encipher, Output); }

void TCrypto::DecipherBuffer(std::uint8_t* Output) { RunMode(TDirection::Decipher, Output); }

void TCrypto::RunMode(TDirection Direction, std::uint8_t* Output) {
  switch (FCipherMode) {
    case TCipherMode::ECBMode:
      CodeBook(Direction, Output);
      break;
    case TCipherMode::CBCMode:
      if (Direction == TDirection::Encipher)
        ChainEncipher(Output);
      else
        ChainDecipher(Output);
      break;
    case TCipherMode::CFBMode:
      CipherFeedback(Direction, Output);
      break;
  }
}

// Rounds FInputLength up to whole blocks and zeroes the added bytes: with an 8-byte block, 13
// gives (13 + 7) / 8 * 8 = 16, zeroing bytes 13 to 15. A length already on a boundary, zero
// included, is left as is.
void TCrypto::PadToBlockSize() {
  const std::size_t Padded = (FInputLength + CipherBlockSize - 1) / CipherBlockSize * CipherBlockSize;
  std::fill(FDataBuffer.begin() + FInputLength, FDataBuffer.begin() + static_cast<std::ptrdiff_t>(Padded), 0);
  FInputLength = static_cast<std::uint16_t>(Padded);
}

void TCrypto::TransformWorkBlock(TDirection Direction) {
  if (Direction == TDirection::Encipher)
    EncipherBlock();
  else
    DecipherBlock();
}

void TCrypto::CodeBook(TDirection Direction, std::uint8_t* Output) {
  PadToBlockSize();
  for (std::size_t Offset = 0; Offset < FInputLength; Offset += CipherBlockSize) {
    std::memcpy(FWorkBlock.data(), FDataBuffer.data() + Offset, CipherBlockSize);
    TransformWorkBlock(Direction);
    std::memcpy(Output + Offset, FWorkBlock.data(), CipherBlockSize);
  }
}

// Each padded plaintext block is XORed with FChainRegister, which holds the IV or the previous
// ciphertext block, then enciphered; the result becomes the new register.
void TCrypto::ChainEncipher(std::uint8_t* Output) {
  PadToBlockSize();
  for (std::size_t Offset = 0; Offset < FInputLength; Offset += CipherBlockSize) {
    for (std::size_t Index = 0; Index < CipherBlockSize; ++Index)
      FWorkBlock[Index] = FDataBuffer[Offset + Index] ^ FChainRegister[Index];
    EncipherBlock();
    FChainRegister = FWorkBlock;
    std::memcpy(Output + Offset, FWorkBlock.data(), CipherBlockSize);
  }
}

void TCrypto::ChainDecipher(std::uint8_t* Output) {
  PadToBlockSize();
  for (std::size_t Offset = 0; Offset < FInputLength; Offset += CipherBlockSize) {
    std::memcpy(FWorkBlock.data(), FDataBuffer.data() + Offset, CipherBlockSize);
    DecipherBlock();
    for (std::size_t Index = 0; Index < CipherBlockSize; ++Index) FWorkBlock[Index] ^= FChainRegister[Index];
    // Output may be the data buffer: take the ciphertext before it is overwritten.
    std::memcpy(FChainRegister.data(), FDataBuffer.data() + Offset, CipherBlockSize);
    std::memcpy(Output + Offset, FWorkBlock.data(), CipherBlockSize);
  }
}

// CFB needs no padding: the last chunk may be shorter than a block, and only Count bytes of
// keystream are used and written.
void TCrypto::CipherFeedback(TDirection Direction, std::uint8_t* Output) {
  std::array<std::uint8_t, CipherBlockSize> Chunk{};
  for (std::size_t Offset = 0; Offset < FInputLength; Offset += CipherBlockSize) {
    const std::size_t Count = std::min(CipherBlockSize, FInputLength - Offset);
    const std::uint8_t* Input = FDataBuffer.data() + Offset;
    // Both directions run the forward cipher over the chaining register.
    FWorkBlock = FChainRegister;
    EncipherBlock();
    for (std::size_t Index = 0; Index < Count; ++Index) Chunk[Index] = Input[Index] ^ FWorkBlock[Index];
    // The register takes in the ciphertext: shift it left by Count bytes and
    // append them (a whole block replaces the register).
    const std::uint8_t* Ciphertext = Direction == TDirection::Encipher ? Chunk.data() : Input;
    // With an 8-byte block, a final Count of 3 moves register bytes 3 to 7 down to 0 to 4, and the
    // 3 ciphertext bytes fill 5 to 7.
    std::memmove(FChainRegister.data(), FChainRegister.data() + Count, CipherBlockSize - Count);
    std::memcpy(FChainRegister.data() + CipherBlockSize - Count, Ciphertext, Count);
    std::memcpy(Output + Offset, Chunk.data(), Count);
  }
}

}  // namespace zindora
