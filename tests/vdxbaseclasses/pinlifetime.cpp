/*
 * Writes what a pin answers to a fixed series of calls as lines of text, and compares the lines
 * from before and after its filter's release. Answers runs the part functions in one order into
 * one list, so two lists are equal only if each call gave the same code and detail. The checks
 * make a filter, take a pin, run Answers twice so that its state settles, drop the filter and
 * compare again, then drop the pin and ask allGone. One check releases the filter on the calling
 * thread, the other on a second thread while calls run.
 */
#include "tests/vdxbaseclasses/pinlifetime.h"

#include "include/vdxinterfaces.h"
#include "platform/dshow/streams.h"
#include "tests/components/vdxframework/comtest.h"
#include "tests/support/graphpins.h"
#include "tests/support/watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace PinLifetime {
namespace {

// Calls per round before the release on the other thread has been seen; it comes long before.
constexpr int kMaxCallsPerRound = 1000;
// A bound on all rounds of a filter, which take about a second.
constexpr auto kRaceLimit = std::chrono::seconds(60);

// QueryAccept with S_FALSE gives "QueryAccept 00000001"; an empty detail adds no trailing space.
std::string Line(const char* call, HRESULT hr, const std::string& detail = {})
{
    char code[16];
    std::snprintf(code, sizeof(code), "%08lX", static_cast<unsigned long>(hr));
    return std::string(call) + " " + code + (detail.empty() ? "" : " " + detail);
}

// Pin names and ids are ASCII.
std::string Narrow(const wchar_t* pText)
{
    std::string text;
    for (; pText != nullptr && *pText != L'\0'; ++pText)
        text += static_cast<char>(*pText);
    return text;
}

// The pin's interface part iid, with the answer of its query.
template <typename T>
ComRef<T> Part(IPin* pPin, REFIID iid, const char* name, std::vector<std::string>& out)
{
    // The query's line is written on failure too, so a pin that loses an interface with its
    // filter's release shows up as a changed line; the caller has to test the reference for null.
    ComRef<T> part;
    out.push_back(Line(name, pPin->QueryInterface(iid, part.OutVoid())));
    return part;
}

void NamedFilterAnswers(IPin* pPin, std::vector<std::string>& out)
{
    PIN_INFO info = {};
    HRESULT hr = pPin->QueryPinInfo(&info);
    out.push_back(Line("QueryPinInfo", hr, Narrow(info.achName) + " direction " + std::to_string(info.dir)));
    if (FAILED(hr) || info.pFilter == nullptr)
        return;
    // QueryPinInfo hands its caller a reference on the filter; if it were not let go here, the
    // filter would outlive the pin and allGone would fail.
    const ComRef<IBaseFilter> filter = ComRef<IBaseFilter>::Adopt(info.pFilter);
    FILTER_INFO filterInfo = {};
    hr = filter->QueryFilterInfo(&filterInfo);
    if (filterInfo.pGraph != nullptr)
        filterInfo.pGraph->Release();
    out.push_back(Line("QueryFilterInfo of the named filter", hr));
    LPWSTR id = nullptr;
    hr = pPin->QueryId(&id);
    out.push_back(Line("QueryId", hr, Narrow(id)));
    if (SUCCEEDED(hr)) {
        ComRef<IPin> found;
        hr = filter->FindPin(id, found.Out());
        out.push_back(Line("FindPin of the named filter", hr, found.Get() == pPin ? "the pin" : "no or another pin"));
        CoTaskMemFree(id);
    }
}

void PinPartAnswers(IPin* pPin, std::vector<std::string>& out)
{
    PIN_DIRECTION direction = PINDIR_INPUT;
    HRESULT hr = pPin->QueryDirection(&direction);
    out.push_back(Line("QueryDirection", hr, std::to_string(direction)));
    ComRef<IPin> peer;
    hr = pPin->ConnectedTo(peer.Out());
    out.push_back(Line("ConnectedTo", hr, peer ? "a peer" : "none"));
    AM_MEDIA_TYPE connection = {};
    hr = pPin->ConnectionMediaType(&connection);
    // This structure is a local, so only its contents are freed; the enumerator below allocates
    // the structure as well, hence DeleteMediaType there.
    if (SUCCEEDED(hr))
        FreeMediaType(connection);
    out.push_back(Line("ConnectionMediaType", hr));
    ComRef<IEnumMediaTypes> types;
    hr = pPin->EnumMediaTypes(types.Out());
    int count = 0;
    AM_MEDIA_TYPE* pType = nullptr;
    // The bound ends the loop if an enumerator never runs out; without an enumerator the count
    // stays 0.
    while (types && count < 100 && types->Next(1, &pType, nullptr) == S_OK) {
        DeleteMediaType(pType);
        ++count;
    }
    out.push_back(Line("EnumMediaTypes", hr, std::to_string(count) + " types"));
    // 16-bit mono at 48000 Hz: 2 bytes per frame, so 96000 bytes per second. The format block is a
    // local, so this type must not be freed.
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 1, 48000, 96000, 2, 16, 0};
    AM_MEDIA_TYPE wave = {MEDIATYPE_Audio, MEDIASUBTYPE_PCM, TRUE, FALSE, 2, FORMAT_WaveFormatEx, nullptr,
                          sizeof(format), reinterpret_cast<BYTE*>(&format)};
    out.push_back(Line("QueryAccept", pPin->QueryAccept(&wave)));
    ULONG internal = 0;
    out.push_back(Line("QueryInternalConnections", pPin->QueryInternalConnections(nullptr, &internal)));
    // From here the calls act on the pin's state, which is why the checks discard a first round.
    // BeginFlush is paired with EndFlush so that the pin is not left flushing for the next round.
    out.push_back(Line("EndOfStream", pPin->EndOfStream()));
    out.push_back(Line("BeginFlush", pPin->BeginFlush()));
    out.push_back(Line("EndFlush", pPin->EndFlush()));
    out.push_back(Line("NewSegment", pPin->NewSegment(0, 10000000, 1.0)));
    out.push_back(Line("Disconnect", pPin->Disconnect()));
}

