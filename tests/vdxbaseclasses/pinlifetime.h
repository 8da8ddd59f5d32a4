// The checks of a pin that its holder keeps after letting its filter go: the pin answers through every
// interface part as it did while the filter was held, also when the filter is let go on another thread
// during the calls, and once the pin goes too, nothing of the filter lives.
#pragma once

#include "tests/support/comref.h"

#include <strmif.h>

#include <ostream>
#include <string>
#include <vector>

namespace PinLifetime {

// A new filter with one reference, and whether none of its objects (nor of the framework component)
// lives any more.
struct FilterKind
{
    const char* name;
    ComRef<IBaseFilter> (*make)();
    bool (*allGone)();
};

inline void PrintTo(const FilterKind& kind, std::ostream* out)
{
    *out << kind.name;
}

// One line per call through IPin, IMemInputPin (when the pin has it), IQualityControl and IVDxPin (when
// it has it): the call and its result. Asks the filter that the pin names for its information and for
// the pin's own id, which must give the pin back. pSample is handed to IMemInputPin::Receive.
std::vector<std::string> Answers(IPin* pPin, IMediaSample* pSample);

// Every pin of the kind's filter, taken through EnumPins and through FindPin: after the filter's release
// the pin answers as before, the filter lives while the pin is held, and nothing lives once it goes.
void ExpectEveryPinOutlivesItsFilter(const FilterKind& kind);

// rounds times, each pin in turn: another thread releases the filter while this one calls the pin, and
// goes on calling after that release; the answers never change and nothing lives after the pin goes.
void ExpectPinCallsOutliveAReleaseOnAnotherThread(const FilterKind& kind, int rounds);

} // namespace PinLifetime
