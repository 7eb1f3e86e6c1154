// The self-extractor stub (zindora-sfx) as the "SFXEXE" resource of the
// programs that write self-extracting archives: the library
// zindora_sfx_resource holds its bytes, generated at build time from the
// finished stub. Hand them to the SFX generator:
//
//   zindora::TSFXGenerator Generator(zindora::SFXStubResource());
#pragma once

#include <cstdint>
#include <span>

namespace zindora {

// The stub's bytes, valid for the whole run of the program and readable
// from any thread.
[[nodiscard]] std::span<const std::uint8_t> SFXStubResource();

}  // namespace zindora
