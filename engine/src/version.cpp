/*
 * Returns the ZINDORA_VERSION text the build defines as a C string.
 */
#include "engine/version.h"

namespace zindora {

const char* ZindoraVersion() { return ZINDORA_VERSION; }

}  // namespace zindora
