// What the user does with the items of the drive list, from its context
// menu: open, open with a program the desktop lets them choose (where the
// desktop offers a chooser), rename in place, move to the trash after a
// confirmation, refresh. F2 renames in place too.
#pragma once

#include <QObject>
#include <QStringList>

class QAction;
class QMenu;
class QPoint;

namespace zindora::desktop {

class TDriveView;

class TDriveCommands : public QObject {
  Q_OBJECT

 public:
  explicit TDriveCommands(TDriveView& View);

  void OpenSelection();
  void OpenSelectionWith();
  void RenameCurrent();
  // Asks first; a file that cannot be moved is named with the cause.
  void TrashSelection();
  void Refresh();

  // True where the desktop offers a chooser of programs (the XDG portal).
  [[nodiscard]] static bool HasProgramChooser();

 private:
  void ShowMenu(QWidget& Viewport, const QPoint& Position);

  TDriveView& FView;
};

}  // namespace zindora::desktop
