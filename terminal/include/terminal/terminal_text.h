// Text from an archive on its way to a terminal. Names and comments are
// whatever bytes the archive's author chose; a terminal obeys the control
// characters among them (escape sequences that move the cursor, retitle the
// window or rewrite earlier lines, BEL), so they are shown as "\xHH" there,
// and the bidirectional controls that make one name look like another
// (U+202E RIGHT-TO-LEFT OVERRIDE and its kin) as "\u202E".
// Pipes and files get the text byte for byte: scripts read the names as
// stored, and --json escapes on its own.
#pragma once

#include <string>
#include <string_view>

namespace zindora::terminal {

// Text with every control character (C0, DEL, the C1 range) and every byte
// that is not part of a UTF-8 sequence shown as "\xHH", and every
// bidirectional control (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066
// to U+2069) as "\uXXXX". KeepLineBreaks keeps
// the layout of texts meant to span lines (comments, messages): line feeds,
// tabs, and carriage returns next to a line feed.
[[nodiscard]] std::string EscapeControls(std::string_view Text, bool KeepLineBreaks = false);

// Text as it may be written to standard output or standard error: escaped
// when that stream is a terminal, unchanged otherwise.
[[nodiscard]] std::string ForStandardOutput(std::string_view Text, bool KeepLineBreaks = false);
[[nodiscard]] std::string ForStandardError(std::string_view Text, bool KeepLineBreaks = false);

}  // namespace zindora::terminal
