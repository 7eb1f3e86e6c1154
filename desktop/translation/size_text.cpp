/*
 * Builds the texts of numbers, sizes, free space and dates; sizes and free space fill numbered
 * texts from TextById through FillText.
 */
#include "translation/size_text.h"

#include <QDateTime>

#include <cmath>

#include "translation/text_ids.h"
#include "translation/text_lookup.h"

namespace zindora::desktop {

QString GroupedNumber(std::int64_t Value) {
  // Negating in unsigned arithmetic gives the magnitude even of the smallest int64. Commas go in
  // from the right: "1234567" takes one at 4, then one at 1.
  QString Digits = QString::number(Value < 0 ? -static_cast<std::uint64_t>(Value) : static_cast<std::uint64_t>(Value));
  for (qsizetype At = Digits.size() - 3; At > 0; At -= 3) Digits.insert(At, u',');
  return Value < 0 ? u'-' + Digits : Digits;
}

QString FillText(const QString& Pattern, const QStringList& Arguments) {
  QString Result;
  qsizetype Next = 0;
  for (qsizetype At = 0; At < Pattern.size(); ++At) {
    if (Pattern[At] != u'%' || At + 1 == Pattern.size()) {
      Result += Pattern[At];
      continue;
    }
    if (Pattern[At + 1] == u'%') {
      Result += u'%';
      ++At;
      continue;
    }
    // Width, precision and flags end at the conversion letter.
    while (At + 1 < Pattern.size() && !Pattern[At + 1].isLetter()) ++At;
    // Now on the conversion letter, which the loop's step passes; a pattern that ends before any
    // letter is consumed to its end.
    ++At;
    if (Next < Arguments.size()) Result += Arguments[Next];
    // Next advances even when the argument is missing, so each later placeholder keeps its own
    // argument.
    ++Next;
  }
  return Result;
}

QString FormatSize(std::int64_t Bytes) {
  constexpr std::int64_t Kilo = 1024;
  constexpr std::int64_t Mega = 1024 * 1024;
  // Only counts above 1 take the plural text.
  if (Bytes < Kilo) return FillText(TextById(Bytes > 1 ? kBytesText : kByteText), {GroupedNumber(Bytes)});
  const bool InMega = Bytes >= Mega;
  const double Units = static_cast<double>(Bytes) / static_cast<double>(InMega ? Mega : Kilo);
  // Rounded to whole units: 1,048,575 bytes are 1023.999 Kb and read "1,024 Kb".
  return FillText(TextById(InMega ? kMegabytesText : kKilobytesText), {GroupedNumber(std::llround(Units))});
}

QString FreeSpaceText(std::int64_t FreeBytes) {
  const std::int64_t Kilobytes = FreeBytes / 1024;
  // A tenth of a megabyte is 102.4 Kb: 1,572,864 bytes are 1536 Kb, 15 tenths, "1.5". -1 truncates
  // to 0 Kb.
  const std::int64_t Tenths = std::llround(static_cast<double>(Kilobytes) / 102.4);
  QString Megabytes = QString::number(Tenths / 10);
  if (Tenths % 10 != 0) Megabytes += u'.' + QString::number(std::abs(Tenths % 10));
  return FillText(TextById(kFreeSpaceText), {Megabytes});
}

std::int64_t WholeSeconds(TDateTime Date) { return std::llround(Date * 86400.0); }

QString DateText(TDateTime Date) {
  static const QDateTime Epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  // Whole seconds added to a UTC epoch keep clear of daylight-saving shifts, and the text shows
  // the UTC fields: 1.5 reads "1899/12/31 12:00:00".
  return DateText(Epoch.addSecs(WholeSeconds(Date)));
}

QString DateText(const QDateTime& Date) { return Date.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")); }

}  // namespace zindora::desktop
