// Keeping a window off the taskbar: the box program lives in its floating
// window, and its main window comes and goes from there without a taskbar
// button. On X11 the window asks the window manager for it
// (_NET_WM_STATE_SKIP_TASKBAR); elsewhere nothing changes.
#pragma once

class QWidget;

namespace zindora::desktop {

// Call from the window's showEvent: the state is set on the window before
// it is mapped, where Qt adds its own states to it (a window manager drops
// the state of a withdrawn window, so every show sets it again).
void KeepOffTaskbar(QWidget& Window);

// True when the window's state asks to be left off the taskbar.
[[nodiscard]] bool IsKeptOffTaskbar(QWidget& Window);

}  // namespace zindora::desktop
