/*
 * Saves a window's maximized flag and its geometry as fractions of its screen's size, and restores
 * them scaled to the current screen. When any of the five keys is missing, Restore centres the
 * window at its present size. It clamps the restored top-left corner so that part of the window
 * stays on screen.
 */
#include "window_placement.h"

#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zindora::desktop {

namespace {

// A restored window keeps this much of itself on the screen.
constexpr int kMinimumEdge = 10;
constexpr int kRightMargin = 200;
constexpr int kBottomMargin = 150;

const char* const kPlacementKeys[] = {"Maximized", "Left", "Top", "Width", "Height"};

int Scaled(double Fraction, int Extent) { return static_cast<int>(std::lround(Fraction * Extent)); }

}  // namespace

void RestorePlacement(QWidget& Window, QSettings& Settings) {
  const QRect Screen = Window.screen()->geometry();
  Settings.beginGroup(Window.objectName());
  const bool Placed = std::all_of(std::begin(kPlacementKeys), std::end(kPlacementKeys),
                                  [&Settings](const char* Key) { return Settings.contains(Key); });
  if (!Placed) {
    Window.move((Screen.width() - Window.width()) / 2, (Screen.height() - Window.height()) / 2);
  } else if (Settings.value("Maximized").toInt() != 0) {
    // The saved place and size are not applied to a maximized window.
    Window.setWindowState(Qt::WindowMaximized);
  } else {
    Window.setWindowState(Qt::WindowNoState);
    int Left = Scaled(Settings.value("Left").toDouble(), Screen.width());
    int Top = Scaled(Settings.value("Top").toDouble(), Screen.height());
    const int Width = Scaled(Settings.value("Width").toDouble(), Screen.width());
    const int Height = Scaled(Settings.value("Height").toDouble(), Screen.height());
    // For example, on a 1920-wide screen a saved Left of 0.95 scales to 1824 and is clamped to
    // 1720, while a negative Left rises to 10.
    Left = std::min(std::max(Left, kMinimumEdge), Screen.width() - kRightMargin);
    Top = std::min(std::max(Top, kMinimumEdge), Screen.height() - kBottomMargin);
    // Width and Height are applied as scaled, without clamping.
    Window.setGeometry(Left, Top, Width, Height);
  }
  Settings.endGroup();
}

void SavePlacement(const QWidget& Window, QSettings& Settings) {
  const QRect Screen = Window.screen()->geometry();
  const QRect Bounds = Window.geometry();
  Settings.beginGroup(Window.objectName());
  Settings.setValue("Maximized", Window.isMaximized() ? 1 : 0);
  Settings.setValue("Left", static_cast<double>(Bounds.left()) / Screen.width());
  Settings.setValue("Top", static_cast<double>(Bounds.top()) / Screen.height());
  Settings.setValue("Width", static_cast<double>(Bounds.width()) / Screen.width());
  Settings.setValue("Height", static_cast<double>(Bounds.height()) / Screen.height());
  Settings.endGroup();
}

}  // namespace zindora::desktop
