// A window's control by the name its form gives it, found among the window's
// children as an accessibility tool finds it: the forms themselves are
// private to their windows. A control that is not there ends the test.
//
//   Control<QComboBox>(Main, "CBPath")->setEditText(...);
#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

template <typename TControl>
TControl* Control(const QObject& Window, const char* Name) {
  TControl* Found = Window.findChild<TControl*>(QString::fromLatin1(Name));
  if (Found == nullptr)
    qFatal("%s has no %s named %s", qPrintable(Window.objectName()), TControl::staticMetaObject.className(), Name);
  return Found;
}
