// TView: asks how a file of the box is to be viewed, with its associated
// program or with the built-in text viewer. It keeps the last choice for
// the run; the built-in viewer is the first.
//
//   TView Chooser(&Main);
//   if (Chooser.Choose("notes.txt", "gedit")) UseProgram = Chooser.UsesAssociatedProgram();
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TView;
}

namespace zindora::desktop {

class TView : public QDialog {
  Q_OBJECT

 public:
  explicit TView(QWidget* Parent = nullptr);
  ~TView() override;

  // Shows the dialog modally for FileName, naming the associated program
  // ProgramName (empty when there is none); false when it was cancelled.
  bool Choose(const QString& FileName, const QString& ProgramName);
  [[nodiscard]] bool UsesAssociatedProgram() const;

 protected:
  bool event(QEvent* Event) override;

 private:
  void FillItemLists();

  std::unique_ptr<Ui::TView> FUi;
};

}  // namespace zindora::desktop
