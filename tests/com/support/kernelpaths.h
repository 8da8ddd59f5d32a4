// The kernel paths as a parameter of the engine's tests: one instance per path, named by it, and a path
// this CPU lacks skipped visibly; forcing a path for the length of a test.
#pragma once

#include "com/com/detail/kernel/resamplekernel.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace ResampleKernel {

// Test messages name the path.
inline void PrintTo(Path path, std::ostream* os)
{
    *os << path->name;
}

} // namespace ResampleKernel

namespace EngineTest {

// The paths with a kernel function, for the kernels' own tests.
inline std::vector<ResampleKernel::Path> VectorPaths()
{
    std::vector<ResampleKernel::Path> paths;
    for (ResampleKernel::Path path : ResampleKernel::AllPaths())
        if (path->function)
            paths.push_back(path);
    return paths;
}

// Called in a test or its SetUp: the body does not run where this CPU lacks the path.
inline void SkipUnlessAvailable(ResampleKernel::Path path)
{
    if (!ResampleKernel::IsAvailable(path))
        GTEST_SKIP() << "this CPU lacks " << path->name;
}

// A test with one instance per path; see PathName.
class PerPath : public ::testing::TestWithParam<ResampleKernel::Path>
{
protected:
    void SetUp() override { SkipUnlessAvailable(GetParam()); }
};

// Names the instances of a PerPath test by their path.
inline std::string PathName(const ::testing::TestParamInfo<ResampleKernel::Path>& info)
{
    return info.param->name;
}

// Names the instances of a test over a table of cases and the paths: the case's name, spaces as
// underscores, then the path.
template <typename Case>
std::string CaseAndPathName(const ::testing::TestParamInfo<std::tuple<Case, ResampleKernel::Path>>& info)
{
    std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param)->name;
    for (char& ch : name)
        if (ch == ' ')
            ch = '_';
    return name;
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
