// Typing without echo, for keys.
#pragma once

#include <termios.h>

namespace zindora::terminal {

// Turns the echo of the terminal Descriptor off for its lifetime (nothing
// when Descriptor is no terminal).
class TEchoOff {
 public:
  explicit TEchoOff(int Descriptor) : FDescriptor(Descriptor), FActive(::tcgetattr(Descriptor, &FSaved) == 0) {
    if (!FActive) return;
    termios Silent = FSaved;
    Silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(FDescriptor, TCSAFLUSH, &Silent);
  }
  ~TEchoOff() {
    if (FActive) ::tcsetattr(FDescriptor, TCSAFLUSH, &FSaved);
  }
  TEchoOff(const TEchoOff&) = delete;
  TEchoOff& operator=(const TEchoOff&) = delete;

 private:
  int FDescriptor;
  termios FSaved{};
  bool FActive;
};

}  // namespace zindora::terminal