void MemInputPartAnswers(IPin* pPin, IMediaSample* pSample, std::vector<std::string>& out)
{
    const ComRef<IMemInputPin> input = Part<IMemInputPin>(pPin, IID_IMemInputPin, "QueryInterface IMemInputPin", out);
    if (!input)
        return;
    ComRef<IMemAllocator> allocator;
    out.push_back(Line("GetAllocator", input->GetAllocator(allocator.Out())));
    ALLOCATOR_PROPERTIES properties = {};
    out.push_back(Line("GetAllocatorRequirements", input->GetAllocatorRequirements(&properties)));
    out.push_back(Line("ReceiveCanBlock", input->ReceiveCanBlock()));
    // Neither check connects the pin, so the line holds what an unconnected pin says to a sample;
    // a refusal will do as long as it stays the same.
    out.push_back(Line("Receive", input->Receive(pSample)));
}

void QualityPartAnswers(IPin* pPin, std::vector<std::string>& out)
{
    const ComRef<IQualityControl> quality = Part<IQualityControl>(pPin, IID_IQualityControl, "QueryInterface IQualityControl", out);
    if (!quality)
        return;
    const Quality message = {Famine, 900, -10000, 0};
    out.push_back(Line("Notify", quality->Notify(nullptr, message)));
    out.push_back(Line("SetSink", quality->SetSink(nullptr)));
}

// The Update calls first: after one round of answers the values that they pull stay.
void VDxPartAnswers(IPin* pPin, std::vector<std::string>& out)
{
    const ComRef<IVDxPin> vdx = Part<IVDxPin>(pPin, IID_IVDxPin, "QueryInterface IVDxPin", out);
    if (!vdx)
        return;
    out.push_back(Line("UpdateAttachment", vdx->UpdateAttachment()));
    out.push_back(Line("UpdateStreamEnabled", vdx->UpdateStreamEnabled()));
    out.push_back(Line("UpdatePreroll", vdx->UpdatePreroll()));
    ComRef<IUnknown> attachment;
    out.push_back(Line("GetAttachment", vdx->GetAttachment(attachment.Out())));
    ComRef<IVDxAttachmentA> attachmentA;
    out.push_back(Line("QueryAttachmentA", vdx->QueryAttachmentA(attachmentA.Out())));
    BOOL enabled = FALSE;
    HRESULT hr = vdx->GetStreamEnabled(&enabled);
    out.push_back(Line("GetStreamEnabled", hr, std::to_string(enabled)));
    // Writes back the value just read, as SetPreroll does below, so that the setters run without
    // giving the next round other values.
    out.push_back(Line("SetStreamEnabled", vdx->SetStreamEnabled(enabled)));
    DWORD preroll = 0;
    hr = vdx->GetPreroll(&preroll);
    out.push_back(Line("GetPreroll", hr, std::to_string(preroll)));
    out.push_back(Line("SetPreroll", vdx->SetPreroll(preroll)));
}

int PinCount(IBaseFilter* pFilter)
{
    ComRef<IEnumPins> pins;
    if (FAILED(pFilter->EnumPins(pins.Out())))
        return 0;
    int count = 0;
    for (ComRef<IPin> pin; pins->Next(1, pin.Out(), nullptr) == S_OK;)
        ++count;
    return count;
}

// By the id that the pin gives itself; no pin when the filter has none at index.
ComRef<IPin> ThroughFindPin(IBaseFilter* pFilter, int index)
{
    LPWSTR id = nullptr;
    ComRef<IPin> pin;
    // Serves only to learn the id and is released on return, so the caller holds just the
    // reference that FindPin gave.
    const ComRef<IPin> listed = PinOf(pFilter, index);
    if (listed && SUCCEEDED(listed->QueryId(&id))) {
        pFilter->FindPin(id, pin.Out());
        CoTaskMemFree(id);
    }
    return pin;
}

