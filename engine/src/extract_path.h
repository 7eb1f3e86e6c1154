// How the stored name of an entry becomes a place below the extraction
// folder; the one place where extraction takes stored names apart.
//
// Names arrive decoded (NameEncoding().ToNative()), so a GBK character whose
// second byte is 0x5C is no separator any more. Both "\" and "/" separate
// components here: a "/" inside a stored component would be a separator on
// this system.
//
//   SplitExtractName("C:\\docs\\a.txt")      // Folder "C/docs/", FileName "a.txt"
//   SplitExtractName("\\\\srv\\share\\b.txt") // Folder "srv/share/", FileName "b.txt"
//   SplitExtractName("..\\evil.txt").Safe    // false
#pragma once

#include <string>

namespace zindora::detail {

struct TExtractName {
  // The stored folders as a relative native path with a trailing "/" (empty
  // for a bare name): a drive letter and a network server and share become
  // folders, a leading separator is dropped, empty and "." components
  // vanish.
  std::string Folder;
  // The text after the last separator ("." for an empty-folder entry).
  std::string FileName;
  // False when a component is ".." or the name holds a NUL byte: such a
  // name could leave the destination and is refused.
  bool Safe = true;
};

[[nodiscard]] TExtractName SplitExtractName(const std::string& NativeName);

}  // namespace zindora::detail
