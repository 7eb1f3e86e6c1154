// A file view that shows one model in the four styles of the box and the
// drive: large icons, small icons and list in a list view, details in a tree
// view with columns. Both views share the model and the selection, so a
// change of style keeps what the user selected.
#pragma once

#include <QStackedWidget>

#include <array>

class QAbstractItemModel;
class QModelIndex;
class QAbstractItemView;
class QListView;
class QTreeView;

namespace zindora::desktop {
class TCellDelegate;
}

namespace zindora::desktop {

// The numbers are those kept in the settings ("ViewStyle").
enum class TViewStyle { LargeIcons = 1, SmallIcons = 2, List = 3, Details = 4 };

// The style a stored number names, or false when it names none.
[[nodiscard]] bool ViewStyleFromNumber(int Number, TViewStyle& Style);

class TStyledView : public QStackedWidget {
  Q_OBJECT

 public:
  explicit TStyledView(QWidget* Parent = nullptr);

  // Shows Model; a view may change models (the selection starts empty).
  void SetModel(QAbstractItemModel* Model);
  // The folder both views show.
  void SetRootIndex(const QModelIndex& Root);
  [[nodiscard]] TViewStyle ViewStyle() const { return FStyle; }
  void SetViewStyle(TViewStyle Style);

  // The view that shows the current style.
  [[nodiscard]] QAbstractItemView* CurrentView() const;
  [[nodiscard]] QListView* IconView() const { return FIconView; }
  [[nodiscard]] QTreeView* DetailsView() const { return FDetailsView; }
  // Both views, for settings and signals that all styles share.
  [[nodiscard]] std::array<QAbstractItemView*, 2> Views() const;

 private:
  void ShowView(QAbstractItemView* View);

  QListView* FIconView;
  QTreeView* FDetailsView;
  TCellDelegate* FCells;
  TViewStyle FStyle = TViewStyle::LargeIcons;
};

}  // namespace zindora::desktop
