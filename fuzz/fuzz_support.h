// What every fuzz target shares: a private scratch folder per process (made
// once, reused for every input, removed at exit), the input written there as
// a file (the engine reads archives from files), a reader set up for
// untrusted bytes, and the line between expected failures and findings.
//
// The engine's own exceptions (EGeneralError and its descendants, EAbort,
// stream errors) are how it answers bad input, so they are swallowed; any
// other exception, a sanitizer report, a hang or a leak is a finding.
// Threading: a fuzz process drives one input at a time on one thread.
//
//   const std::string Name = zindora::fuzz::WriteScratchFile("box.diz", Bytes);
//   zindora::TArchiver Archive;
//   zindora::fuzz::PrepareReader(Archive, Name);
//   zindora::fuzz::RunExpectingFailures([&] { Archive.Open(); });
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/custom_extractor.h"

namespace zindora::fuzz {

// The key every encrypted seed was written with and every prompt answers.
inline constexpr const char* kFuzzKey = "fuzzing key 1";

// Full path of Name inside the process's scratch folder.
[[nodiscard]] std::string ScratchPath(const std::string& Name);
// Writes Bytes to Name in the scratch folder; returns the full path.
std::string WriteScratchFile(const std::string& Name, std::span<const std::uint8_t> Bytes);
// Empties the scratch folder, leaving the folder itself.
void ClearScratch();

// English texts, errors that go on with the next file, the fixed key for
// every key prompt, reading FileName.
void PrepareReader(TCustomExtractor& Archive, const std::string& FileName);

// Runs Step; the engine's failures on bad input end it quietly.
void RunExpectingFailures(const std::function<void()>& Step);

// Stops the process with Message: a broken promise of the engine that no
// sanitizer would notice.
[[noreturn]] void ReportFinding(const std::string& Message);

}  // namespace zindora::fuzz
