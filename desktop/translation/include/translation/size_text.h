// Texts of sizes, counts and dates: "1,843", "2 Kb", "闪存盘剩余空间：1.5MB",
// "2026/12/13 16:01:28", and the filling of numbered texts that carry
// printf-like placeholders ("%d 个文件, %s").
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "support/ole_time.h"

namespace zindora::desktop {

// Value with "," between groups of three digits ("-1,234,567").
[[nodiscard]] QString GroupedNumber(std::int64_t Value);

// Pattern with its placeholders ("%d", "%s", "%.0n", any "%...x") replaced
// by Arguments in order; "%%" is a percent sign. Missing arguments leave
// an empty text in their place.
[[nodiscard]] QString FillText(const QString& Pattern, const QStringList& Arguments);

// Bytes as "1 Byte", "12 Bytes", "2 Kb", "15 Mb" (texts 723 to 726),
// rounded to whole units.
[[nodiscard]] QString FormatSize(std::int64_t Bytes);

// Free space of the program's drive in megabytes to one decimal, without
// trailing zeros, in text 3030: "闪存盘剩余空间：1500MB", "闪存盘剩余空间：1.5MB".
// A drive that could not be queried (-1) shows 0.
[[nodiscard]] QString FreeSpaceText(std::int64_t FreeBytes);

// Whole seconds since the OLE epoch: dates are shown, and so compared, to
// the second.
[[nodiscard]] std::int64_t WholeSeconds(TDateTime Date);

// Date as "yyyy/MM/dd hh:mm:ss", the form of the box list's dates.
[[nodiscard]] QString DateText(TDateTime Date);
[[nodiscard]] QString DateText(const QDateTime& Date);

}  // namespace zindora::desktop
