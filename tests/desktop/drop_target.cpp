// A stand-in for a file manager's folder window, for the drag-out test: it
// accepts drops of a URL list with copy, copies the files and folders it is
// given into the folder named on its command line, prints one line per item
// ("copied <name>", or "no data" when the drop carried none) and quits.
//
//   drop_target <folder>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

bool CopyItem(const QString& Source, const QString& Destination) {
  if (!QFileInfo(Source).isDir()) return QFile::copy(Source, Destination);
  bool Copied = QDir().mkpath(Destination);
  QDirIterator Walk(Source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (Walk.hasNext()) {
    const QString Item = Walk.next();
    const QString Target = Destination + QChar('/') + QDir(Source).relativeFilePath(Item);
    Copied = (Walk.fileInfo().isDir() ? QDir().mkpath(Target) : QFile::copy(Item, Target)) && Copied;
  }
  return Copied;
}

class TDropTarget : public QWidget {
 public:
  explicit TDropTarget(QString Folder) : FFolder(std::move(Folder)) {
    setWindowTitle(QStringLiteral("drop target"));
    setAcceptDrops(true);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* Event) override { AcceptCopy(*Event); }
  void dragMoveEvent(QDragMoveEvent* Event) override { AcceptCopy(*Event); }

  void dropEvent(QDropEvent* Event) override {
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
    // As file managers do: the list is asked for at the drop only.
    const QList<QUrl> Urls = Event->mimeData()->urls();
    if (Urls.isEmpty()) std::printf("no data\n");
    for (const QUrl& Url : Urls) {
      const QString Name = QFileInfo(Url.toLocalFile()).fileName();
      const bool Copied = Url.isLocalFile() && CopyItem(Url.toLocalFile(), FFolder + QChar('/') + Name);
      std::printf("%s %s\n", Copied ? "copied" : "failed", qPrintable(Name));
    }
    std::fflush(stdout);
    // Once the drop is answered: the window must outlive the drop's own
    // handling, which goes on after this event (ending at once crashed
    // Qt's X11 drop code).
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  }

 private:
  static void AcceptCopy(QDragMoveEvent& Event) {
    if (Event.mimeData()->hasFormat(QStringLiteral("text/uri-list")) && (Event.possibleActions() & Qt::CopyAction)) {
      Event.setDropAction(Qt::CopyAction);
      Event.accept();
    }
  }

  QString FFolder;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: drop_target <folder>\n");
    return 2;
  }
  TDropTarget Target(QString::fromLocal8Bit(argv[1]));
  Target.resize(300, 300);
  Target.show();
  return QApplication::exec();
}
