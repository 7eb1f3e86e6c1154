/*
 * Finds the folders behind the settings' placeholders and substitutes them in text. HomeFolder
 * prefers $HOME, then the password database, then "/". UserPlaceholderFolders builds the fixed
 * folders from it and leaves the temporary and extracted folders empty for the caller to fill.
 * ExpandPlaceholders copies text through from left to right, so placeholder text inside a
 * substituted folder is never expanded again.
 */
#include "sfx/placeholders.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "support/native_path.h"

namespace zindora::sfx {

namespace {

std::string Environment(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value != nullptr ? Value : "";
}

std::string HomeFolder() {
  std::string Home = Environment("HOME");
  if (Home.empty()) {
    if (const passwd* User = ::getpwuid(::getuid()); User != nullptr && User->pw_dir != nullptr) Home = User->pw_dir;
  }
  // Every folder ends in "/", so callers can append names directly.
  return AddTrailingSlash(Home.empty() ? "/" : Home);
}

}  // namespace

TPlaceholderFolders UserPlaceholderFolders() {
  const std::string Home = HomeFolder();
  const std::string Config = Environment("XDG_CONFIG_HOME");
  return {{},
          Config.empty() ? Home + ".config/" : AddTrailingSlash(Config),
          Home + ".local/lib/",
          Home + ".local/opt/",
          {}};
}

std::string MakePrivateTempFolder() {
  // mkdtemp replaces the six X in place with a unique suffix and creates the folder with mode
  // 0700, so Pattern holds the real name afterwards.
  std::string Pattern = TempFolder() + "zindora-sfx-XXXXXX";
  if (::mkdtemp(Pattern.data()) == nullptr)
    throw std::runtime_error("cannot create the folder " + Pattern + ": " + std::strerror(errno));
  return AddTrailingSlash(Pattern);
}

std::string ExpandPlaceholders(const std::string& Text, const TPlaceholderFolders& Folders) {
  std::vector<std::pair<std::string, const std::string*>> Keywords = {
      {"<WD>", &Folders.Windows}, {"<SD>", &Folders.System}, {"<PF>", &Folders.ProgramFiles}};
  // An unset folder gets no keyword, so "<TD>" or "<AD>" stays in the text as written instead of
  // expanding to nothing.
  if (!Folders.Temporary.empty()) Keywords.emplace_back("<TD>", &Folders.Temporary);
  if (!Folders.Extracted.empty()) Keywords.emplace_back("<AD>", &Folders.Extracted);
  std::string Result;
  std::size_t At = 0;
  while (At < Text.size()) {
    // Example: with Windows set to /home/u/.config/, "<WD>app" becomes /home/u/.config/app. An
    // unknown "<XX>" is copied one character at a time.
    const auto Keyword = std::ranges::find_if(Keywords, [&](const auto& Candidate) {
      return Text.compare(At, Candidate.first.size(), Candidate.first) == 0;
    });
    if (Keyword != Keywords.end()) {
      Result += *Keyword->second;
      At += Keyword->first.size();
    } else {
      Result += Text[At++];
    }
  }
  return Result;
}

std::string NativeSeparators(std::string Path) {
  std::ranges::replace(Path, '\\', kNativeSeparator);
  return Path;
}

}  // namespace zindora::sfx
