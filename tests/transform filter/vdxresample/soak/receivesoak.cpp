// Each case streams a random sequence into a started filter: framework samples with random
// properties, flags, stream ids, times and sizes from 0 to the buffer size, and plain samples that
// have no framework properties; between them ends of stream, flushes, new segments, downstream
// refusals and preroll requests, and samples of an upstream filter's own whose length, size or
// pointer break the rules, which must be refused. Every call must give an HRESULT; the filter stays
// usable.
#include "tests/support/sampletype.h"
#include "tests/transform filter/vdxresample/hostilesample.h"
#include "tests/transform filter/vdxresample/soak/soakchain.h"
#include "tests/transform filter/vdxresample/soak/soaktargets.h"

#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

#include <limits>
#include <string>

namespace Soak {
namespace {

// Tag and width belong together: the table lists the pairs that every chain in this target must be
// able to connect with.
struct InputKind
{
    WORD tag, bits;
};
constexpr InputKind kInputKinds[] = { { WAVE_FORMAT_PCM, 16 },         { WAVE_FORMAT_VDX_INTEGER, 8 },
                                      { WAVE_FORMAT_VDX_INTEGER, 16 }, { WAVE_FORMAT_VDX_INTEGER, 32 },
                                      { WAVE_FORMAT_IEEE_FLOAT, 32 },  { WAVE_FORMAT_IEEE_FLOAT, 64 } };

// Half the draws are special values, among them NaN and infinity, and the results are not ordered,
// so a stop time can lie before its start.
double AnyTime(Rng& rng)
{
    static const double times[] = { 0.0, 1.0, -1.0, 1e-20, 1e300, std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity() };
    return rng.Chance(0.5) ? rng.Pick(times) : 100.0 * rng.Uniform();
}

// Gives a sample random contents and properties before it is sent. A plain sample does not offer
// the framework's property interface, so it gets just the standard DirectShow ones.
void Stamp(Rng& rng, IMediaSample* sample)
{
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    const long size = sample->GetSize();
    // The whole buffer is filled, not just the part that will count as data, because the length is
    // drawn afterwards.
    for (long i = 0; i < size; ++i)
        p[i] = static_cast<BYTE>(rng.Next());
    // The + 1 makes both an empty sample and a completely full one possible.
    sample->SetActualDataLength(static_cast<long>(rng.Below(static_cast<std::uint32_t>(size) + 1)));
    // Both times are independent 64-bit values, so they can be negative or in reverse order.
    REFERENCE_TIME t0 = static_cast<REFERENCE_TIME>(rng.Next()), t1 = static_cast<REFERENCE_TIME>(rng.Next());
    if (rng.Chance(0.7))
        sample->SetTime(&t0, &t1);
    sample->SetDiscontinuity(rng.Chance(0.3));
    sample->SetPreroll(rng.Chance(0.3));
    sample->SetSyncPoint(rng.Chance(0.5));
    IMediaSample2* sample2 = nullptr;
    if (rng.Chance(0.2) && SUCCEEDED(sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&sample2)))) {
        AM_SAMPLE2_PROPERTIES props{};
        props.cbData = sizeof(props);
        // The properties are read first and written back with just the stream id changed, so the
        // flags and times set above are kept. The ids 2 and 0xFFFFFFFF are neither media nor
        // control.
        if (SUCCEEDED(sample2->GetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props)))) {
            static const DWORD ids[] = { AM_STREAM_MEDIA, AM_STREAM_CONTROL, 2, 0xFFFFFFFF };
            props.dwStreamId = rng.Pick(ids);
            sample2->SetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props));
        }
        sample2->Release();
    }
    IVDxMediaSampleProp* prop = nullptr;
    if (SUCCEEDED(sample->QueryInterface(IID_IVDxMediaSampleProp, reinterpret_cast<void**>(&prop)))) {
        prop->SetRecordStart(rng.Chance(0.3));
        prop->SetRecordEnd(rng.Chance(0.2));
        prop->SetStreamEnd(rng.Chance(0.1));
        prop->SetNewTimeBase(rng.Chance(0.2));
        prop->SetOverrange(rng.Chance(0.3));
        prop->SetStatusMark(rng.Chance(0.3));
        prop->SetRecordTime(AnyTime(rng), AnyTime(rng), rng.Chance(0.7));
        prop->SetSampleTime(AnyTime(rng), AnyTime(rng));
        prop->SetScale(rng.Chance(0.8) ? 1.0 : rng.AnyDouble());
        prop->SetRangeScale(rng.Chance(0.8) ? 1.0 : rng.AnyDouble());
        prop->Release();
    }
}

constexpr long kBuffer = ResampleTest::kInputBufferBytes;
using HostilePointer = ResampleTest::CHostileSample::Pointer;

