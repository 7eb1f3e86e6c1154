#include "support/name_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>

namespace zindora {

namespace {

constexpr char32_t kEscapeBase = 0xF700;
constexpr char32_t kFirstEscape = kEscapeBase + 0x80;
constexpr char32_t kLastEscape = kEscapeBase + 0xFF;
// Longer than any character of the code pages glibc ships.
constexpr std::size_t kMaxCharacterBytes = 8;
constexpr const char* kNative = "UTF-8";

// First byte of a multi-byte UTF-8 sequence: Mask selects the marker bits.
struct TLeadForm {
  unsigned Mask;
  unsigned Marker;
  std::size_t Length;
  char32_t Minimum;
};
constexpr std::array<TLeadForm, 3> kLeadForms{
    {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}}};

struct TCodePoint {
  char32_t Value = 0;
  std::size_t Length = 0;
};

// The code point at the start of Text, or nothing for an invalid, overlong,
// surrogate or truncated sequence.
std::optional<TCodePoint> ReadUtf8(std::string_view Text) {
  const auto Lead = static_cast<unsigned char>(Text.front());
  if (Lead < 0x80) return TCodePoint{Lead, 1};
  const auto Form = std::find_if(kLeadForms.begin(), kLeadForms.end(), [Lead](const TLeadForm& Candidate) {
    return (Lead & Candidate.Mask) == Candidate.Marker;
  });
  if (Form == kLeadForms.end() || Text.size() < Form->Length) return std::nullopt;
  char32_t Value = Lead & ~Form->Mask & 0xFFu;
  for (std::size_t Index = 1; Index < Form->Length; ++Index) {
    const auto Trail = static_cast<unsigned char>(Text[Index]);
    if ((Trail & 0xC0) != 0x80) return std::nullopt;
    Value = (Value << 6) | (Trail & 0x3Fu);
  }
  if (Value < Form->Minimum || Value > 0x10FFFF || (Value >= 0xD800 && Value <= 0xDFFF)) return std::nullopt;
  return TCodePoint{Value, Form->Length};
}

void AppendUtf8(std::string& Text, char32_t Value) {
  const auto Put = [&Text](char32_t Byte) { Text += static_cast<char>(Byte); };
  if (Value < 0x80) {
    Put(Value);
  } else if (Value < 0x800) {
    Put(0xC0 | (Value >> 6));
    Put(0x80 | (Value & 0x3F));
  } else if (Value < 0x10000) {
    Put(0xE0 | (Value >> 12));
    Put(0x80 | ((Value >> 6) & 0x3F));
    Put(0x80 | (Value & 0x3F));
  } else {
    Put(0xF0 | (Value >> 18));
    Put(0x80 | ((Value >> 12) & 0x3F));
    Put(0x80 | ((Value >> 6) & 0x3F));
    Put(0x80 | (Value & 0x3F));
  }
}

bool IsEscape(char32_t Value) { return Value >= kFirstEscape && Value <= kLastEscape; }

// Whether valid UTF-8 Text holds a code point of the escape range.
bool HoldsEscape(std::string_view Text) {
  while (!Text.empty()) {
    const auto Point = ReadUtf8(Text);
    if (!Point || IsEscape(Point->Value)) return true;
    Text.remove_prefix(Point->Length);
  }
  return false;
}

enum class TConversionStatus { Complete, Invalid, Incomplete };

struct TConversion {
  TConversionStatus Status = TConversionStatus::Complete;
  std::string Output;
  // Input bytes converted before the failure (all of them when complete).
  std::size_t Consumed = 0;

  [[nodiscard]] bool Yields(std::string_view Expected) const {
    return Status == TConversionStatus::Complete && Output == Expected;
  }
};

// One iconv descriptor, one direction; used by a single conversion call.
class TIconv {
 public:
  static TIconv Decoder(const std::string& CodePage) { return TIconv(kNative, CodePage.c_str(), CodePage); }
  static TIconv Encoder(const std::string& CodePage) { return TIconv(CodePage.c_str(), kNative, CodePage); }

  ~TIconv() { iconv_close(FHandle); }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;

  // Converts all of Input from the initial shift state, including what the
  // converter holds back until the end of input.
  [[nodiscard]] TConversion Convert(std::string_view Input) {
    iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
    TConversion Result;
    // iconv takes char** for its input but never writes through it.
    char* In = const_cast<char*>(Input.data());
    std::size_t InLeft = Input.size();
    bool Flushing = false;
    for (;;) {
      std::array<char, 256> Chunk{};
      char* Out = Chunk.data();
      std::size_t OutLeft = Chunk.size();
      const std::size_t Done =
          Flushing ? iconv(FHandle, nullptr, nullptr, &Out, &OutLeft) : iconv(FHandle, &In, &InLeft, &Out, &OutLeft);
      const int Error = errno;
      Result.Output.append(Chunk.data(), Out);
      if (Done != static_cast<std::size_t>(-1)) {
        if (Flushing) break;
        Flushing = true;
      } else if (Error != E2BIG) {
        Result.Status = Error == EINVAL ? TConversionStatus::Incomplete : TConversionStatus::Invalid;
        break;
      }
    }
    Result.Consumed = Input.size() - InLeft;
    return Result;
  }

 private:
  TIconv(const char* To, const char* From, const std::string& CodePage) : FHandle(iconv_open(To, From)) {
    if (FHandle != Closed()) return;
    const int Error = errno;
    if (Error == EINVAL) throw EUnsupportedEncoding("Unknown name encoding \"" + CodePage + "\"");
    throw std::system_error(Error, std::generic_category(), "Can not open name encoding \"" + CodePage + "\"");
  }