struct Way
{
    const char* name;
    ComRef<IPin> (*take)(IBaseFilter* pFilter, int index);
};

constexpr Way kWays[] = {{"EnumPins", PinOf}, {"FindPin", ThroughFindPin}};

// One sample of the framework allocator, for the Receive calls.
struct Sample
{
    Sample() : allocator(ComTest::CreateAllocator(1, 64))
    {
        EXPECT_EQ(allocator->GetBuffer(sample.Out(), nullptr, nullptr, 0), S_OK);
    }
    ~Sample()
    {
        // The buffer goes back before Decommit, since an allocator can free its memory only once
        // no sample is outstanding.
        sample.Reset();
        allocator->Decommit();
    }
    ComRef<IMemAllocator> allocator;
    ComRef<IMediaSample> sample;
};

} // namespace

std::vector<std::string> Answers(IPin* pPin, IMediaSample* pSample)
{
    std::vector<std::string> out;
    NamedFilterAnswers(pPin, out);
    PinPartAnswers(pPin, out);
    MemInputPartAnswers(pPin, pSample, out);
    QualityPartAnswers(pPin, out);
    VDxPartAnswers(pPin, out);
    return out;
}

void ExpectEveryPinOutlivesItsFilter(const FilterKind& kind)
{
    {
        // The inner block ends the sample and its allocator before the unload query at the end,
        // which must find no live object of the component.
        Sample sample;
        const int pins = PinCount(kind.make().Get());
        ASSERT_GT(pins, 0) << kind.name;
        for (const Way& way : kWays) {
            for (int index = 0; index < pins; ++index) {
                SCOPED_TRACE(std::string(kind.name) + ", pin " + std::to_string(index) + " through " + way.name);
                ComRef<IBaseFilter> filter = kind.make();
                ComRef<IPin> pin = way.take(filter.Get(), index);
                ASSERT_TRUE(pin);
                // The result is dropped: calls such as EndOfStream and Disconnect may answer
                // differently the first time, so the round after this one is the yardstick.
                Answers(pin.Get(), sample.sample.Get());
                const std::vector<std::string> held = Answers(pin.Get(), sample.sample.Get());
                filter.Reset();
                EXPECT_EQ(Answers(pin.Get(), sample.sample.Get()), held);
                // Asked while the pin is held, so that a pin which answers from a destroyed filter
                // fails even if its lines match.
                EXPECT_FALSE(kind.allGone()) << "the held pin keeps its filter";
                pin.Reset();
                EXPECT_TRUE(kind.allGone()) << "the pin's last release lets the filter go";
            }
        }
    }
    EXPECT_EQ(ComTest::ComponentCanUnloadNow(), S_OK) << kind.name;
}

void ExpectPinCallsOutliveAReleaseOnAnotherThread(const FilterKind& kind, int rounds)
{
    {
        Sample sample;
        const int pins = PinCount(kind.make().Get());
        ASSERT_GT(pins, 0) << kind.name;
        // A pin call that reads a destroyed filter may also wait for ever on the filter's lock.
        TestSupport::CWatchdog watchdog(kRaceLimit, std::string(kind.name) + " pin calls against the release");
        for (int round = 0; round < rounds && !testing::Test::HasFailure(); ++round) {
            SCOPED_TRACE(std::string(kind.name) + ", round " + std::to_string(round));
            ComRef<IBaseFilter> filter = kind.make();
            ComRef<IPin> pin = PinOf(filter.Get(), round % pins);
            ASSERT_TRUE(pin);
            Answers(pin.Get(), sample.sample.Get());
            const std::vector<std::string> held = Answers(pin.Get(), sample.sample.Get());
            std::atomic<bool> calling(false);
            std::atomic<bool> released(false);
            // The thread uses this round's locals by reference, so it must be joined before they
            // go; an ASSERT that returned between here and the join would destroy a joinable
            // thread and end the program.
            std::thread releaser([&] {
                while (!calling)
                    std::this_thread::yield();
                filter.Reset();
                released = true;
            });
            calling = true;
            int differing = 0;
            for (int call = 0; call < kMaxCallsPerRound && !released; ++call)
                differing += Answers(pin.Get(), sample.sample.Get()) != held;
            releaser.join();
            // After the join the release is certain to be over, so one round is compared after it
            // even when the loop made no call or reached its bound.
            differing += Answers(pin.Get(), sample.sample.Get()) != held;
            EXPECT_EQ(differing, 0) << "answers that changed";
            pin.Reset();
            EXPECT_TRUE(kind.allGone()) << "the pin's last release lets the filter go";
        }
    }
    EXPECT_EQ(ComTest::ComponentCanUnloadNow(), S_OK) << kind.name;
}

} // namespace PinLifetime
