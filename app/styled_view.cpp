#include "app/styled_view.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QListView>
#include <QTreeView>

namespace zindora::app {

bool ViewStyleFromNumber(int Number, TViewStyle& Style) {
  if (Number < static_cast<int>(TViewStyle::LargeIcons) || Number > static_cast<int>(TViewStyle::Details)) return false;
  Style = static_cast<TViewStyle>(Number);
  return true;
}

TStyledView::TStyledView(QWidget* Parent)
    : QStackedWidget(Parent), FIconView(new QListView(this)), FDetailsView(new QTreeView(this)) {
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
  const int IconSide = Style == TViewStyle::LargeIcons ? 32 : 16;
  FIconView->setIconSize(QSize(IconSide, IconSide));
  FIconView->setViewMode(Style == TViewStyle::LargeIcons ? QListView::IconMode : QListView::ListMode);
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

}  // namespace zindora::app
