// Stages the box program's windows for the README's pictures and takes them
// from the X screen: the real windows, the real component, a box and a
// drive folder made for the occasion, in the language asked for (the user's
// files are named in it too). Run by docs/screens/take under Xvfb with a
// window manager.
//
//   readme_screens OUTPUT_FOLDER PROGRAM_FOLDER chinese|english
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <random>

#include "add/add_dialog.h"
#include "extract/extract_dialog.h"
#include "find/find_window.h"
#include "lists/icons.h"
#include "main_window/operation_feedback.h"
#include "program/program.h"
#include "translation/text_lookup.h"
#include "translation/translation.h"

using namespace zindora;
using namespace zindora::desktop;

namespace {

bool InEnglish = false;

// A name of the user's things in the pictures' language.
QString Named(const char* Chinese, const char* English) { return QString::fromUtf8(InEnglish ? English : Chinese); }

// A plain desktop behind the windows, so the pictures do not show the bare
// black screen of a server without a desktop.
class TBackdrop : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter Painter(this);
    QLinearGradient Sky(0, 0, 0, height());
    Sky.setColorAt(0, QColor(0x3B, 0x6E, 0x9E));
    Sky.setColorAt(1, QColor(0x9C, 0xC3, 0xE4));
    Painter.fillRect(rect(), Sky);
  }
};

// Long enough for the window manager to frame a window just shown.
void Settle(int Milliseconds = 1000) {
  QEventLoop Loop;
  QTimer::singleShot(Milliseconds, &Loop, &QEventLoop::quit);
  Loop.exec();
}

void Save(const QRect& Region, const QString& Path) {
  const QPixmap Picture =
      QGuiApplication::primaryScreen()->grabWindow(0, Region.x(), Region.y(), Region.width(), Region.height());
  if (!Picture.save(Path)) std::fprintf(stderr, "readme_screens: cannot write %s\n", qPrintable(Path));
}

// The frame the window manager drew around Window (left, right, top,
// bottom), as it tells it; Qt does not always learn it in time.
QMargins FrameOf(const QWidget& Window) {
  QProcess Query;
  Query.start(QStringLiteral("xprop"),
              {QStringLiteral("-id"), QString::number(Window.winId()), QStringLiteral("_NET_FRAME_EXTENTS")});
  Query.waitForFinished();
  // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 1"
  const QStringList Sides = QString::fromLatin1(Query.readAllStandardOutput()).section(u'=', 1).split(u',');
  if (Sides.size() != 4) return {};
  return {Sides[0].toInt(), Sides[2].toInt(), Sides[1].toInt(), Sides[3].toInt()};
}

// A window with the frame the window manager gave it, once it has one.
void SaveWindow(const QWidget& Window, const QString& Path) {
  QMargins Frame = FrameOf(Window);
  for (int Wait = 0; Wait < 30 && Frame.isNull(); ++Wait) {
    Settle(100);
    Frame = FrameOf(Window);
  }
  Save(Window.geometry().marginsAdded(Frame), Path);
}

void WriteFile(const QString& Path, std::size_t Size, bool Noise = false) {
  std::mt19937 Random(11);
  std::string Bytes(Size, ' ');
  for (std::size_t I = 0; I < Size; ++I) Bytes[I] = Noise ? static_cast<char>(Random()) : "Zindora box "[I % 12];
  std::ofstream(Path.toStdString(), std::ios::binary) << Bytes;
}

// The user's things: what goes into the box, and what stays on the stick.
// Dropped on the box: folders go in whole, under their own names.
void FillBox(desktop::TAddCommand& Add, const QString& Source) {
  const QDir Root(Source);
  const QString Photos = Named("照片", "Photos");
  const QString Documents = Named("文档", "Documents");
  const QString Minutes = Named("会议记录.docx", "minutes.docx");
  for (const QString& Folder : {Photos, Documents, Documents + QStringLiteral("/2026")}) Root.mkpath(Folder);
  const std::pair<QString, std::size_t> Files[] = {
      {Photos + u'/' + Named("海边.jpg", "beach.jpg"), 1843200},
      {Photos + u'/' + Named("生日.png", "birthday.png"), 734003},
      {Documents + u'/' + Named("报告.pdf", "report.pdf"), 402653},
      {Documents + QStringLiteral("/2026/") + Named("预算.xlsx", "budget.xlsx"), 61440},
      {QStringLiteral("readme.txt"), 2048},
      {Minutes, 24576},
      {QStringLiteral("notes.md"), 5120}};
  for (const auto& [Name, Size] : Files) WriteFile(Root.filePath(Name), Size);
  QStringList Dropped;
  for (const QString& Name : {Photos, Documents, QStringLiteral("readme.txt"), Minutes, QStringLiteral("notes.md")})
    Dropped << Root.filePath(Name);
  Add.AddDroppedFiles(Dropped);
}

