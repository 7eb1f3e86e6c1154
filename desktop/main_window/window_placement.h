// Where a window stood, kept between runs in the settings group named after
// the window: maximized or not, and its place and size as shares of the
// screen (so a stick moved to a smaller screen still shows the whole
// window). A window without all five values is centred at its designed size.
//
//   QSettings Settings("Zindora", "Zindora");
//   RestorePlacement(Window, Settings);
//   ...
//   SavePlacement(Window, Settings);
#pragma once

class QSettings;
class QWidget;

namespace zindora::desktop {

void RestorePlacement(QWidget& Window, QSettings& Settings);
void SavePlacement(const QWidget& Window, QSettings& Settings);

}  // namespace zindora::desktop
