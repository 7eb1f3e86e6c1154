// The numbered texts of the tests that do not read the language tables:
// "text N" shows which text a window asked for. The names of the box and of
// the computer are the Chinese ones, since tests type and read them as the
// first part of a path ("压缩箱\photos\").
#pragma once

#include <QMap>
#include <QString>

#include "translation/text_lookup.h"

inline QString NumberedTextStandIn(int Id) {
  constexpr int kBoxRoot = 3010;
  constexpr int kComputer = 3025;
  if (Id == kBoxRoot) return QStringLiteral("压缩箱");
  if (Id == kComputer) return QStringLiteral("我的电脑");
  return QStringLiteral("text %1").arg(Id);
}

// The stand-in, except for the texts a test reads as the table writes them.
inline zindora::desktop::TTextSource StandInExcept(QMap<int, QString> Texts) {
  return [Texts = std::move(Texts)](int Id) { return Texts.value(Id, NumberedTextStandIn(Id)); };
}
