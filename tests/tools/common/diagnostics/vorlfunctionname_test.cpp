/*
 * Checks how ReduceFunctionName shortens the text that VORL_FUNCTION_NAME supplies to the name
 * shown in error locations. Sample functions of many kinds each derive their own name and write it
 * to a string passed by reference; the table near the end calls them and compares the result with
 * a fixed spelling. That spelling follows Visual C++: no blank after template commas, __int64, the
 * word class before class types, and `anonymous-namespace'. The last test confirms that a real
 * failed check carries the same reduced name.
 */
#include "tools/common/diagnostics/vorlfunctionname.h"

#include "tools/common/diagnostics/vorlexception.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

// Functions of every kind whose compiler signature the error locations reduce. Each one reports
// the name derived from its own signature through the out-parameter.
#define DERIVE_OWN_NAME(name) ((name) = ::Vorlane::Exception::Detail::ReduceFunctionName(VORL_FUNCTION_NAME))

void FreeFunctionSample(std::string& name, const char*)
{
    // The macro has to expand in the body of the sample, because VORL_FUNCTION_NAME describes the
    // function that encloses it. Moved into a shared helper, it would give the helper's name each
    // time.
    DERIVE_OWN_NAME(name);
}

namespace Vorlane {
namespace Samples {

int NamespaceFunctionSample(std::string& name)
{
    DERIVE_OWN_NAME(name);
    return 0;
}

// The return type brings its own angle brackets, comma and scope operator before the function
// name, none of which may be taken for part of that name.
std::pair<int, int> PairReturningSample(std::string& name)
{
    DERIVE_OWN_NAME(name);
    return {0, 0};
}

// Here a pointer sign stands in front of the name and must not stick to it.
const wchar_t* PointerReturningSample(std::string& name)
{
    DERIVE_OWN_NAME(name);
    return nullptr;
}

class CThing {};

} // namespace Samples
} // namespace Vorlane

class CSampleFilter
{
public:
    // A constructor has no return type to strip. It also runs in the member cases, which construct
    // a filter with the same string first; the member then overwrites the name stored here.
    explicit CSampleFilter(std::string& name) { DERIVE_OWN_NAME(name); }
    HRESULT DecideBufferSize(std::string& name, void* allocator, long* properties);
    // Covers the const qualifier that follows the parameter list and must be dropped along with
    // it.
    std::string Name(std::string& name) const;
    static void Create(std::string& name);
    // The calling convention stands between return type and name, so removing the return type
    // alone would not be enough.
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(std::string& name, REFIID riid, void** ppv);
    virtual ~CSampleFilter() = default;
};

HRESULT CSampleFilter::DecideBufferSize(std::string& name, void*, long*)
{
    DERIVE_OWN_NAME(name);
    return S_OK;
}

std::string CSampleFilter::Name(std::string& name) const
{
    DERIVE_OWN_NAME(name);
    return name;
}

void CSampleFilter::Create(std::string& name)
{
    DERIVE_OWN_NAME(name);
}

HRESULT STDMETHODCALLTYPE CSampleFilter::NonDelegatingQueryInterface(std::string& name, REFIID, void**)
{
    DERIVE_OWN_NAME(name);
    return S_OK;
}

template <class TYPE_IN, class TYPE_OUT>
class CSampleTransForm
{
public:
    // The parameter types depend on the template arguments, yet the reported name must show the
    // actual types in the class part and no parameters at all.
    HRESULT Transform(std::string& name, const TYPE_IN* pDataIn, TYPE_OUT* pDataOut)
    {
        (void)pDataIn;
        (void)pDataOut;
        DERIVE_OWN_NAME(name);
        return S_OK;
    }
    // Fails through the real macro when given false, so that the last test can look at the
    // location of a thrown exception.
    void Check(bool condition) { VORL_CHECK(condition); }
};

