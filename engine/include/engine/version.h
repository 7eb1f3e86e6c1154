// The product's name and version, as programs print them.
#pragma once

namespace zindora {

[[nodiscard]] const char* ZindoraVersion();

}  // namespace zindora
