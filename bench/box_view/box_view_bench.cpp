// The box view on a large box: builds the real main window on a folder that
// holds Tavelin.dat, shows it, and times two steps a user waits for:
//   open   OpenBox until the root's rows are in the view and the event loop
//          has turned (layout and paint of the visible rows included);
//   switch entering a folder of the root (the middle one), EnterFolderRow
//          until its rows are in the view and the loop has turned.
// Run by hand or by bench/box_view/run (which sets QT_QPA_PLATFORM=offscreen
// and measures the process's peak memory); never by ctest.
//
//   box_view_bench [--style 1-4] FOLDER
//
// Prints the figures for a reader on standard error and one line for
// scripts on standard output:
//   box_view open_ms=812.4 switch_ms=9.7 entries=100000 root_rows=100 folder_rows=1000
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "main_window/main_window.h"

namespace {

using zindora::desktop::TMain;
using zindora::desktop::TViewStyle;

struct TArguments {
  QString Folder;
  int Style = 0;  // 0: the style the window starts with
};

[[noreturn]] void Fail(const char* Message) {
  std::fprintf(stderr, "box_view_bench: %s\n", Message);
  std::exit(2);
}

TArguments ParseArguments(int argc, char** argv) {
  TArguments Arguments;
  for (int I = 1; I < argc; ++I) {
    const std::string_view Argument = argv[I];
    if (Argument == "--style" && I + 1 < argc) {
      Arguments.Style = std::atoi(argv[++I]);
    } else if (Argument.starts_with('-') || !Arguments.Folder.isEmpty()) {
      Fail("usage: box_view_bench [--style 1-4] FOLDER");
    } else {
      Arguments.Folder = QString::fromLocal8Bit(argv[I]);
    }
  }
  if (Arguments.Folder.isEmpty()) Fail("usage: box_view_bench [--style 1-4] FOLDER");
  return Arguments;
}

// Watches the shown list's viewport for its next paint: the rows a user
// waits for are on the screen once it has come (a view lays out the rows a
// changed model gave it before it paints). Armed after the step timed, so a
// paint that the step itself let through (an operation may pump events)
// does not count; arming asks for a paint, because the step may have
// painted its final rows itself (the status bar is repainted at once, which
// paints the whole window).
class TPaintWatch : public QObject {
 public:
  explicit TPaintWatch(TMain& Main) : FMain(Main) {}

  void Arm() {
    FPainted = false;
    if (FViewport != nullptr) FViewport->removeEventFilter(this);
    FViewport = FMain.BoxList().CurrentView()->viewport();
    FViewport->installEventFilter(this);
    FViewport->update();
  }
  // Turns the event loop until the armed viewport painted.
  void Wait() {
    QTimer Guard;
    Guard.setSingleShot(true);
    QObject::connect(&Guard, &QTimer::timeout, [] { Fail("the list was not painted within 30 s"); });
    Guard.start(30000);
    while (!FPainted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == FViewport && Event->type() == QEvent::Paint) FPainted = true;
    return false;
  }

 private:
  TMain& FMain;
  QWidget* FViewport = nullptr;
  bool FPainted = false;
};

// The root's folder row in the middle of its folders.
int MiddleFolderRow(TMain& Main) {
  std::vector<int> FolderRows;
  for (int Row = 0; Row < Main.BoxModel().rowCount(); ++Row)
    if (Main.BoxModel().FolderNodeAt(Row) != nullptr) FolderRows.push_back(Row);
  return FolderRows.empty() ? -1 : FolderRows[FolderRows.size() / 2];
}

double Milliseconds(const QElapsedTimer& Timer) { return static_cast<double>(Timer.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  const TArguments Arguments = ParseArguments(argc, argv);
  if (!QFileInfo(Arguments.Folder + QStringLiteral("/Tavelin.dat")).isFile())
    Fail("the folder holds no Tavelin.dat (the window would make an empty one)");

  // The window opens the program's first argument as an archive 300 ms after
  // it is built: it is given none.
  int QtArgc = 1;
  QApplication Application(QtArgc, argv);
  zindora::desktop::TBoxSession Session(QFileInfo(Arguments.Folder).absoluteFilePath());
  TMain Main(Session);
  if (Arguments.Style != 0) {
    TViewStyle Style;
    if (!zindora::desktop::ViewStyleFromNumber(Arguments.Style, Style)) Fail("--style takes 1 to 4");
    Main.SetViewStyle(Style);
  }
  Main.ShowMainWindow();
  TPaintWatch Watch(Main);
  Watch.Arm();
  Watch.Wait();

  QElapsedTimer Timer;
  Timer.start();
  if (!Main.OpenBox()) Fail("the box did not open");
  Watch.Arm();
  Watch.Wait();
  const double OpenMs = Milliseconds(Timer);
  const int RootRows = Main.BoxModel().rowCount();

  const int FolderRow = MiddleFolderRow(Main);
  if (FolderRow < 0) Fail("the box's root shows no folder");
  Timer.restart();
  Main.EnterFolderRow(FolderRow);
  Watch.Arm();
  Watch.Wait();
  const double SwitchMs = Milliseconds(Timer);
  const int FolderRows = Main.BoxModel().rowCount();

  const int Entries = Session.Archiver1.FileCount();
  std::fprintf(stderr, "%d entries; root: %d rows, shown in %.1f ms; a folder of %d rows entered in %.1f ms\n", Entries,
               RootRows, OpenMs, FolderRows, SwitchMs);
  std::printf("box_view open_ms=%.1f switch_ms=%.1f entries=%d root_rows=%d folder_rows=%d\n", OpenMs, SwitchMs,
              Entries, RootRows, FolderRows);
  return 0;
}