// A sample of the test's own with a stated length, size or pointer that breaks the rules: it must be
// refused with its code, unread (a read past its buffer ends the program).
void SendHostile(Runner& runner, ResampleTest::ResampleChain& chain)
{
    Rng& rng = runner.Random();
    IMediaSample* framework = nullptr;
    if (FAILED(chain.source->Output(0)->GetDeliveryBuffer(&framework, nullptr, nullptr, 0))) {
        runner.Fail("hresult", "no framework sample for a hostile one");
        return;
    }
    BYTE data[kBuffer];
    for (BYTE& b : data)
        b = static_cast<BYTE>(rng.Next());
    ResampleTest::CHostileSample hostile(framework, data, kBuffer);
    ResampleTest::HostileState kind = rng.Pick(ResampleTest::kHostileStates);
    if (rng.Chance(0.3)) {
        // Any length beyond any size the buffer could have.
        kind.size = static_cast<long>(rng.Below(kBuffer + 1));
        kind.length = kind.size + 1 + static_cast<long>(rng.Below(std::numeric_limits<long>::max() - kind.size));
        kind.pointer = HostilePointer::Valid;
        kind.expected = VFW_E_BUFFER_OVERFLOW;
    }
    hostile.State(kind.size, kind.length, kind.pointer);
    IMemInputPin* const input = chain.filter->InputPin();
    const HRESULT hr = Guarded(runner, "Receive of a hostile sample", [&] { return input->Receive(&hostile); });
    if (hr != kind.expected)
        runner.Fail("hostile-sample-taken", "size " + std::to_string(kind.size) + ", length " +
                                                std::to_string(kind.length) + ": " + Hex(hr) + " instead of " +
                                                Hex(kind.expected));
}

// The platform's own allocator: its samples have no framework properties.
class PlainSamples
{
public:
    // A CMemAllocator starts with a reference count of zero, so the constructor takes the first
    // reference itself. The properties must be set before Commit, which allocates the two buffers.
    PlainSamples()
    {
        HRESULT hr = S_OK;
        m_allocator = new CMemAllocator(L"plain samples", nullptr, &hr);
        m_allocator->AddRef();
        ALLOCATOR_PROPERTIES request{ 2, ResampleTest::kInputBufferBytes, 1, 0 }, actual{};
        m_allocator->SetProperties(&request, &actual);
        m_allocator->Commit();
    }
    // Decommit comes first, so that no new buffers are handed out while the allocator is being let
    // go.
    ~PlainSamples()
    {
        m_allocator->Decommit();
        m_allocator->Release();
    }
    // The caller owns the returned reference and must release it to put the buffer back in the
    // pool. A failure gives null.
    IMediaSample* Get()
    {
        IMediaSample* sample = nullptr;
        return SUCCEEDED(m_allocator->GetBuffer(&sample, nullptr, nullptr, 0)) ? sample : nullptr;
    }

private:
    CMemAllocator* m_allocator;
};

} // namespace

void RunReceiveTarget(Runner& runner)
{
    PlainSamples plain;
    while (runner.Next()) {
        // A new filter for every case, so that a case replays alone.
        ResampleTest::ResampleChain chain;
        CVorlTransformInputPin* const input = chain.filter->InputPin();
        IVDxPin* const sinkPin = static_cast<IVDxPin*>(chain.sink->Pin());
        Rng& rng = runner.Random();
        const InputKind kind = rng.Pick(kInputKinds);
        // Decimation factors that divide the input rate: the output rate is a whole one.
        static const LONG decimations[] = { 2, 3, 4, 5, 6, 8, 10 };
        chain.filter->SetDecimationFactor(rng.Pick(decimations));
        chain.filter->SetInterpolationFactor(2 + rng.Below(9));
        chain.filter->SetOutputSampleCount(1 + rng.Below(rng.Chance(0.5) ? 100 : 100000));
        CMediaType inputType;
        TestSupport::MakeWaveType(&inputType, kind.tag, kind.bits, 48000);
        const HRESULT connectedIn = chain.ConnectInput(inputType);
        const HRESULT connectedOut = chain.ConnectOutput();
        const HRESULT started = chain.Start();
        if (connectedIn != S_OK || connectedOut != S_OK || started != S_OK) {
            runner.Fail("hresult", "the chain for the case: input " + Hex(connectedIn) + ", output " +
                                       Hex(connectedOut) + ", start " + Hex(started));
            continue;
        }
        for (unsigned n = 1 + rng.Below(16); n > 0; --n) {
            switch (rng.Below(13)) {
            case 0:
                Guarded(runner, "EndOfStream", [&] { return input->EndOfStream(); });
                break;
            case 1:
                Guarded(runner, "BeginFlush", [&] { return input->BeginFlush(); });
                Guarded(runner, "EndFlush", [&] { return input->EndFlush(); });
                break;
            case 2:
                Guarded(runner, "NewSegment", [&] { return input->NewSegment(0, static_cast<REFERENCE_TIME>(rng.Next()), 1.0); });
                break;
            case 3:
                Guarded(runner, "a preroll request", [&] { return sinkPin->SetPreroll(rng.Below(rng.Chance(0.5) ? 64 : 1u << 31)); });
                break;
            case 4:
                chain.sink->Pin()->m_result = rng.Pick({ S_OK, S_FALSE, E_FAIL, VFW_E_WRONG_STATE });
                break;
            case 5:
                SendHostile(runner, chain);
                break;
            default: {
                IMediaSample* sample = nullptr;
                if (rng.Chance(0.2))
                    sample = plain.Get();
                else if (FAILED(chain.source->Output(0)->GetDeliveryBuffer(&sample, nullptr, nullptr, 0)))
                    sample = nullptr;
                if (sample == nullptr) {
                    runner.Fail("hresult", "no input sample to send");
                    break;
                }
                Stamp(rng, sample);
                Guarded(runner, "Receive", [&] { return static_cast<IMemInputPin*>(input)->Receive(sample); });
                sample->Release();
                break;
            }
            }
        }
        StopChain(chain);
        if (runner.CaseIndex() % 8 == 0)
            ExpectUsable(runner, chain);
    }
}

} // namespace Soak
