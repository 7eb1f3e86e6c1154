/*
 * Turns a file's bytes into text. It tries strict UTF-8 first, then strict GB18030, and falls back
 * to Latin-1, which maps every byte to a character and so always yields text.
 */
#include "open/text_encoding.h"

#include <QStringDecoder>

#include <optional>

namespace zindora::desktop {

namespace {

// Gives nothing when the decoder is unavailable on this system or meets an invalid sequence, so
// the caller moves on to the next encoding instead of showing replacement characters.
std::optional<QString> DecodeStrictly(QStringDecoder Decoder, const QByteArray& Bytes) {
  if (!Decoder.isValid()) return std::nullopt;
  QString Text = Decoder.decode(Bytes);
  if (Decoder.hasError()) return std::nullopt;
  return Text;
}

}  // namespace

QString DecodeText(const QByteArray& Bytes) {
  if (auto Text = DecodeStrictly(QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless), Bytes))
    return *Text;
  if (auto Text = DecodeStrictly(QStringDecoder("GB18030", QStringConverter::Flag::Stateless), Bytes)) return *Text;
  return QString::fromLatin1(Bytes);
}

}  // namespace zindora::desktop
