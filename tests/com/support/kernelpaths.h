// The kernel paths that this machine can run, and forcing one for the length of a test.
#pragma once

#include "com/com/detail/kernel/resamplekernel.h"

#include <ostream>
#include <vector>

namespace ResampleKernel {

// Test messages name the path.
inline void PrintTo(Path path, std::ostream* os)
{
    *os << path->name;
}

} // namespace ResampleKernel

namespace EngineTest {

inline std::vector<ResampleKernel::Path> AvailablePaths()
{
    std::vector<ResampleKernel::Path> paths;
    for (ResampleKernel::Path path : ResampleKernel::AllPaths())
        if (ResampleKernel::IsAvailable(path))
            paths.push_back(path);
    return paths;
}

class ForcedPath
{
public:
    explicit ForcedPath(ResampleKernel::Path path) { ResampleKernel::Force(path); }
    ~ForcedPath() { ResampleKernel::Force(ResampleKernel::Best()); }
    ForcedPath(const ForcedPath&) = delete;
    ForcedPath& operator=(const ForcedPath&) = delete;
};

} // namespace EngineTest
