// The filter's settings and the filter lock. Each getter and setter of the factors, the output count,
// the design and the media-sample settings, called while another thread holds the lock, waits for it;
// the overrange level takes no lock, since its value is atomic and stands alone. The setters that ask
// the graph to reconnect the output do so holding the lock: in a graph of the system's filter graph
// manager, an application thread calling them while another thread runs, pauses and stops the
// streaming graph must never hang. A watchdog ends the test program with a failure when a thread has
// not come back in time, instead of leaving the run to hang.
#include "tests/support/comerrorstate.h"
#include "tests/support/lockwait.h"
#include "tests/support/sampletype.h"
#include "tests/support/watchdog.h"
#include "tests/transform filter/vdxresample/resamplechain.h"
#include "tests/transform filter/vdxresample/resamplegraph.h"
#include "tests/transform filter/vdxresample/resamplereference.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kInputRate = 48000;
constexpr int kStateCycles = 40;
constexpr auto kWatchdogLimit = std::chrono::seconds(60);

struct LockedCallCase
{
    const char* name;
    HRESULT (*call)(IVDxResample* settings);
};

void PrintTo(const LockedCallCase& row, std::ostream* out)
{
    *out << row.name;
}

class SettingsUnderTheFilterLock : public testing::TestWithParam<LockedCallCase> {};

TEST_P(SettingsUnderTheFilterLock, WaitWhileAnotherThreadHoldsIt)
{
    const ComRef<IVDxResample> settings = ResampleTest::CreateFilter();
    ASSERT_TRUE(settings);
    CCritSec* const filterLock = static_cast<CVDxResample*>(settings.Get())->FilterLock();
    const TestSupport::LockWait call =
        TestSupport::WaitForTheLock(filterLock, GetParam().name, [&] { return GetParam().call(settings.Get()); });
    EXPECT_TRUE(call.waited) << "it came back while another thread held the filter lock";
    EXPECT_EQ(call.result, S_OK);
}

#define LOCKED_GET(method, Type) \
    LockedCallCase{ #method, [](IVDxResample* settings) { Type value{}; return settings->method(&value); } }
#define LOCKED_SET(method, value) \
    LockedCallCase{ #method, [](IVDxResample* settings) { return settings->method(value); } }

INSTANTIATE_TEST_SUITE_P(Methods, SettingsUnderTheFilterLock, testing::Values(
    LOCKED_GET(GetDecimationFactor, LONG), LOCKED_GET(GetInterpolationFactor, LONG),
    LOCKED_GET(GetOutputSampleCount, LONG), LOCKED_GET(GetAttenuation, double), LOCKED_GET(GetPassband, double),
    LOCKED_GET(GetMediaSampleReductFactor, ULONG), LOCKED_GET(GetMediaSampleCount, ULONG),
    LOCKED_SET(SetDecimationFactor, 3), LOCKED_SET(SetInterpolationFactor, 2), LOCKED_SET(SetOutputSampleCount, 100),
    LOCKED_SET(SetAttenuation, 60.0), LOCKED_SET(SetPassband, 0.8), LOCKED_SET(SetMediaSampleReductFactor, 4),
    LOCKED_SET(SetMediaSampleCount, 2)),
    [](const testing::TestParamInfo<LockedCallCase>& info) { return std::string(info.param.name); });

struct SetterCase
{
    const char* name;
    HRESULT (*set)(IVDxResample* settings, int round);
};

void PrintTo(const SetterCase& row, std::ostream* out)
{
    *out << row.name;
}

class ReconnectingSettersInAGraph : public testing::TestWithParam<SetterCase> {};

TEST_P(ReconnectingSettersInAGraph, NeverHangWithStreamingOrTheGraphsStateChanges)
{
    TestSupport::CComThreadScope com;
    ResampleTest::ResampleGraph chain;
    ASSERT_TRUE(chain.settings);
    ASSERT_EQ(chain.settings->SetDecimationFactor(5), S_OK);
    ASSERT_EQ(chain.settings->SetInterpolationFactor(2), S_OK);
    ASSERT_EQ(chain.settings->SetOutputSampleCount(1000000), S_OK);
    CMediaType inputType, outputType;
    TestSupport::MakeWaveType(&inputType, WAVE_FORMAT_PCM, 16, kInputRate);
    TestSupport::MakeWaveType(&outputType, WAVE_FORMAT_IEEE_FLOAT, 32, kInputRate * 2 / 5);
    const std::vector<short> input = ResampleTest::Signal<short>();
    ASSERT_EQ(chain.sourceControl->SetMediaType(&inputType), S_OK);
    ASSERT_EQ(chain.sourceControl->SetStreamData(reinterpret_cast<const BYTE*>(input.data()),
                                                 static_cast<long>(input.size() * sizeof(short)), 64),
              S_OK);
    ASSERT_EQ(chain.Connect(inputType, outputType), S_OK);

    std::atomic<bool> stateChangesDone{false};
    std::atomic<int> stored{0}, refused{0}, otherResults{0}, failedStateChanges{0};
    std::thread application([&] {
        TestSupport::CComThreadScope threadCom;
        for (int round = 0; !stateChangesDone || round < 100; ++round) {
            const HRESULT hr = GetParam().set(chain.settings.Get(), round);
            (hr == S_OK ? stored : hr == E_VORL_ASSERTION ? refused : otherResults)++;
        }
    });
    std::thread graphControl([&] {
        TestSupport::CComThreadScope threadCom;
        for (int cycle = 0; cycle < kStateCycles; ++cycle) {
            for (HRESULT hr : { chain.control->Run(), chain.control->Pause(), chain.control->Run(),
                                chain.control->Stop() })
                failedStateChanges += FAILED(hr) ? 1 : 0;
        }
        stateChangesDone = true;
    });
    {
        TestSupport::CWatchdog watchdog(kWatchdogLimit, GetParam().name);
        graphControl.join();
        application.join();
    }

    EXPECT_EQ(failedStateChanges, 0);
    EXPECT_EQ(otherResults, 0) << "a setter either stores or is refused while the graph is not stopped";
    EXPECT_GT(stored, 0) << "some calls came while the graph was stopped and asked for the reconnection";
}

INSTANTIATE_TEST_SUITE_P(Setters, ReconnectingSettersInAGraph, testing::Values(
    SetterCase{ "MediaSampleReductFactor",
                [](IVDxResample* settings, int round) { return settings->SetMediaSampleReductFactor(4 + round % 2); } },
    SetterCase{ "MediaSampleCount",
                [](IVDxResample* settings, int round) { return settings->SetMediaSampleCount(1 + round % 2); } }),
    [](const testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

} // namespace
