// The table of numbered interface texts of one language.
//
// Pairs (id, text) kept in ascending order of id and looked up by halving
// the range. An id entered twice keeps both entries in the order entered,
// and the lookup answers the first of them. Multi-item texts hold their
// items separated by carriage returns.
//
// A language's table is data: a text file of one entry a line, the id, a
// tab and the text, with carriage return, line feed and backslash written
// \r, \n and \\. Entries are entered in the file's order.
//
//   TTextTable Table;
//   Table.Load(":/texts/chinese.txt");
//   Table.TextById(2);  // "确定"
#pragma once

#include <QString>

#include <vector>

namespace zindora::desktop {

struct TTextEntry {
  int Id = 0;
  QString Text;
};

class TTextTable {
 public:
  // Enters a pair after every entry whose id is not greater than Id.
  void AddText(int Id, const QString& Text);

  // The text entered first for Id, or an empty string.
  [[nodiscard]] QString TextById(int Id) const;

  void Clear() { FEntries.clear(); }
  [[nodiscard]] const std::vector<TTextEntry>& Entries() const { return FEntries; }

  // Empties the table and enters the entries of a table file (a resource
  // path or a file path). A file that cannot be read leaves the table empty,
  // so every id answers the empty text.
  void Load(const QString& Path);

 private:
  std::vector<TTextEntry> FEntries;
};

// The entries of a table file's text, in the file's order; lines without an
// id and a tab are not entries.
[[nodiscard]] std::vector<TTextEntry> ParseTextTable(const QString& FileText);

}  // namespace zindora::desktop