// Eight parameters let a single name cover the spelling of eight built-in types, among them the
// unsigned ones and __int64.
template <class A, class B, class C, class D, class E, class F, class G, class H>
struct CSampleTypes
{
    static void Run(std::string& name) { DERIVE_OWN_NAME(name); }
};

// The three empty classes serve only as template arguments; what matters is how their names are
// spelled.
class CSampleTransFormBase {};
class CSampleAllocator {};
class CSampleCheckerAllocator {};

template <class TRANSFORM, class ALLOCATOR, class CHECKER>
class CSamplePrerollFilter
{
public:
    HRESULT Receive(std::string& name, void* pSample);
};

// Defined outside the class, so the template parameter list is repeated in front of the
// definition. The result has the same form as for a member defined inside the class.
template <class TRANSFORM, class ALLOCATOR, class CHECKER>
HRESULT CSamplePrerollFilter<TRANSFORM, ALLOCATOR, CHECKER>::Receive(std::string& name, void*)
{
    DERIVE_OWN_NAME(name);
    return S_OK;
}

template <class T>
struct CSampleHolder
{
    static void Get(std::string& name) { DERIVE_OWN_NAME(name); }
};

namespace {

// Compilers spell an unnamed namespace differently, for example {anonymous} in GCC and (anonymous
// namespace) in Clang. The expected form is `anonymous-namespace' in each case.
void UnnamedNamespaceSample(std::string& name)
{
    DERIVE_OWN_NAME(name);
}

class CLocalSample
{
public:
    void Run(std::string& name) { DERIVE_OWN_NAME(name); }
};

class CLocalType {};

} // namespace

namespace Vorlane {
namespace {

// Places the unnamed namespace inside a named one, so its replacement has to appear in the middle
// of the qualified name.
void NestedUnnamedSample(std::string& name)
{
    DERIVE_OWN_NAME(name);
}

} // namespace
} // namespace Vorlane

