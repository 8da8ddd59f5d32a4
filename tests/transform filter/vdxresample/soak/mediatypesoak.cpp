// Each case offers random types to the filter's pins: QueryAccept, ReceiveConnection from the
// source pin, a whole connection through the source's Connect (ConnectDirect's road), then the same
// for the output; a connected pair may stream a little. Every call must give an HRESULT. Some cases
// first offer an input type with a rate that has no finite forward period, which must be refused.
#include "tests/transform filter/vdxresample/soak/randomtypes.h"
#include "tests/transform filter/vdxresample/soak/soakchain.h"
#include "tests/transform filter/vdxresample/soak/soaktargets.h"

#include "vdxbaseclasses/vorltransforminputpin.h"
#include "vdxbaseclasses/vorltransformoutputpin.h"

namespace Soak {
namespace {

void DisconnectAll(ResampleTest::ResampleChain& chain)
{
    // Both ends of each connection are disconnected, because a DirectShow pin's Disconnect clears
    // only its own side.
    chain.source->Output(0)->Disconnect();
    chain.filter->InputPin()->Disconnect();
    chain.filter->OutputPin()->Disconnect();
    chain.sink->Pin()->Disconnect();
}

// A few samples of random bytes through a connected chain.
void StreamALittle(Runner& runner, ResampleTest::ResampleChain& chain)
{
    // A refused start returns without StopChain; the case loop calls it before it touches the pins
    // again.
    if (Guarded(runner, "Pause", [&] { return chain.Start(); }) != S_OK)
        return;
    Rng& rng = runner.Random();
    BYTE data[ResampleTest::kInputBufferBytes];
    for (unsigned n = 1 + rng.Below(6); n > 0; --n) {
        for (BYTE& b : data)
            b = static_cast<BYTE>(rng.Next());
        Guarded(runner, "Receive", [&] {
            // The length runs from 0 to the whole buffer inclusive, so empty samples occur too.
            return chain.Send(data, rng.Below(sizeof(data) + 1), rng.Chance(0.5), rng.Chance(0.2));
        });
    }
    StopChain(chain);
}

} // namespace

void RunMediaTypeTarget(Runner& runner)
{
    ResampleTest::ResampleChain chain;
    IPin* const input = chain.filter->InputPin();
    IPin* const output = chain.filter->OutputPin();
    IPin* const sourcePin = chain.source->Output(0);
    IPin* const sinkPin = chain.sink->Pin();
    while (runner.Next()) {
        Rng& rng = runner.Random();
        StopChain(chain);
        DisconnectAll(chain);
        if (rng.Chance(0.3)) {
            Guarded(runner, "SetDecimationFactor", [&] { return chain.filter->SetDecimationFactor(2 + rng.Below(20)); });
            Guarded(runner, "SetInterpolationFactor",
                    [&] { return chain.filter->SetInterpolationFactor(2 + rng.Below(20)); });
        }
        if (rng.Chance(0.1)) {
            // A rate without a finite forward period: refused, whatever else the type gets right.
            CMediaType badRate;
            BadRateInputType(rng, &badRate);
            const HRESULT accepted = Guarded(runner, "input QueryAccept", [&] { return input->QueryAccept(&badRate); });
            const HRESULT connected = Guarded(runner, "Connect to the input", [&] { return sourcePin->Connect(input, &badRate); });
            if (accepted != S_FALSE || SUCCEEDED(connected))
                runner.Fail("bad-rate-accepted", "QueryAccept gave " + Hex(accepted) + ", the connection " + Hex(connected));
            if (SUCCEEDED(connected))
                DisconnectAll(chain);
        }
        CMediaType type;
        RandomMediaType(rng, &type);
        Guarded(runner, "input QueryAccept", [&] { return input->QueryAccept(&type); });
        if (rng.Chance(0.3)) {
            const HRESULT hr = Guarded(runner, "ReceiveConnection", [&] { return input->ReceiveConnection(sourcePin, &type); });
            if (hr == S_OK)
                input->Disconnect();
        }
        if (Guarded(runner, "Connect to the input", [&] { return sourcePin->Connect(input, &type); }) == S_OK)
            runner.Note("input-connected");
        CMediaType outType;
        RandomMediaType(rng, &outType);
        Guarded(runner, "output QueryAccept", [&] { return output->QueryAccept(&outType); });
        IEnumMediaTypes* types = nullptr;
        if (Guarded(runner, "EnumMediaTypes", [&] { return output->EnumMediaTypes(&types); }) == S_OK && types) {
            AM_MEDIA_TYPE* offered = nullptr;
            while (Guarded(runner, "IEnumMediaTypes::Next", [&] { return types->Next(1, &offered, nullptr); }) == S_OK)
                DeleteMediaType(offered);
            types->Release();
        }
        const AM_MEDIA_TYPE* const outputType = rng.Chance(0.7) ? &outType : nullptr;
        const HRESULT connected = Guarded(runner, "Connect from the output", [&] { return output->Connect(sinkPin, outputType); });
        if (connected == S_OK)
            runner.Note("output-connected");
        if (connected == S_OK && rng.Chance(0.5))
            StreamALittle(runner, chain);
        if (runner.CaseIndex() % 16 == 0)
            ExpectUsable(runner, chain);
    }
    ExpectUsable(runner, chain);
}

} // namespace Soak
