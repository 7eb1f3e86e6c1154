// An exFAT stick for tests, as tests/common/exfat_stick.py makes one: an
// image file on a loop device, formatted with mkfs.exfat and mounted through
// FUSE with the execute bits masked. Needs root, /dev/fuse, a free loop
// device and the tools of exfatprogs and exfat-fuse; SkipReason() names the
// one missing. The mount and the loop device go with the object.
//
//   const TExfatStick Stick(Scratch.Path());
//   if (!Stick.SkipReason().empty()) GTEST_SKIP() << Stick.SkipReason();
//   ... Stick.MountPoint() ...
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zindora::testing {

class TExfatStick {
 public:
  explicit TExfatStick(const std::filesystem::path& Scratch, std::uintmax_t Size = 32u << 20)
      : FImage(Scratch / "stick.img"), FMountPoint(Scratch / "stick") {
    FSkipReason = MissingNeed();
    if (!FSkipReason.empty()) return;
    std::filesystem::create_directories(FMountPoint);
    { std::ofstream Create(FImage); }
    std::filesystem::resize_file(FImage, Size);
    if (!Run("mkfs.exfat '" + FImage.string() + "'")) {
      FSkipReason = "mkfs.exfat failed";
      return;
    }
    FLoop = Output("losetup -f --show '" + FImage.string() + "'");
    FMounted = !FLoop.empty() && Mount();
    if (!FMounted) FSkipReason = "the image could not be mounted on a loop device";
  }
  ~TExfatStick() {
    if (FMounted && !Run("umount '" + FMountPoint.string() + "'"))
      (void)Run("umount -l '" + FMountPoint.string() + "'");
    if (!FLoop.empty()) (void)Run("losetup -d " + FLoop);
  }
  TExfatStick(const TExfatStick&) = delete;
  TExfatStick& operator=(const TExfatStick&) = delete;

  // Unmounts the stick and mounts it again, as when it is plugged in anew;
  // false when either fails.
  bool Remount() {
    if (!FMounted || !Run("umount '" + FMountPoint.string() + "'")) return false;
    FMounted = Mount();
    return FMounted;
  }

  // Empty when the stick is mounted.
  [[nodiscard]] const std::string& SkipReason() const { return FSkipReason; }
  [[nodiscard]] std::string MountPoint() const { return FMountPoint.string(); }

 private:
  bool Mount() const { return Run("mount.exfat-fuse -o fmask=0111 " + FLoop + " '" + FMountPoint.string() + "'"); }
  static bool Run(const std::string& Command) { return std::system((Command + " >/dev/null 2>&1").c_str()) == 0; }
  static std::string Output(const std::string& Command) {
    std::string Text;
    if (FILE* Pipe = ::popen((Command + " 2>/dev/null").c_str(), "r")) {
      char Buffer[256];
      while (std::fgets(Buffer, sizeof Buffer, Pipe) != nullptr) Text += Buffer;
      if (::pclose(Pipe) != 0) Text.clear();
    }
    while (!Text.empty() && Text.back() == '\n') Text.pop_back();
    return Text;
  }
  static std::string MissingNeed() {
    if (::geteuid() != 0) return "not root (loop devices and mounts need it)";
    if (!std::filesystem::exists("/dev/fuse")) return "no /dev/fuse";
    for (const char* Tool : {"losetup", "mkfs.exfat", "mount.exfat-fuse"})
      if (!Run(std::string("command -v ") + Tool))
        return std::string(Tool) + " missing (scripts/packages.txt installs it)";
    if (Output("losetup -f").empty()) return "no free loop device";
    return "";
  }
  std::filesystem::path FImage;
  std::filesystem::path FMountPoint;
  std::string FLoop;
  bool FMounted = false;
  std::string FSkipReason;
};

}  // namespace zindora::testing
