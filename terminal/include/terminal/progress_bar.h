// A one-line progress bar on a terminal, redrawn at most about six times a
// second; silent when standard error is not a terminal.
#pragma once

#include <chrono>
#include <string>

namespace zindora::terminal {

class TProgressBar {
 public:
  explicit TProgressBar(bool Enabled) : FEnabled(Enabled) {}
  ~TProgressBar() { Clear(); }
  TProgressBar(const TProgressBar&) = delete;
  TProgressBar& operator=(const TProgressBar&) = delete;

  void SetLabel(const std::string& Label) { FLabel = Label; }
  void Update(int Percent);
  // Removes the bar so that other output starts on a clean line.
  void Clear();

 private:
  bool FEnabled;
  bool FShown = false;
  std::string FLabel;
  std::chrono::steady_clock::time_point FLastDraw{};
};

}  // namespace zindora::terminal
