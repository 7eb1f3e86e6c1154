// Selecting rows of the box list by caption, as a user's clicks would.
#pragma once

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QStringList>

#include "main_window/main_window.h"
#include "windows/form_control.h"

// Selects the rows of the box list whose captions are Captions, and no other.
inline void SelectRows(zindora::desktop::TMain& Main, const QStringList& Captions) {
  QItemSelectionModel* Selection =
      Control<zindora::desktop::TStyledView>(Main, "lbView")->CurrentView()->selectionModel();
  Selection->clearSelection();
  for (int Row = 0; Row < Main.BoxModel().rowCount(); ++Row) {
    const QModelIndex Index = Main.BoxModel().index(Row, 0);
    if (Captions.contains(Index.data().toString())) Selection->select(Index, QItemSelectionModel::Select);
  }
}
