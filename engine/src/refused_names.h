// Names a destination's file system refuses, and what is written instead.
//
// exFAT and FAT refuse " * : < > ? \ | and the control characters in a
// name, FAT (as Windows) also a name ending in a dot or a space. Which file
// system refuses what is never guessed: the name is tried as it is, and
// only when the system answers that it refuses it (IsRefusedName) are its
// stand-ins tried, in order:
//
//   1. the look-alikes: each refused character becomes its full-width form
//      ("a:b" -> "a：b"), a control character its picture (0x01 -> "␁"), a
//      trailing dot "．" and a trailing space "␠". The name stays readable,
//      and two names that differ stay different.
//   2. underscores, for a file system whose character set lacks those.
//
//   if (::mkdirat(Parent, Name.c_str(), 0777) != 0 && IsRefusedName(errno))
//     for (const std::string& StandIn : StandInNames(Name)) ...
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zindora::detail {

// True when Error, from making a name in a folder that is open, says that
// the file system refuses the name itself: EINVAL (Linux's exFAT and FAT),
// EILSEQ (file systems that hold UTF-8 only) or ENOENT (FUSE's exFAT).
[[nodiscard]] bool IsRefusedName(int Error);

// The names to try in Name's place, in the order above; none of them equal
// to Name or to one before it. Empty when Name has nothing to replace.
[[nodiscard]] std::vector<std::string> StandInNames(const std::string& Name);

// Where Path's file went, or would go, on a destination that refused some
// of its names: each missing component is replaced by the first of its
// stand-ins that Exists. Path itself when it exists, when a component is
// missing under every name, or when no component has a stand-in (then
// without asking Exists at all).
[[nodiscard]] std::string PlacedPath(const std::string& Path, const std::function<bool(const std::string&)>& Exists);

}  // namespace zindora::detail