void FillDrive(const QString& ProgramFolder, const QString& Drive) {
  for (const char* Program : {"zindora", "zindora-cli", "zindora-sfx"})
    QFile::copy(QDir(ProgramFolder).filePath(QString::fromUtf8(Program)),
                QDir(Drive).filePath(QString::fromUtf8(Program)));
  QDir(Drive).mkpath(Named("旅行", "Travel"));
  QDir(Drive).mkpath(Named("课件", "Lessons"));
  WriteFile(QDir(Drive).filePath(Named("旅行计划.odt", "travel plan.odt")), 18432);
}

}  // namespace

int main(int argc, char** argv) {
  // The main window opens the program's first argument as an archive: the
  // application is given none.
  int QtArgc = 1;
  QApplication Application(QtArgc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: readme_screens OUTPUT_FOLDER PROGRAM_FOLDER chinese|english\n");
    return 2;
  }
  const TLanguage Language = desktop::LanguageOfSetting(QString::fromLocal8Bit(argv[3]));
  InEnglish = Language == lgEnglish;
  const QDir Output(QString::fromLocal8Bit(argv[1]));
  const QString ProgramFolder = QString::fromLocal8Bit(argv[2]);
  QTemporaryDir Drive;
  QTemporaryDir Source;
  FillDrive(ProgramFolder, Drive.path());

  // As the program does: file types show their icons under a plain window manager too.
  UseCarriedIconThemeWhereNeeded(ProgramFolder);
  TBackdrop Backdrop;
  // The window manager keeps a desktop window below every other one.
  Backdrop.setAttribute(Qt::WA_X11NetWmWindowTypeDesktop);
  Backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
  Backdrop.show();

  desktop::TProgram Program(Drive.path());
  TProgramWindows& Windows = Program.Windows;
  TMain& Main = Windows.Main;
  Program.Translate(Language);
  if (!Main.OpenBox()) return 1;
  Windows.Start();
  FillBox(Program.Add, Source.path());

  // The floating window with its pop-up menu, at the screen's right edge.
  const QRect Screen = QGuiApplication::primaryScreen()->geometry();
  Settle();
  Windows.FrmMin.PopupMenu()->popup(Windows.FrmMin.geometry().center() - QPoint(150, -10));
  Settle();
  Save(QRect(Screen.width() - 300, 20, 300, 250), Output.filePath(QStringLiteral("floating_window.png")));
  Windows.FrmMin.PopupMenu()->hide();

  // The main window in the box, in the details style.
  Main.setGeometry(40, 60, 760, 440);
  Main.ShowMainWindow();
  Main.SetViewStyle(TViewStyle::Details);
  Main.Feedback().ShowArchiveTotals();
  Settle();
  SaveWindow(Main, Output.filePath(QStringLiteral("main_window_box.png")));

  // The Extract dialog for the selected folder, and the key prompt, shown
  // without their loops of their own so they can be taken.
  Main.BoxList().CurrentView()->selectionModel()->select(Main.BoxModel().index(0, 0), QItemSelectionModel::Select);
  desktop::TExtract& Dialog = Program.Extract.Dialog();
  Dialog.Load(raAsk, true, true);
  Dialog.SelectFolder(QDir::homePath());
  Dialog.move(120, 80);
  Dialog.show();
  Settle(1000);
  SaveWindow(Dialog, Output.filePath(QStringLiteral("extract_dialog.png")));
  Dialog.hide();

  // The Add dialog over the user's folder, a few of its things picked.
  desktop::TAdd& Adding = Program.AddDialog.Dialog();
  Adding.Load(Program.Session.Archiver1, true);
  Adding.ShowFolder(Source.path());
  Adding.show();
  Adding.move(120, 80);
  Settle(1000);
  QListView& Files = *Adding.findChild<QListView*>(QStringLiteral("lvFiles"));
  for (int Row = 0; Row < Files.model()->rowCount(Files.rootIndex()); ++Row) {
    const QModelIndex Index = Files.model()->index(Row, 0, Files.rootIndex());
    if (QStringList{Named("照片", "Photos"), Named("会议记录.docx", "minutes.docx"), QStringLiteral("notes.md")}
            .contains(Index.data().toString()))
      Files.selectionModel()->select(Index, QItemSelectionModel::Select);
  }
  Settle();
  SaveWindow(Adding, Output.filePath(QStringLiteral("add_dialog.png")));
  Adding.hide();
  Windows.EnterCryptKey.findChild<QLabel*>(QStringLiteral("lPrompt"))
      ->setText(QString::fromStdString(Program.Session.Archiver1.Messages().EnterCryptKey));
  Windows.EnterCryptKey.findChild<QLineEdit*>(QStringLiteral("edKey"))->setText(QStringLiteral("secret"));
  Windows.EnterCryptKey.show();
  Settle();
  SaveWindow(Windows.EnterCryptKey, Output.filePath(QStringLiteral("key_prompt.png")));
  Windows.EnterCryptKey.hide();

  // The box's information (Ctrl+I), shown without its loop.
  desktop::TInformation& Facts = Program.Information.Information();
  Facts.Fill(Program.Session.Archiver1);
  Facts.move(160, 120);
  Facts.show();
  Settle();
  SaveWindow(Facts, Output.filePath(QStringLiteral("information_dialog.png")));
  Facts.hide();

  // A file's attributes (属性 in the list's menu): the first file row.
  desktop::TAttribForm& Attributes = Program.Information.Attributes();
  for (int Row = 0; Row < Main.BoxModel().rowCount(); ++Row)
    if (Main.BoxModel().IsFileRow(Row)) {
      Attributes.Fill(Program.Session.Archiver1, Main.BoxModel().FileIndexAt(Row));
      break;
    }
  Attributes.move(160, 120);
  // Modal, with the file's name in its caption: a timer takes and closes it.
  QTimer::singleShot(1000, &Attributes, [&Attributes, &Output] {
    SaveWindow(Attributes, Output.filePath(QStringLiteral("attributes_dialog.png")));
    Attributes.accept();
  });
  Attributes.ShowFilled();

  // Viewing a text of the box: the choice, then the built-in viewer with a
  // text written in GB18030. Both are modal: a timer takes and closes them.
  desktop::TView& Chooser = Program.Open.Chooser();
  Chooser.move(140, 120);
  QTimer::singleShot(800, &Chooser, [&Chooser, &Output] {
    SaveWindow(Chooser, Output.filePath(QStringLiteral("view_chooser.png")));
    Chooser.reject();
  });
  const QString TextName = Named("说明.txt", "how-to.txt");
  (void)Chooser.Choose(TextName, QStringLiteral("gedit"));
  const QString Text = QDir(Source.path()).filePath(TextName);
  // The Chinese text in GB18030, as older Chinese editors save it.
  const QByteArray Content =
      InEnglish ? QByteArray(
                      "Using the box\n\n"
                      "1. Drop files on the main window or the floating window: they go into the box folder shown.\n"
                      "2. Select files and press Extract, then choose the folder they go to.\n"
                      "3. Double-click a file to open it with its program; Ctrl+V views it in the built-in viewer.\n\n"
                      "Zindora keeps its box next to the program.\n")
                : QStringEncoder("GB18030").encode(
                      QStringLiteral("压缩箱使用说明\n\n"
                                     "1. 把文件拖到主窗口或浮动窗口上，文件就放进当前的压缩箱文件夹。\n"
                                     "2. 选中文件后按“取出”，选择解压缩的文件夹。\n"
                                     "3. 双击文件即可用关联的程序打开；Ctrl+V 可用内建的文字浏览器阅览。\n\n"
                                     "Zindora keeps its box next to the program.\n"));
  std::ofstream(Text.toStdString(), std::ios::binary) << Content.toStdString();
  desktop::TTextViewer& Viewer = Program.Open.Viewer();
  Viewer.setGeometry(120, 100, 560, 260);
  QTimer::singleShot(800, &Viewer, [&Viewer, &Output] {
    SaveWindow(Viewer, Output.filePath(QStringLiteral("text_viewer.png")));
    Viewer.accept();
  });
  Viewer.ShowFile(Text);

  // The drive view: the stick's own files, without the box file.
  Main.SetViewStyle(TViewStyle::LargeIcons);
  Main.LeaveBox();
  Settle(1000);
  SaveWindow(Main, Output.filePath(QStringLiteral("main_window_drive.png")));

  // The progress window while a long add runs and the main window is hidden.
  if (!Main.OpenBox()) return 1;
  Main.hide();
  // The box counts its progress in files: many of them, each taking a while.
  const QDir Clips(QDir(Source.path()).filePath(Named("视频", "Videos")));
  Clips.mkpath(QStringLiteral("."));
  for (int Clip = 1; Clip <= 30; ++Clip)
    WriteFile(Clips.filePath(Named("片段%1.mp4", "clip %1.mp4").arg(Clip)), 2u << 20, true);
  const TProgressEvent Progress = Program.Session.Archiver1.OnFileProgress;
  bool Taken = false;
  Program.Session.Archiver1.OnFileProgress = [&](TArchiverRoot& Sender, std::int32_t Percent) {
    Progress(Sender, Percent);
    if (Taken || Percent < 30) return;
    Taken = true;
    QCoreApplication::processEvents();
    Settle(200);
    Save(QRect(10, 20, 413, 193), Output.filePath(QStringLiteral("progress_window.png")));
  };
  // Dropped: the progress window names each file and where it goes.
  Program.Add.AddDroppedFiles({Clips.path()});
  Program.Session.Archiver1.OnFileProgress = Progress;

  // The self-extractor settings as Ctrl+K opens them, filled in: a script
  // of the box runs after extracting, from the folder the files went to.
  desktop::TSFXConfig& Config = Program.SelfExtractor.Config();
  Config.setWindowTitle(TextById(733));
  Config.SetOkText(TextById(734));
  Config.show();
  Config.move(140, 100);
  Config.findChild<QLineEdit*>(QStringLiteral("edCaption"))->setText(Named("旅行照片 2026", "Holiday photos 2026"));
  Config.findChild<QLineEdit*>(QStringLiteral("edCommandLine"))
      ->setText(Named("<AD>/查看照片.sh", "<AD>/show-photos.sh"));
  Config.findChild<QLineEdit*>(QStringLiteral("edArgs"))->setText(QStringLiteral("--slideshow"));
  Config.findChild<QLineEdit*>(QStringLiteral("edExtractPath"))->setText(Named("<PF>旅行照片", "<PF>Holiday photos"));
  Config.findChild<QComboBox*>(QStringLiteral("cbOverwriteMode"))->setCurrentIndex(3);
  Config.findChild<QCheckBox*>(QStringLiteral("cbDontRun"))->setChecked(false);
  Settle(1000);
  SaveWindow(Config, Output.filePath(QStringLiteral("sfx_config.png")));
  Config.hide();

  // The find window after "*.txt" over everything: the stick's texts, then
  // the box's, with two lines chosen as for a drag.
  for (const QString& Name : {Named("待办.txt", "to do.txt"), Named("旅行/行程.txt", "Travel/route.txt"),
                              Named("课件/第一课.txt", "Lessons/lesson 1.txt")})
    WriteFile(QDir(Drive.path()).filePath(Name), 512);
  desktop::TFrmFind& Find = Program.Find.Window();
  Find.move(100, 80);
  Find.show();
  Find.findChild<QLineEdit*>(QStringLiteral("EdtFile"))->setText(QStringLiteral("*.txt"));
  Find.BtnFindClick();
  QListWidget& Results = *Find.findChild<QListWidget*>(QStringLiteral("LBFind"));
  for (int Row : {0, 2}) Results.item(Row)->setSelected(true);
  Settle();
  SaveWindow(Find, Output.filePath(QStringLiteral("find_window.png")));
  return Taken ? 0 : 1;
}
