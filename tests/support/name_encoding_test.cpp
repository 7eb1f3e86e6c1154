/*
 * Tests TNameEncoding, which turns names stored as code-page bytes (GB18030 by default) into UTF-8
 * native names and back. Undecodable bytes become the private-use code points U+F780 to U+F7FF,
 * one per byte (the byte plus 0xF700), so any stored byte string survives ToNative followed by
 * ToStored. Native text must be valid UTF-8 with a form in the code page, or ENameConversionError
 * is thrown.
 */
#include "support/name_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zindora {
namespace {

struct TNamePair {
  const char* Label;
  std::string Stored;
  std::string Native;
};

// UTF-8 form of one code point, written apart from the code under test.
std::string Utf8Of(char32_t Value) {
  if (Value < 0x80) return std::string(1, static_cast<char>(Value));
  const int Trail = Value < 0x800 ? 1 : (Value < 0x10000 ? 2 : 3);
  // The lead byte's marker bits come from shifting 0xFF00 and keeping the low byte: one trail byte
  // gives 0xC0, two give 0xE0, three give 0xF0. For U+20AC, Trail is 2, so the lead is 0xE0|2 =
  // 0xE2, and the loop then adds 0x82 and 0xAC.
  std::string Bytes(1, static_cast<char>((0xFF00u >> (Trail + 1)) | (Value >> (6 * Trail))));
  for (int Index = Trail - 1; Index >= 0; --Index) {
    Bytes += static_cast<char>(0x80u | ((Value >> (6 * Index)) & 0x3Fu));
  }
  return Bytes;
}

void ExpectBothWays(const TNameEncoding& Encoding, const TNamePair& Pair) {
  SCOPED_TRACE(Pair.Label);
  EXPECT_EQ(Encoding.ToNative(Pair.Stored), Pair.Native);
  EXPECT_EQ(Encoding.ToStored(Pair.Native), Pair.Stored);
}

TEST(NameEncodingTest, DefaultsToGb18030) { EXPECT_EQ(TNameEncoding().EncodingName(), "GB18030"); }

TEST(NameEncodingTest, ChineseNamesMatchTheirGbkBytes) {
  const TNameEncoding Encoding;
  const std::vector<TNamePair> Pairs = {
      {"single characters", "\xD6\xD0", "中"},
      {"", "\xCE\xC4", "文"},
      {"name with space and extension", "\xD6\xD0\xCE\xC4 \xCE\xC4\xBC\xFE.txt", "中文 文件.txt"},
      {"stored path keeps its separators", "\xD6\xD0\\\xCE\xC4\\a.txt", "中\\文\\a.txt"},
      {"four-byte form outside GBK", "\x94\x39\xFC\x36.png", "😀.png"},
  };
  for (const TNamePair& Pair : Pairs) ExpectBothWays(Encoding, Pair);
}

TEST(NameEncodingTest, TrailByteThatLooksLikeABackslashStaysInsideItsCharacter) {
  const TNameEncoding Encoding;
  // 0x5C is the ASCII backslash; decoding must take it as the trail byte of a two-byte character,
  // not as a path separator.
  const std::string Native = Encoding.ToNative("\x81\x5C");
  EXPECT_EQ(Native, "乗");
  EXPECT_EQ(Encoding.ToStored(Native), "\x81\x5C");
}

TEST(NameEncodingTest, AsciiPassesUnchanged) {
  const TNameEncoding Encoding;
  std::string Ascii;
  for (int Code = 0; Code < 0x80; ++Code) Ascii += static_cast<char>(Code);
  EXPECT_EQ(Encoding.ToNative(Ascii), Ascii);
  EXPECT_EQ(Encoding.ToStored(Ascii), Ascii);
  EXPECT_EQ(Encoding.ToNative(""), "");
  EXPECT_EQ(Encoding.ToStored(""), "");
}

TEST(NameEncodingTest, UndecodableBytesAreEscapedAndComeBackByteForByte) {
  const TNameEncoding Encoding;
  // Each byte that cannot start or complete a character becomes U+F700 plus that byte, and
  // decoding resumes at the next byte. So the 0x7F after lead 0xD6 stays ASCII, and a cut
  // four-byte form keeps its '0' plain.
  const std::vector<TNamePair> Pairs = {
      {"byte never used by the code page", "\x80", "\uF780"},
      {"highest byte",
       "a\xFF"
       "b",
       "a\uF7FF"
       "b"},
      {"truncated double-byte character at the end", "ab\xD6", "ab\uF7D6"},
      {"complete character, then a truncated one", "\xD6\xD0\xCE", "中\uF7CE"},
      {"lead byte followed by an invalid trail byte",
       "\xD6\x7F"
       "x",
       "\uF7D6\x7F"
       "x"},
      {"truncated four-byte form", "\x81\x30",
       "\uF781"
       "0"},
      {"four-byte form cut after three bytes", "\x81\x30\x81",
       "\uF781"
       "0\uF781"},
      {"several bad bytes in a row", "\xFF\xFF\x80", "\uF7FF\uF7FF\uF780"},
      // GB18030 form of U+F7D6 would read like an escape: its bytes are escaped instead.
      {"character inside the escape range", "\x83\x39\xE1\x33",
       "\uF783"
       "9\uF7E1"
       "3"},
  };
  // In the last pair, a valid character that decodes into the escape range is shown byte by byte
  // instead, with its 0x39 and 0x33 as the digits 9 and 3, so ToStored returns the same four
  // bytes.
  for (const TNamePair& Pair : Pairs) ExpectBothWays(Encoding, Pair);
}

TEST(NameEncodingTest, EscapeCodePointsInNativeNamesBecomeRawBytes) {
  // The documented price of the escape: such a native name reads back as the
  // character those raw bytes spell.
  const TNameEncoding Encoding;
  // ToStored turns each escape into its raw byte, so a native name written as U+F7D6 U+F7D0 comes
  // back as a real character, not as itself. U+F77F and U+F800 lie just outside U+F780 to U+F7FF
  // and round-trip unchanged.
  EXPECT_EQ(Encoding.ToStored("\uF7D6\uF7D0"), "\xD6\xD0");
  EXPECT_EQ(Encoding.ToNative("\xD6\xD0"), "中");
  // Just outside the range: an ordinary private-use character.
  EXPECT_EQ(Encoding.ToNative(Encoding.ToStored("\uF77F\uF800")), "\uF77F\uF800");
}

TEST(NameEncodingTest, EveryByteStringRoundTrips) {
  std::mt19937 Random(4664);
  // Mostly high bytes, so lead and trail bytes meet in every combination.
  std::uniform_int_distribution<int> Length(0, 16);
  // Values 0x100 to 0x17F fold onto 0x80 to 0xFF (0x123 becomes 0xA3), so two thirds of the bytes
  // are high. The fixed seeds keep failing rounds reproducible.
  std::uniform_int_distribution<int> Byte(0, 0x17F);
  for (const char* CodePage : {"GB18030", "CP932", "BIG5-HKSCS", "CP1252"}) {
    const TNameEncoding Encoding(CodePage);
    for (int Round = 0; Round < 10000; ++Round) {
      std::string Stored;
      for (int Index = Length(Random); Index > 0; --Index) {
        const int Value = Byte(Random);
        Stored += static_cast<char>(Value < 0x100 ? Value : 0x80 | (Value & 0x7F));
      }
      ASSERT_EQ(Encoding.ToStored(Encoding.ToNative(Stored)), Stored)
          << CodePage << ", round " << Round << ": " << testing::PrintToString(Stored);
    }
  }
}

TEST(NameEncodingTest, UnicodeNamesRoundTripThroughGb18030) {
  const TNameEncoding Encoding;
  std::mt19937 Random(1503);
  std::uniform_int_distribution<int> Length(1, 12);
  std::uniform_int_distribution<std::uint32_t> CodePoint(0x20, 0x10FFFF);
  for (int Round = 0; Round < 5000; ++Round) {
    std::string Native;
    for (int Count = Length(Random); Count > 0;) {
      const char32_t Value = CodePoint(Random);
      // Surrogates are no characters; the private use area holds the escapes.
      if ((Value >= 0xD800 && Value <= 0xDFFF) || (Value >= 0xE000 && Value <= 0xF8FF)) continue;
      Native += Utf8Of(Value);
      --Count;
    }
    ASSERT_EQ(Encoding.ToNative(Encoding.ToStored(Native)), Native) << "round " << Round;
  }
}

TEST(NameEncodingTest, OtherCodePagesWork) {
  const TNameEncoding Windows("CP1252");
  const std::vector<TNamePair> Pairs = {
      {"accented letter", "caf\xE9", "café"},
      {"euro sign", "\x80 5", "€ 5"},
      {"byte CP1252 leaves undefined", "a\x81", "a\uF781"},
  };
  for (const TNamePair& Pair : Pairs) ExpectBothWays(Windows, Pair);

  // CP932 has duplicate forms (NEC and IBM rows): only the form a character
  // encodes to is shown as that character, the other one is escaped.
  const TNameEncoding Japanese("CP932");
  ExpectBothWays(Japanese, {"canonical form", "\x81\xE0", "≒"});
  ExpectBothWays(Japanese, {"duplicate form", "\x87\x90", "\uF787\uF790"});

  const TNameEncoding Latin1("ISO-8859-1");
  // Latin-1 defines all 256 bytes, so nothing is escaped and 0x80 becomes U+0080.
  ExpectBothWays(Latin1, {"every byte is a character", "\xE9\xFF\x80", "é\u00FF\u0080"});
}

TEST(NameEncodingTest, NamesWithoutAFormInTheCodePageAreRefused) {
  const TNameEncoding Windows("CP1252");
  try {
    (void)Windows.ToStored("photo 😀.jpg");
    FAIL() << "an emoji has no CP1252 form";
  } catch (const ENameConversionError& Error) {
    // The message must carry the whole name, the offending code point written as U+ and hex, and
    // the code page name.
    const std::string Message = Error.what();
    EXPECT_NE(Message.find("photo 😀.jpg"), std::string::npos) << Message;
    EXPECT_NE(Message.find("U+1F600"), std::string::npos) << Message;
    EXPECT_NE(Message.find("CP1252"), std::string::npos) << Message;
  }
}

TEST(NameEncodingTest, InvalidUtf8NativeNamesAreRefused) {
  const TNameEncoding Encoding;
  const std::vector<std::string> Invalid = {
      "\xE4\xB8",  // truncated sequence
      "a\x80"
      "b",                 // stray continuation byte
      "\xC0\xAF",          // overlong "/"
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
  };
  for (const std::string& Name : Invalid) {
    EXPECT_THROW((void)Encoding.ToStored(Name), ENameConversionError) << testing::PrintToString(Name);
  }
}

TEST(NameEncodingTest, UnusableEncodingNamesAreRefused) {
  // Suffixed names, an empty name and UTF-16 are refused at construction, not at first use. The
  // next check requires EUnsupportedEncoding to be catchable as std::invalid_argument.
  for (const char* Name : {"NO-SUCH-CODE-PAGE", "", "UTF-16", "CP1252//TRANSLIT", "GB18030//IGNORE"}) {
    EXPECT_THROW(TNameEncoding{Name}, EUnsupportedEncoding) << Name;
  }
  EXPECT_THROW(TNameEncoding{"NO-SUCH-CODE-PAGE"}, std::invalid_argument);
}

}  // namespace
}  // namespace zindora