namespace {

struct NameCase
{
    const char* name;
    // Holds either a lambda without captures or an instance of NameOf.
    std::string (*derive)();
    const char* expected;
};

class DerivedFunctionName : public ::testing::TestWithParam<NameCase> {};

TEST_P(DerivedFunctionName, ReadsAsTheErrorReportsSpellIt)
{
    EXPECT_EQ(GetParam().derive(), GetParam().expected);
}

// Turns a sample into a function without parameters that fits NameCase::derive. It accepts only
// functions whose sole parameter is the string, such as free functions and static members; a
// sample that needs an object or more arguments needs a lambda.
template <void (*SAMPLE)(std::string&)>
std::string NameOf()
{
    std::string name;
    SAMPLE(name);
    return name;
}

// Besides the samples, the table covers two direct calls: text without a signature comes back
// unchanged, and null gives an empty string.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DerivedFunctionName,
    ::testing::Values(
        NameCase{"FreeFunction", [] { std::string n; FreeFunctionSample(n, ""); return n; }, "FreeFunctionSample"},
        NameCase{"NamespaceFunction", [] { std::string n; Vorlane::Samples::NamespaceFunctionSample(n); return n; },
                 "Vorlane::Samples::NamespaceFunctionSample"},
        NameCase{"TemplateReturnType", [] { std::string n; Vorlane::Samples::PairReturningSample(n); return n; },
                 "Vorlane::Samples::PairReturningSample"},
        NameCase{"PointerReturnType", [] { std::string n; Vorlane::Samples::PointerReturningSample(n); return n; },
                 "Vorlane::Samples::PointerReturningSample"},
        NameCase{"Member", [] { std::string n; CSampleFilter(n).DecideBufferSize(n, nullptr, nullptr); return n; },
                 "CSampleFilter::DecideBufferSize"},
        NameCase{"ConstMember", [] { std::string n; CSampleFilter(n).Name(n); return n; }, "CSampleFilter::Name"},
        NameCase{"StaticMember", &NameOf<&CSampleFilter::Create>, "CSampleFilter::Create"},
        NameCase{"VirtualComMember",
                 [] {
                     // The temporary filter first stores its constructor's name in this string, so
                     // the expected result also proves that the member replaced it.
                     std::string n;
                     CSampleFilter(n).NonDelegatingQueryInterface(n, IID_IUnknown, nullptr);
                     return n;
                 },
                 "CSampleFilter::NonDelegatingQueryInterface"},
        NameCase{"Constructor", [] { std::string n; CSampleFilter filter(n); return n; }, "CSampleFilter::CSampleFilter"},
        NameCase{"ClassTemplateCharInt64",
                 [] { std::string n; CSampleTransForm<char, __int64>().Transform(n, nullptr, nullptr); return n; },
                 "CSampleTransForm<char,__int64>::Transform"},
        NameCase{"ClassTemplateFloatChar",
                 [] { std::string n; CSampleTransForm<float, char>().Transform(n, nullptr, nullptr); return n; },
                 "CSampleTransForm<float,char>::Transform"},
        NameCase{"ClassTemplateBuiltInSpellings",
                 &NameOf<&CSampleTypes<unsigned char, short, unsigned short, unsigned int, unsigned __int64, long,
                                       double, bool>::Run>,
                 "CSampleTypes<unsigned char,short,unsigned short,unsigned int,unsigned __int64,long,double,bool>::Run"},
        NameCase{"ClassTemplateClassTypes",
                 [] {
                     std::string n;
                     CSamplePrerollFilter<CSampleTransFormBase, CSampleAllocator, CSampleCheckerAllocator>().Receive(
                         n, nullptr);
                     return n;
                 },
                 "CSamplePrerollFilter<class CSampleTransFormBase,class CSampleAllocator,class "
                 "CSampleCheckerAllocator>::Receive"},
        NameCase{"ClassTemplateNamespacedClassType", &NameOf<&CSampleHolder<Vorlane::Samples::CThing>::Get>,
                 "CSampleHolder<class Vorlane::Samples::CThing>::Get"},
        NameCase{"UnnamedNamespaceFunction", &NameOf<&UnnamedNamespaceSample>,
                 "`anonymous-namespace'::UnnamedNamespaceSample"},
        NameCase{"UnnamedNamespaceMember", [] { std::string n; CLocalSample().Run(n); return n; },
                 "`anonymous-namespace'::CLocalSample::Run"},
        NameCase{"UnnamedNamespaceInsideANamespace", &NameOf<&Vorlane::NestedUnnamedSample>,
                 "Vorlane::`anonymous-namespace'::NestedUnnamedSample"},
        NameCase{"ClassTemplateUnnamedNamespaceClassType", &NameOf<&CSampleHolder<CLocalType>::Get>,
                 "CSampleHolder<class `anonymous-namespace'::CLocalType>::Get"},
        NameCase{"PlainNameUnchanged",
                 [] { return Vorlane::Exception::Detail::ReduceFunctionName("GreatestCommonDivisor"); },
                 "GreatestCommonDivisor"},
        NameCase{"NullIsEmpty", [] { return Vorlane::Exception::Detail::ReduceFunctionName(nullptr); }, ""}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// The check macros report the derived name, not the compiler's signature.
TEST(DerivedFunctionNameInLocation, IsWhatAFailedCheckReports)
{
    try {
        // The condition is a plain parameter here; the test is interested in the location, not in
        // the description.
        CSampleTransForm<char, __int64>().Check(false);
        FAIL() << "nothing thrown";
    } catch (Vorlane::CVorlException& e) {
        // rfind with position 0 can only match at the very start, so this is a prefix test. It
        // leaves the file path and line open, and a mismatch gives npos instead of 0.
        EXPECT_EQ(e.GetSource().rfind(L"Function: 'CSampleTransForm<char,__int64>::Check()'   \nFile: '", 0), 0u)
            << TestSupport::Utf8(e.GetSource().c_str());
    }
}

} // namespace
