// The initial name table: every built-in function, operator and module.
#pragma once

#include "sorvane/deravuredur/util/state.hpp"

namespace sorvane {

// The map every run starts from; built once (thread-safely) and shared.
const VarLookup& defaultObjects();

}  // namespace sorvane
