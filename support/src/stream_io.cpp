/*
 * Reads and writes fixed-width integers, bytes, extended reals and length-prefixed strings on a
 * TStream, each as raw bytes through ReadBuffer and WriteBuffer. Each Write function is read back
 * by its matching Read function in the same order.
 */
#include "support/stream_io.h"

#include "support/extended_real.h"

namespace zindora {

std::int32_t ReadInt32(TStream& Stream) {
  std::uint8_t Bytes[4];
  Stream.ReadBuffer(Bytes, sizeof Bytes);
  // The unsigned value is reinterpreted as signed, so 0xFFFFFFFF reads as -1.
  return static_cast<std::int32_t>(LoadUInt32(Bytes));
}

void WriteInt32(TStream& Stream, std::int32_t Value) {
  std::uint8_t Bytes[4];
  StoreUInt32(Bytes, static_cast<std::uint32_t>(Value));
  Stream.WriteBuffer(Bytes, sizeof Bytes);
}

std::uint16_t ReadInt16(TStream& Stream) {
  std::uint8_t Bytes[2];
  Stream.ReadBuffer(Bytes, sizeof Bytes);
  return LoadUInt16(Bytes);
}

void WriteInt16(TStream& Stream, std::uint16_t Value) {
  std::uint8_t Bytes[2];
  StoreUInt16(Bytes, Value);
  Stream.WriteBuffer(Bytes, sizeof Bytes);
}

std::uint8_t ReadByte(TStream& Stream) {
  std::uint8_t Value = 0;
  Stream.ReadBuffer(&Value, 1);
  return Value;
}

void WriteByte(TStream& Stream, std::uint8_t Value) { Stream.WriteBuffer(&Value, 1); }

double ReadExtended(TStream& Stream) {
  TExtendedBytes Bytes{};
  Stream.ReadBuffer(Bytes.data(), Bytes.size());
  return ExtendedToDouble(Bytes);
}

void WriteExtended(TStream& Stream, double Value) {
  const TExtendedBytes Bytes = DoubleToExtended(Value);
  Stream.WriteBuffer(Bytes.data(), Bytes.size());
}

std::string ReadCountedString(TStream& Stream, std::int32_t MaxLength) {
  const std::int32_t Length = ReadInt32(Stream);
  // The length is checked before allocating, so a corrupt prefix cannot make it allocate up to 2
  // GB.
  if (Length < 0 || Length > MaxLength)
    throw EReadError("Stream read error: string length " + std::to_string(Length) + " is out of range");
  std::string Value(static_cast<std::size_t>(Length), '\0');
  Stream.ReadBuffer(Value.data(), Value.size());
  return Value;
}

void WriteCountedString(TStream& Stream, const std::string& Value) {
  // The 32-bit count is written first, matching what ReadCountedString expects.
  WriteInt32(Stream, static_cast<std::int32_t>(Value.size()));
  Stream.WriteBuffer(Value.data(), Value.size());
}

}  // namespace zindora
