// A fresh empty folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <stdlib.h>

namespace zindora::testing {

// The whole content of the file Name ("" when it cannot be read).
inline std::string ReadWholeFile(const std::filesystem::path& Name) {
  std::ifstream In(Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), {}};
}

class TTempFolder {
 public:
  TTempFolder() : TTempFolder(std::filesystem::temp_directory_path()) {}
  explicit TTempFolder(const std::filesystem::path& Base) {
    std::string Pattern = (Base / "zindora-test-XXXXXX").string();
    if (::mkdtemp(Pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FPath = Pattern;
  }
  ~TTempFolder() {
    std::error_code Ignored;  // a test that failed half-way may leave odd modes behind
    std::filesystem::remove_all(FPath, Ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return FPath; }
  // Full path of Name inside the folder.
  [[nodiscard]] std::string operator/(const std::string& Name) const { return (FPath / Name).string(); }

  // Writes Content to Name (folders created as needed) and returns the full path.
  std::string WriteFile(const std::string& Name, const std::string& Content) const {
    const std::filesystem::path Target = FPath / Name;
    std::filesystem::create_directories(Target.parent_path());
    std::ofstream(Target, std::ios::binary) << Content;
    return Target.string();
  }

 private:
  std::filesystem::path FPath;
};

}  // namespace zindora::testing
