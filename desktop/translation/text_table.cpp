#include "translation/text_table.h"

#include <QFile>

#include <algorithm>

namespace zindora::desktop {

namespace {

QString Unescaped(QStringView Escaped) {
  QString Text;
  Text.reserve(Escaped.size());
  for (qsizetype I = 0; I < Escaped.size(); ++I) {
    const QChar Char = Escaped[I];
    if (Char != u'\\' || I + 1 == Escaped.size()) {
      Text += Char;
      continue;
    }
    const QChar Next = Escaped[++I];
    Text += Next == u'r' ? QChar(u'\r') : Next == u'n' ? QChar(u'\n') : Next;
  }
  return Text;
}

}  // namespace

void TTextTable::AddText(int Id, const QString& Text) {
  const auto Place = std::upper_bound(FEntries.begin(), FEntries.end(), Id,
                                      [](int Key, const TTextEntry& Entry) { return Key < Entry.Id; });
  FEntries.insert(Place, TTextEntry{Id, Text});
}

QString TTextTable::TextById(int Id) const {
  // Halving towards the first entry of the id, so the first-entered text of a
  // repeated id is the answer.
  const auto Found = std::lower_bound(FEntries.begin(), FEntries.end(), Id,
                                      [](const TTextEntry& Entry, int Key) { return Entry.Id < Key; });
  return Found != FEntries.end() && Found->Id == Id ? Found->Text : QString();
}

void TTextTable::Load(const QString& Path) {
  Clear();
  QFile File(Path);
  if (!File.open(QIODevice::ReadOnly)) return;
  for (const TTextEntry& Entry : ParseTextTable(QString::fromUtf8(File.readAll()))) AddText(Entry.Id, Entry.Text);
}

std::vector<TTextEntry> ParseTextTable(const QString& FileText) {
  std::vector<TTextEntry> Entries;
  for (QStringView Line : QStringView(FileText).split(u'\n')) {
    // Carriage returns in texts are escaped, so a raw one ends a line saved
    // with Windows line ends.
    if (Line.endsWith(u'\r')) Line.chop(1);
    const qsizetype Tab = Line.indexOf(u'\t');
    bool IsNumber = false;
    const int Id = Tab > 0 ? Line.left(Tab).toInt(&IsNumber) : 0;
    if (IsNumber) Entries.push_back({Id, Unescaped(Line.mid(Tab + 1))});
  }
  return Entries;
}

}  // namespace zindora::desktop
