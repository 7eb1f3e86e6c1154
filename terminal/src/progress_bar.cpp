/*
 * Update draws the bar over the current line, starting with a carriage return, and notes that it
 * is shown; Clear blanks that line, and the destructor calls Clear so no bar is left behind.
 */
#include "terminal/progress_bar.h"

#include <algorithm>
#include <cstdio>

#include "terminal/terminal_text.h"

namespace zindora::terminal {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(166);
constexpr int kBarWidth = 30;
constexpr std::size_t kLabelWidth = 40;

}  // namespace

void TProgressBar::Update(int Percent) {
  if (!FEnabled) return;
  const auto Now = std::chrono::steady_clock::now();
  // Once a bar is shown, redraws inside the interval are skipped, but 100 always draws so the
  // final state appears.
  if (FShown && Now - FLastDraw < kRedrawInterval && Percent < 100) return;
  FLastDraw = Now;
  const int Shown = std::clamp(Percent, 0, 100);
  // For example, 50 fills 15 of the 30 cells.
  const int Filled = Shown * kBarWidth / 100;
  // The bar is drawn on a terminal only, and its label may name a file.
  const std::string Escaped = EscapeControls(FLabel);
  const std::string Label =
      Escaped.size() > kLabelWidth ? "..." + Escaped.substr(Escaped.size() - kLabelWidth + 3) : Escaped;
  std::fprintf(stderr, "\r[%s%s] %3d%% %-*s", std::string(static_cast<std::size_t>(Filled), '#').c_str(),
               std::string(static_cast<std::size_t>(kBarWidth - Filled), '.').c_str(), Shown,
               static_cast<int>(kLabelWidth), Label.c_str());
  std::fflush(stderr);
  FShown = true;
}

void TProgressBar::Clear() {
  if (!FShown) return;
  // The 78 blanks cover the whole drawn line: "[", 30 cells, "] ", three digits, "%", a space and
  // 40 label columns.
  std::fprintf(stderr, "\r%*s\r", kBarWidth + static_cast<int>(kLabelWidth) + 8, "");
  std::fflush(stderr);
  FShown = false;
}

}  // namespace zindora::terminal
