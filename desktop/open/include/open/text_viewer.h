// TTextViewer: the built-in viewer of text files from the box, a read-only
// text area in a fixed-pitch font with copy and font buttons. The text is
// shown in the encoding it was written in (see text_encoding.h).
//
//   TTextViewer Viewer(&Main);
//   Viewer.ShowFile("/tmp/zindora-1-x/notes.txt");  // modal
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TTextViewer;
}

namespace zindora::desktop {

class TTextViewer : public QDialog {
  Q_OBJECT

 public:
  // Files longer than this show their start only: a viewer that loads
  // gigabytes would stall the program.
  static constexpr qint64 kMaxShownBytes = 8 * 1024 * 1024;

  explicit TTextViewer(QWidget* Parent = nullptr);
  ~TTextViewer() override;

  // Shows the text of FileName modally, its name in the caption; a file
  // that cannot be read shows why instead.
  void ShowFile(const QString& FileName);

 private:
  void btnFontClick();

  std::unique_ptr<Ui::TTextViewer> FUi;
};

}  // namespace zindora::desktop
