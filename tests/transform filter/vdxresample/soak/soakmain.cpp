// The resample filter's soak program: vdxresample_soak <target|all> [--cases N] [--seconds S]
// [--seed N] [--case I] [--case-timeout MS]. Prints per target the cases run, the failures by kind
// and the time; exits with 1 when any case failed (a hang ends it with 124, a crash with 5).
#include "tests/transform filter/vdxresample/soak/soaktargets.h"
#include "tests/transform filter/vdxresample/soak/soakwatchdog.h"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Target
{
    const char* name;
    void (*run)(Soak::Runner& runner);
};

constexpr Target kTargets[] = {
    { "persist", &Soak::RunPersistTarget },         { "mediatype", &Soak::RunMediaTypeTarget },
    { "receive", &Soak::RunReceiveTarget },         { "settings", &Soak::RunSettingsTarget },
    { "concurrency", &Soak::RunConcurrencyTarget }, { "leaks", &Soak::RunLeakTarget },
};

int Usage()
{
    std::fprintf(stderr, "usage: vdxresample_soak <target|all> [--cases N] [--seconds S] [--seed N] [--case I] "
                         "[--case-timeout MS]\ntargets:");
    for (const Target& target : kTargets)
        std::fprintf(stderr, " %s", target.name);
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    Soak::Options options;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const char* value = argv[i + 1];
        if (option == "--cases")
            options.cases = std::strtoull(value, nullptr, 10);
        else if (option == "--seconds")
            options.seconds = std::strtod(value, nullptr);
        else if (option == "--seed")
            options.seed = std::strtoull(value, nullptr, 0);
        else if (option == "--case")
            options.replay = std::strtoll(value, nullptr, 10);
        else if (option == "--case-timeout")
            options.caseTimeoutMs = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
        else
            return Usage();
    }
    if (argc % 2 != 0)
        return Usage();
    Soak::Watchdog::Start();
    // The graph targets' helper threads join the same multithreaded apartment.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    bool clean = true;
    bool found = false;
    for (const Target& target : kTargets) {
        if (std::strcmp(argv[1], "all") != 0 && std::strcmp(argv[1], target.name) != 0)
            continue;
        found = true;
        Soak::Runner runner(target.name, options);
        target.run(runner);
        clean = runner.Report() && clean;
    }
    CoUninitialize();
    if (!found)
        return Usage();
    std::printf(clean ? "soak: clean\n" : "soak: FAILED\n");
    return clean ? 0 : 1;
}
