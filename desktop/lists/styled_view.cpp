#include "lists/styled_view.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace zindora::desktop {

namespace {

// Room around a large icon's picture and name, and the lines its name may take.
constexpr int kCellMargin = 12;
constexpr int kNameLines = 2;

}  // namespace

// Every large icon takes one cell of the grid, whatever its name: the view
// takes one item's size for all (uniform sizes keep a folder of 100,000
// files quick), and that must not be the size of the first, short name.
class TCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // An invalid size: each item's own.
  void SetCell(QSize Cell) { FCell = Cell; }
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return FCell.isValid() ? FCell : QStyledItemDelegate::sizeHint(Option, Index);
  }

 protected:
  // The name stands centred under its picture.
  void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override {
    QStyledItemDelegate::initStyleOption(Option, Index);
    if (FCell.isValid()) Option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
  }

 private:
  QSize FCell;
};

bool ViewStyleFromNumber(int Number, TViewStyle& Style) {
  if (Number < static_cast<int>(TViewStyle::LargeIcons) || Number > static_cast<int>(TViewStyle::Details)) return false;
  Style = static_cast<TViewStyle>(Number);
  return true;
}

TStyledView::TStyledView(QWidget* Parent)
    : QStackedWidget(Parent),
      FIconView(new QListView(this)),
      FDetailsView(new QTreeView(this)),
      FCells(new TCellDelegate(this)) {
  FIconView->setItemDelegate(FCells);
  FIconView->setObjectName("IconView");
  FDetailsView->setObjectName("DetailsView");
  FIconView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FIconView->setResizeMode(QListView::Adjust);
  FIconView->setUniformItemSizes(true);
  FDetailsView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  FDetailsView->setRootIsDecorated(false);
  FDetailsView->setUniformRowHeights(true);
  FDetailsView->setSortingEnabled(false);
  addWidget(FIconView);
  addWidget(FDetailsView);
  SetViewStyle(TViewStyle::LargeIcons);
}

void TStyledView::SetModel(QAbstractItemModel* Model) {
  // The views make a selection model per model and leave the old one to us.
  QItemSelectionModel* Shared = FIconView->selectionModel();
  FIconView->setModel(Model);
  FDetailsView->setModel(Model);
  QItemSelectionModel* DetailsOwn = FDetailsView->selectionModel();
  FDetailsView->setSelectionModel(FIconView->selectionModel());
  delete DetailsOwn;
  delete Shared;
}

std::array<QAbstractItemView*, 2> TStyledView::Views() const { return {FIconView, FDetailsView}; }

void TStyledView::SetRootIndex(const QModelIndex& Root) {
  FIconView->setRootIndex(Root);
  FDetailsView->setRootIndex(Root);
}

void TStyledView::SetViewStyle(TViewStyle Style) {
  FStyle = Style;
  if (Style == TViewStyle::Details) {
    ShowView(FDetailsView);
    return;
  }
  const bool Large = Style == TViewStyle::LargeIcons;
  const int IconSide = Large ? 32 : 16;
  FIconView->setIconSize(QSize(IconSide, IconSide));
  FIconView->setViewMode(Large ? QListView::IconMode : QListView::ListMode);
  // Large icons stand in cells wide enough for a name of a dozen letters,
  // which wraps onto a second line before it is cut.
  const QFontMetrics Metrics = FIconView->fontMetrics();
  const QSize Cell(Metrics.horizontalAdvance(QStringLiteral("construction")) + kCellMargin,
                   IconSide + kNameLines * Metrics.lineSpacing() + kCellMargin);
  FIconView->setWordWrap(Large);
  FIconView->setGridSize(Large ? Cell : QSize());
  FCells->SetCell(Large ? Cell - QSize(kCellMargin / 2, kCellMargin / 2) : QSize());
  // The view keeps the item size it measured: measure again.
  FIconView->setUniformItemSizes(false);
  FIconView->setUniformItemSizes(true);
  // Small icons run in rows like the icons; the list runs in columns.
  FIconView->setFlow(Style == TViewStyle::List ? QListView::TopToBottom : QListView::LeftToRight);
  FIconView->setWrapping(true);
  ShowView(FIconView);
}

// The keyboard goes where the user looks: focus given to the view as a whole
// reaches the view on show, and stays in the list when the style changes.
void TStyledView::ShowView(QAbstractItemView* View) {
  const QWidget* Focus = QApplication::focusWidget();
  const bool HadFocus = Focus != nullptr && (Focus == this || isAncestorOf(Focus));
  setFocusProxy(View);
  setCurrentWidget(View);
  if (HadFocus) View->setFocus();
}

QAbstractItemView* TStyledView::CurrentView() const {
  return FStyle == TViewStyle::Details ? static_cast<QAbstractItemView*>(FDetailsView) : FIconView;
}

}  // namespace zindora::desktop
