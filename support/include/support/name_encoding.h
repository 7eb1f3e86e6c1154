// Conversion between stored names (raw bytes in an archive's code page) and
// native names (UTF-8, as paths and displayed text use them).
//
// Stored names and comments are kept as bytes so that they survive any read,
// copy and write unchanged; TNameEncoding is the only place that turns them
// into text and back, through glibc iconv.
//
// Lossless rule: ToStored(ToNative(Bytes)) == Bytes for every byte string.
// A byte that does not start a character of the code page is shown as the
// private-use code point U+F700 + byte (U+F780..U+F7FF; only bytes 0x80..0xFF
// can fail, because the code page must be ASCII-compatible), and ToStored
// turns that code point back into the raw byte. Stored bytes that do decode
// to a code point of that range, or whose character would not encode back to
// the very same bytes, are escaped byte by byte as well, so the rule holds
// without exception. The price: a native name that itself contains
// U+F780..U+F7FF stores those code points as raw bytes, so such a name does
// not come back unchanged; that corner of the private use area has no
// assigned characters, so real names do not meet it.
//
// Only ASCII-compatible, stateless code pages are accepted (every byte
// 0x00..0x7F is its ASCII character in both directions): stored names rely
// on "\" and "." keeping their meaning. "CP932" qualifies for Japanese;
// glibc's "SHIFT_JIS" (yen sign at 0x5C) and the ISO-2022 family do not.
//
// A TNameEncoding holds only its code page name; a plain ASCII name is
// returned as it is, any other conversion opens its own iconv descriptors
// (iconv state is not thread-safe), so one instance may be shared between
// threads.
//
//   const zindora::TNameEncoding Encoding;            // GB18030
//   std::string Stored = Encoding.ToStored("中文.txt"); // "\xD6\xD0\xCE\xC4.txt"
//   std::string Shown = Encoding.ToNative(Stored);     // "中文.txt"
#pragma once

#include <stdexcept>
#include <string>

namespace zindora {

// The code page name is unknown to iconv or not usable for stored names.
class EUnsupportedEncoding : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A native name cannot be stored: it is not valid UTF-8, or one of its
// characters has no form in the code page. The message names the name.
class ENameConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kDefaultNameEncoding = "GB18030";

class TNameEncoding {
 public:
  // Raises EUnsupportedEncoding for an unknown or unusable code page, and for
  // iconv suffixes such as "//TRANSLIT" or "//IGNORE", which would replace or
  // drop characters instead of failing.
  explicit TNameEncoding(std::string EncodingName = kDefaultNameEncoding);

  [[nodiscard]] const std::string& EncodingName() const { return FEncodingName; }

  // UTF-8 text of stored bytes; never raises for any input, undecodable
  // bytes come out escaped (see above).
  [[nodiscard]] std::string ToNative(const std::string& StoredBytes) const;
  // Stored bytes of a UTF-8 name, escapes turned back into raw bytes. Raises
  // ENameConversionError rather than substituting anything.
  [[nodiscard]] std::string ToStored(const std::string& NativeUtf8) const;

 private:
  std::string FEncodingName;
};

}  // namespace zindora
