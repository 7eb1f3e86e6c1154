/*
 * Keeps a window off the X11 taskbar by adding _NET_WM_STATE_SKIP_TASKBAR to its _NET_WM_STATE
 * property, and tells whether that state is there. Both functions read the current state list over
 * Qt's xcb connection. They do nothing, or answer false, where the application has no X11
 * connection.
 */
#include "main_window/taskbar.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace zindora::desktop {

namespace {

// Deleter for xcb replies, which are allocated with malloc and must be released with free.
struct TFreeReply {
  void operator()(void* Reply) const { std::free(Reply); }
};

xcb_connection_t* X11Connection() {
  const auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return X11 != nullptr ? X11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* Connection, const char* Name) {
  // only_if_exists is 0, so the server creates the atom if it lacks it; a failed request gives
  // XCB_ATOM_NONE.
  const std::unique_ptr<xcb_intern_atom_reply_t, TFreeReply> Reply(xcb_intern_atom_reply(
      Connection, xcb_intern_atom(Connection, 0, static_cast<std::uint16_t>(strlen(Name)), Name), nullptr));
  return Reply ? Reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::vector<xcb_atom_t> WindowStates(xcb_connection_t* Connection, xcb_window_t Window, xcb_atom_t State) {
  // Asks for up to 1024 32-bit units; a missing property, or one that is not a list of atoms,
  // yields an empty list.
  const std::unique_ptr<xcb_get_property_reply_t, TFreeReply> Reply(xcb_get_property_reply(
      Connection, xcb_get_property(Connection, 0, Window, State, XCB_ATOM_ATOM, 0, 1024), nullptr));
  if (!Reply || Reply->format != 32 || Reply->type != XCB_ATOM_ATOM) return {};
  const auto* Atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(Reply.get()));
  // The value length is in bytes, hence the division by the atom size.
  return {Atoms, Atoms + xcb_get_property_value_length(Reply.get()) / sizeof(xcb_atom_t)};
}

}  // namespace

void KeepOffTaskbar(QWidget& Window) {
  xcb_connection_t* Connection = X11Connection();
  if (Connection == nullptr) return;
  const auto Id = static_cast<xcb_window_t>(Window.winId());
  const xcb_atom_t State = Atom(Connection, "_NET_WM_STATE");
  const xcb_atom_t SkipTaskbar = Atom(Connection, "_NET_WM_STATE_SKIP_TASKBAR");
  std::vector<xcb_atom_t> States = WindowStates(Connection, Id, State);
  if (std::find(States.begin(), States.end(), SkipTaskbar) != States.end()) return;
  States.push_back(SkipTaskbar);
  // REPLACE writes the whole list back: the states read earlier with the new one appended, so the
  // other states are kept.
  xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Id, State, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(States.size()), States.data());
  xcb_flush(Connection);
}

bool IsKeptOffTaskbar(QWidget& Window) {
  xcb_connection_t* Connection = X11Connection();
  if (Connection == nullptr) return false;
  const std::vector<xcb_atom_t> States =
      WindowStates(Connection, static_cast<xcb_window_t>(Window.winId()), Atom(Connection, "_NET_WM_STATE"));
  return std::find(States.begin(), States.end(), Atom(Connection, "_NET_WM_STATE_SKIP_TASKBAR")) != States.end();
}

}  // namespace zindora::desktop
