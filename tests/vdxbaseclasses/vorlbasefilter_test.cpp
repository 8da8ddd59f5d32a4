// The base filter: its pin lists, numbers, names and ids, its property pages, its notification
// messages, and the values it passes between its pins.
#include "tests/vdxbaseclasses/frameworkfixture.h"

#include <string>

namespace FrameworkTest {
namespace {

// A filter with the given numbers of pins, each made by AddInputPin / AddOutputPin.
struct PinnedFilter
{
    Owned<CTestFilter> filter;
    PinnedFilter(int inputs, int outputs)
    {
        for (int i = 0; i < inputs; ++i)
            EXPECT_EQ(filter->AddInputPin(), S_OK);
        for (int i = 0; i < outputs; ++i)
            EXPECT_EQ(filter->AddOutputPin(), S_OK);
    }
};

// QueryPinInfo hands out a counted reference on the filter. Without the release the filter would
// outlive its test and its pins would be missing from the destroyed counts.
std::wstring PinName(IPin* pPin)
{
    PIN_INFO info = {};
    EXPECT_EQ(pPin->QueryPinInfo(&info), S_OK);
    info.pFilter->Release();
    return info.achName;
}

// With two inputs and one output, indexes 0 and 1 are the inputs and 2 is the output. The names
// count from 1 in each direction by itself, so the pin at index 2 is Output1.
TEST(BaseFilterPins, ListsHoldOneReferencePerPinAndIndexInputsFirst)
{
    PinnedFilter f(2, 1);
    EXPECT_EQ(f.filter->Input(0)->References(), 1u);
    EXPECT_EQ(f.filter->Output(0)->References(), 1u);
    EXPECT_EQ(f.filter->GetPin(0), f.filter->Input(0));
    EXPECT_EQ(f.filter->GetPin(2), f.filter->Output(0));
    EXPECT_EQ(f.filter->GetPinIndex(f.filter->Output(0)), 2);
    EXPECT_EQ(PinName(f.filter->Input(1)), L"Input2");
    EXPECT_EQ(PinName(f.filter->Output(0)), L"Output1");
}

// Two pins in all make 2 the first position past the end; in the list of one input it is 1.
TEST(BaseFilterPins, OutOfRangePositionsGiveNull)
{
    PinnedFilter f(1, 1);
    for (int n : {-1, 2, 100})
        EXPECT_EQ(f.filter->GetPin(n), nullptr) << n;
    for (int i : {-1, 1})
        EXPECT_EQ(f.filter->GetInputPin(i), nullptr) << i;
    EXPECT_EQ(f.filter->GetOutputPin(1), nullptr);
}

// Input1, Input2 and Input3 lose the first, so Input2 moves to index 0. The new pin lands at index
// 2 but is called Input4: the running number is not lowered by a removal, so no name comes twice.
TEST(BaseFilterPins, RemovingAPinMovesLaterPinsUpRaisesThePinVersionAndNumbersGoOn)
{
    PinnedFilter f(3, 0);
    CTestInputPin* first = f.filter->Input(0);
    CTestInputPin* second = f.filter->Input(1);
    // Read after the pins were added, so the difference below comes from the removal alone. A
    // changed version is what tells a pin enumerator that its list is out of date.
    const LONG version = f.filter->GetPinVersion();
    // The counter runs on through all tests, so only differences from a value read beforehand mean
    // anything.
    const int destroyed = g_pinsDestroyed;
    EXPECT_EQ(f.filter->RemoveInputPin(first), S_OK);
    EXPECT_EQ(g_pinsDestroyed, destroyed + 1);   // nobody else held it
    EXPECT_EQ(f.filter->GetPinIndex(second), 0);
    EXPECT_EQ(f.filter->GetPinVersion(), version + 1);
    EXPECT_EQ(f.filter->AddInputPin(), S_OK);
    EXPECT_EQ(PinName(f.filter->Input(2)), L"Input4");
}

TEST(BaseFilterPins, RemovingAPinNotInTheListChangesNothing)
{
    PinnedFilter f(1, 1);
    PinnedFilter other(1, 1);
    const LONG version = f.filter->GetPinVersion();
    // The pins passed are real ones of the right type, only of another filter, so they are refused
    // by membership and not by kind.
    EXPECT_EQ(f.filter->RemoveInputPin(other.filter->Input(0)), E_INVALIDARG);
    EXPECT_EQ(f.filter->RemoveOutputPin(other.filter->Output(0)), E_INVALIDARG);
    EXPECT_EQ(f.filter->GetPinCount(), 2);
    EXPECT_EQ(f.filter->GetPinVersion(), version);
}

TEST(BaseFilterPins, ARemovedPinHeldElsewhereLivesUntilItsLastRelease)
{
    PinnedFilter f(1, 0);
    IPin* pin = f.filter->Input(0);
    // A second reference, so that the removal gives up only the list's and the pin stays until the
    // Release below.
    pin->AddRef();
    const int destroyed = g_pinsDestroyed;
    EXPECT_EQ(f.filter->RemoveInputPin(f.filter->Input(0)), S_OK);
    EXPECT_EQ(g_pinsDestroyed, destroyed);
    EXPECT_EQ(pin->Release(), 0u);
    EXPECT_EQ(g_pinsDestroyed, destroyed + 1);
}

TEST(BaseFilterPins, AFailedCreationRestoresTheNumber)
{
    PinnedFilter f(1, 0);
    f.filter->m_createResult = E_OUTOFMEMORY;
    EXPECT_EQ(f.filter->AddInputPin(), E_OUTOFMEMORY);
    // One pin exists, so the failed attempt was for number 2. The number is back at 1 and the next
    // pin becomes Input2, leaving no gap.
    EXPECT_EQ(f.filter->InputNumber(), 1);
    f.filter->m_createResult = S_OK;
    EXPECT_EQ(f.filter->AddInputPin(), S_OK);
    EXPECT_EQ(PinName(f.filter->Input(1)), L"Input2");
}

TEST(BaseFilterPins, TheFilterReleasesItsPinsWhenItGoes)
{
    const int destroyed = g_pinsDestroyed;
    { PinnedFilter f(2, 2); }
    EXPECT_EQ(g_pinsDestroyed, destroyed + 4);
}

struct FindPinCase
{
    const wchar_t* id;
    int index;   // -1: not found
};

// The number less one is the index. Leading blanks, a plus sign, leading zeros and trailing text
// are accepted, so "2abc" is 2 and gives index 1. Text without digits, zero, negative numbers, "4"
// with three pins and a number too large for 32 bits are not found.
TEST(BaseFilterPins, FindPinReadsTheIdAsADecimalNumber)
{
    const FindPinCase cases[] = {
        {L"1", 0}, {L"2", 1}, {L"3", 2}, {L"  +2", 1}, {L"2abc", 1}, {L"02", 1},
        {L"0", -1}, {L"4", -1}, {L"x", -1}, {L"", -1}, {L"-1", -1}, {L"+", -1}, {L"99999999999999", -1},
    };
    PinnedFilter f(2, 1);
    for (const FindPinCase& c : cases) {
        // A non-null start value shows that FindPin itself clears the pointer on failure.
        IPin* pin = reinterpret_cast<IPin*>(1);
        const HRESULT hr = f.filter->FindPin(c.id, &pin);
        if (c.index < 0) {
            EXPECT_EQ(hr, VFW_E_NOT_FOUND) << c.id;
            EXPECT_EQ(pin, nullptr) << c.id;
        } else {
            EXPECT_EQ(hr, S_OK) << c.id;
            EXPECT_EQ(pin, static_cast<IPin*>(f.filter->GetPin(c.index))) << c.id;
            // FindPin hands out a counted reference, whereas GetPin does not.
            if (pin != nullptr)
                pin->Release();
        }
    }
    EXPECT_EQ(f.filter->FindPin(L"1", nullptr), E_POINTER);
}

TEST(BaseFilterPins, QueryIdIsTheIndexPlusOneAndFindPinFindsIt)
{
    PinnedFilter f(2, 2);
    for (int n = 0; n < 4; ++n) {
        LPWSTR id = nullptr;
        ASSERT_EQ(f.filter->GetPin(n)->QueryId(&id), S_OK);
        EXPECT_EQ(std::wstring(id), std::to_wstring(n + 1));
        IPin* found = nullptr;
        EXPECT_EQ(f.filter->FindPin(id, &found), S_OK);
        EXPECT_EQ(found, static_cast<IPin*>(f.filter->GetPin(n)));
        found->Release();
        // QueryId allocates the text with the COM task allocator and the caller owns it.
        CoTaskMemFree(id);
    }
    EXPECT_EQ(f.filter->Input(0)->QueryId(nullptr), E_POINTER);
}

TEST(BaseFilterPins, QueryIdOfARemovedPinIsNotFound)
{
    PinnedFilter f(1, 0);
    IPin* pin = f.filter->Input(0);
    // Keeps the pin alive after the list gives it up. Outside the list it has no index, and so no
    // id to answer with.
    pin->AddRef();
    f.filter->RemoveInputPin(f.filter->Input(0));
    LPWSTR id = reinterpret_cast<LPWSTR>(1);
    EXPECT_EQ(pin->QueryId(&id), VFW_E_NOT_FOUND);
    EXPECT_EQ(id, nullptr);
    pin->Release();
}

TEST(BaseFilterInterfaces, AnswersItsOwnInterfacesAndThePlatformsAndTheClassId)
{
    Owned<CTestFilter> filter;
    for (const IID* iid : {&IID_IVDxNotifyPropertyPage, &IID_IPersistStream, &IID_ISpecifyPropertyPages,
                           &IID_IBaseFilter, &IID_IMediaFilter, &IID_IPersist, &IID_IUnknown}) {
        IUnknown* p = nullptr;
        // The cast picks one of the filter's several interface bases, each of which has a
        // QueryInterface.
        EXPECT_EQ(static_cast<IBaseFilter*>(filter.p)->QueryInterface(*iid, reinterpret_cast<void**>(&p)), S_OK);
        if (p != nullptr)
            p->Release();
    }
    EXPECT_EQ(filter->NonDelegatingQueryInterface(IID_IPin, nullptr), E_POINTER);
    IUnknown* p = nullptr;
    EXPECT_EQ(static_cast<IBaseFilter*>(filter.p)->QueryInterface(IID_IPin, reinterpret_cast<void**>(&p)),
              E_NOINTERFACE);
}

struct PagesCase
{
    const char* name;
    std::vector<CLSID> own;
};

TEST(BaseFilterPages, TheFrameworkPageComesLast)
{
    const CLSID a = {1, 2, 3, {4}};
    const CLSID b = {5, 6, 7, {8}};
    const PagesCase cases[] = {{"no own pages", {}}, {"two own pages", {a, b}}};
    for (const PagesCase& c : cases) {
        Owned<CTestFilter> filter;
        filter->m_pages = c.own;
        CAUUID pages = {};
        ASSERT_EQ(filter->GetPages(&pages), S_OK) << c.name;
        // No own pages give 1 element with the framework's at index 0; two give 3 with the
        // framework's at index 2.
        ASSERT_EQ(pages.cElems, c.own.size() + 1) << c.name;
        for (size_t i = 0; i < c.own.size(); ++i)
            EXPECT_EQ(pages.pElems[i], c.own[i]) << c.name;
        EXPECT_EQ(pages.pElems[c.own.size()], CLSID_VDxPropertyPage) << c.name;
        CoTaskMemFree(pages.pElems);
    }
}

TEST(BaseFilterFlow, TheInputsEnabledStateGoesToEveryOutput)
{
    PinnedFilter f(2, 2);
    f.filter->Input(0)->SetStreamEnabled(TRUE);
    // One of two inputs is enabled: the outputs follow only when all are.
    EXPECT_FALSE(f.filter->AreAllInputsEnabled());
    EXPECT_FALSE(f.filter->Output(1)->IsStreamEnabled());
    f.filter->Input(1)->SetStreamEnabled(TRUE);
    EXPECT_TRUE(f.filter->Output(0)->IsStreamEnabled());
    EXPECT_TRUE(f.filter->Output(1)->IsStreamEnabled());
    // Without inputs nothing is disabled, so the answer is TRUE.
    PinnedFilter noInputs(0, 1);
    EXPECT_TRUE(noInputs.filter->AreAllInputsEnabled());
}

TEST(BaseFilterFlow, TheLargestOutputPrerollGoesToEveryInputComparedUnsigned)
{
    PinnedFilter f(2, 2);
    EXPECT_EQ(f.filter->Output(0)->SetPreroll(5), S_OK);
    // Read as a signed number this would be -1 and lose against 5.
    EXPECT_EQ(f.filter->Output(1)->SetPreroll(0xFFFFFFFFu), S_OK);
    // The last change is not the largest value, so the filter has to compare all outputs again
    // instead of passing on the newest.
    EXPECT_EQ(f.filter->Output(0)->SetPreroll(7), S_OK);
    for (int i = 0; i < 2; ++i) {
        DWORD preroll = 0;
        f.filter->Input(i)->GetPreroll(&preroll);
        EXPECT_EQ(preroll, 0xFFFFFFFFu) << i;
    }
}

TEST(BaseFilterFlow, WithoutOutputsTheInputsGetZero)
{
    PinnedFilter f(1, 0);
    f.filter->Input(0)->SetPreroll(9);
    // The 3 is not passed on: the value is worked out from the outputs, and with none it is 0,
    // replacing the 9 set above.
    EXPECT_EQ(f.filter->OnOutputPrerollChanged(nullptr, 3), S_OK);
    DWORD preroll = 1;
    f.filter->Input(0)->GetPreroll(&preroll);
    EXPECT_EQ(preroll, 0u);
}

// The input's flag passes on to the output, so both change together when the option is set and
// both stay enabled when it is not.
TEST(BaseFilterState, PauseDisablesTheInputsOnlyWhenTheFilterSaysSo)
{
    for (bool disable : {false, true}) {
        PinnedFilter f(1, 1);
        f.filter->Input(0)->SetStreamEnabled(TRUE);
        f.filter->m_disableInputsOnPause = disable;
        EXPECT_EQ(f.filter->Pause(), S_OK);
        EXPECT_EQ(f.filter->Input(0)->IsStreamEnabled(), !disable);
        EXPECT_EQ(f.filter->Output(0)->IsStreamEnabled(), !disable);
        EXPECT_EQ(f.filter->Stop(), S_OK);
    }
}

} // namespace
} // namespace FrameworkTest
