#include <gtest/gtest.h>

#include <cerrno>

#include "common/temp_folder.h"
#include "support/native_path.h"
#include "support/stored_path.h"

namespace zindora {
namespace {

TEST(StoredPath, TrailingBackslashes) {
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_EQ(AddTrailingBackslash("a\\b"), "a\\b\\");
  EXPECT_EQ(AddTrailingBackslash("a\\b\\"), "a\\b\\");
  EXPECT_EQ(RemoveTrailingBackslash("a\\b\\"), "a\\b");
  EXPECT_EQ(RemoveTrailingBackslash("a\\b"), "a\\b");
  EXPECT_EQ(RemoveTrailingBackslash(""), "");
}

TEST(StoredPath, SplitsDrivesFoldersAndNames) {
  EXPECT_EQ(ExtractStoredDrive("C:\\a\\x.txt"), "C:");
  EXPECT_EQ(ExtractStoredDrive("\\\\server\\share\\a\\x.txt"), "\\\\server\\share");
  EXPECT_EQ(ExtractStoredDrive("a\\x.txt"), "");
  EXPECT_EQ(ExtractStoredFolder("sub\\docs\\."), "sub\\docs\\");
  EXPECT_EQ(ExtractStoredFileName("sub\\docs\\x.txt"), "x.txt");
  EXPECT_EQ(ExtractStoredFileName("x.txt"), "x.txt");
}

TEST(ShortenPath, ShortensByTheFolderRules) {
  const struct {
    const char* Path;
    std::size_t MaxLength;
    const char* Expected;
  } Rows[] = {
      {"C:\\a\\x.txt", 50, "C:\\a\\x.txt"},  // short paths stay
      // exactly MaxLength characters is already too long
      {"C:\\folder\\x.txt", 15, "C:\\...\\x.txt"},
      // a file name longer than MaxLength drops drive and folders
      {"C:\\a\\averyveryverylongname.txt", 10, "averyve..."},
      // with room, the first and last folders stay around the marker
      {"C:\\first\\middle\\more\\last\\name.txt", 34, "C:\\first\\...\\last\\name.txt"},
      // less room: the last folder is kept before the first
      {"C:\\first\\middle\\more\\last\\name.txt", 24, "C:\\...\\last\\name.txt"},
      {"C:\\f\\middle\\more\\lastfolder\\name.txt", 22, "C:\\f\\...\\name.txt"},
      // two levels: the length conditions decide, not the marker
      {"C:\\a\\b\\x.txt", 12, "C:\\...\\x.txt"},
      // network names keep server and share
      {"\\\\srv\\share\\one\\two\\three\\file.dat", 30, "\\\\srv\\share\\one\\...\\file.dat"},
      // no drive, relative names
      {"one\\two\\three\\four\\file.dat", 20, "...\\four\\file.dat"},
  };
  for (const auto& Row : Rows) EXPECT_EQ(ShortenPath(Row.Path, Row.MaxLength), Row.Expected) << Row.Path;
}

TEST(NativePath, HelpersMirrorTheStoredOnes) {
  EXPECT_EQ(AddTrailingSlash(""), "");
  EXPECT_EQ(AddTrailingSlash("/a"), "/a/");
  EXPECT_EQ(RemoveTrailingSlash("/a/"), "/a");
  EXPECT_EQ(RemoveTrailingSlash("/"), "/");
  EXPECT_EQ(JoinPath("/a/", "/b"), "/a/b");
  EXPECT_EQ(JoinPath("", "b"), "b");
  EXPECT_EQ(ExtractFolder("/a/b.txt"), "/a/");
  EXPECT_EQ(ExtractFileName("/a/b.txt"), "b.txt");
  EXPECT_EQ(ExtractFileExtension("/a.d/b"), "");
  EXPECT_EQ(ExtractFileExtension("/a/b.tar.gz"), ".gz");
  EXPECT_EQ(ShortenNativePath("/home/user/documents/projects/zindora/readme.txt", 40), "/home/.../zindora/readme.txt");
}

TEST(NativePath, RecognisesExeFilesInAnyCase) {
  EXPECT_TRUE(IsExeFile("setup.exe"));
  EXPECT_TRUE(IsExeFile("/x/SETUP.Exe"));
  EXPECT_FALSE(IsExeFile("setup.exe.txt"));
  EXPECT_FALSE(IsExeFile("exe"));
}

TEST(NativePath, FoldersAndTheTemporaryFolder) {
  testing::TTempFolder Folder;
  EXPECT_TRUE(FolderExists(Folder.Path().string()));
  EXPECT_FALSE(FolderExists(Folder.WriteFile("file", "x")));
  EXPECT_FALSE(FolderExists(Folder / "missing"));
  EXPECT_EQ(TempFolder().back(), '/');
  EXPECT_TRUE(FolderExists(TempFolder()));
}

TEST(NativePath, CreateFoldersMakesEveryMissingLevel) {
  testing::TTempFolder Folder;
  (void)Folder.WriteFile("have/file", "x");
  EXPECT_EQ(CreateFolders(Folder / "have/one/two/three/"), 0);
  EXPECT_TRUE(FolderExists(Folder / "have/one/two/three"));
  std::string Deep = Folder / "deep";
  for (int Level = 0; Level < 30; ++Level) Deep += "/d";
  EXPECT_EQ(CreateFolders(Deep), 0);
  EXPECT_TRUE(FolderExists(Deep));
  // A file in the way: nothing happens, and the first refusal says why.
  EXPECT_EQ(CreateFolders(Folder / "have/file/below/deeper"), ENOTDIR);
  EXPECT_FALSE(FolderExists(Folder / "have/file/below"));
}

}  // namespace
}  // namespace zindora