  static iconv_t Closed() { return reinterpret_cast<iconv_t>(-1); }

  iconv_t FHandle;
};

// Stored names keep "\" and "." at their ASCII bytes, and ToNative relies on
// every byte below 0x80 being a character of its own.
void CheckUsable(const std::string& CodePage) {
  // An empty name would mean the locale's code page, options would replace or
  // drop characters instead of failing.
  if (CodePage.empty() || CodePage.find('/') != std::string::npos) {
    throw EUnsupportedEncoding("Name encoding \"" + CodePage + "\" must be a plain code page name without options");
  }
  TIconv Decoder = TIconv::Decoder(CodePage);
  TIconv Encoder = TIconv::Encoder(CodePage);
  for (int Code = 0; Code < 0x80; ++Code) {
    const std::string Ascii(1, static_cast<char>(Code));
    if (!Decoder.Convert(Ascii).Yields(Ascii) || !Encoder.Convert(Ascii).Yields(Ascii)) {
      throw EUnsupportedEncoding("Name encoding \"" + CodePage + "\" is not ASCII-compatible");
    }
  }
}

struct TCharacter {
  std::size_t Length = 0;
  std::string Utf8;
};

// The character at the start of Bytes when it decodes and encodes back to the
// very same bytes, and does not decode into the escape range.
std::optional<TCharacter> DecodeCharacter(TIconv& Decoder, TIconv& Encoder, std::string_view Bytes) {
  const std::size_t Longest = std::min(Bytes.size(), kMaxCharacterBytes);
  for (std::size_t Length = 1; Length <= Longest; ++Length) {
    const std::string_view Candidate = Bytes.substr(0, Length);
    TConversion Decoded = Decoder.Convert(Candidate);
    if (Decoded.Status == TConversionStatus::Incomplete) continue;
    if (Decoded.Status == TConversionStatus::Invalid || Decoded.Output.empty() || HoldsEscape(Decoded.Output) ||
        !Encoder.Convert(Decoded.Output).Yields(Candidate)) {
      return std::nullopt;
    }
    return TCharacter{Length, std::move(Decoded.Output)};
  }
  return std::nullopt;
}

// Names are mostly ASCII, which every accepted code page keeps as it is:
// such a name needs no converter at all.
bool IsAscii(std::string_view Text) {
  return std::all_of(Text.begin(), Text.end(), [](char Byte) { return static_cast<unsigned char>(Byte) < 0x80; });
}

std::string CodePointName(char32_t Value) {
  std::array<char, 16> Text{};
  std::snprintf(Text.data(), Text.size(), "U+%04X", static_cast<unsigned>(Value));
  return Text.data();
}

}  // namespace

TNameEncoding::TNameEncoding(std::string EncodingName) : FEncodingName(std::move(EncodingName)) {
  CheckUsable(FEncodingName);
}

std::string TNameEncoding::ToNative(const std::string& StoredBytes) const {
  if (IsAscii(StoredBytes)) return StoredBytes;
  TIconv Decoder = TIconv::Decoder(FEncodingName);
  TIconv Encoder = TIconv::Encoder(FEncodingName);
  const std::string_view Stored(StoredBytes);
  std::string Native;
  Native.reserve(Stored.size());
  std::size_t Position = 0;
  while (Position < Stored.size()) {
    const auto Byte = static_cast<unsigned char>(Stored[Position]);
    if (Byte < 0x80) {
      Native += static_cast<char>(Byte);
      ++Position;
    } else if (const auto Character = DecodeCharacter(Decoder, Encoder, Stored.substr(Position))) {
      Native += Character->Utf8;
      Position += Character->Length;
    } else {
      AppendUtf8(Native, kEscapeBase + Byte);
      ++Position;
    }
  }
  return Native;
}

std::string TNameEncoding::ToStored(const std::string& NativeUtf8) const {
  if (IsAscii(NativeUtf8)) return NativeUtf8;
  TIconv Encoder = TIconv::Encoder(FEncodingName);
  const std::string_view Native(NativeUtf8);
  std::string Stored;
  // Text between escapes goes through iconv in one piece.
  const auto EncodeRun = [&](std::size_t First, std::size_t End) {
    const std::string_view Run = Native.substr(First, End - First);
    const TConversion Encoded = Encoder.Convert(Run);
    if (Encoded.Status != TConversionStatus::Complete) {
      const auto Failed = ReadUtf8(Run.substr(Encoded.Consumed));
      throw ENameConversionError("Name \"" + NativeUtf8 + "\" cannot be stored in code page " + FEncodingName + ": " +
                                 CodePointName(Failed ? Failed->Value : 0) + " has no form there");
    }
    Stored += Encoded.Output;
  };
  std::size_t RunStart = 0;
  std::size_t Position = 0;
  while (Position < Native.size()) {
    const auto Point = ReadUtf8(Native.substr(Position));
    if (!Point) throw ENameConversionError("Name \"" + NativeUtf8 + "\" is not valid UTF-8");
    if (IsEscape(Point->Value)) {
      EncodeRun(RunStart, Position);
      Stored += static_cast<char>(Point->Value - kEscapeBase);
      RunStart = Position + Point->Length;
    }
    Position += Point->Length;
  }
  EncodeRun(RunStart, Position);
  return Stored;
}

}  // namespace zindora
