// The four parameters of a filter design, for tables of cases.
#pragma once

namespace EngineTest {

struct DesignParameters
{
    int L;
    double M;
    double attenuation;
    double percentPass;
};

} // namespace EngineTest
