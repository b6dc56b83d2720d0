/// @file
/// Releases shared tree nodes without recursing once per level of depth.
#pragma once

#include <memory>

namespace sorvane {

/// Drops `node`. When it was the last owner, the node is destroyed from a work list rather than
/// by nested destructor calls, so a tree of any depth is freed on a bounded stack. The
/// destructors of object handles, script values and syntax trees call it; a caller needs it only
/// for handles of its own.
void releaseDeep(std::shared_ptr<const void> node) noexcept;

}  // namespace sorvane
