#include "tools/common/text/vorltext.h"

#include "platform/seh/accessviolationguard.h"
#include "tools/common/text/messageinserts.h"
#include "tools/common/text/printfconversions.h"
#include "tools/common/diagnostics/vorlexception.h"
#include "tools/common/system/language.h"
#include "tools/common/system/module.h"

#include <cstdlib>
#include <mutex>

namespace {

// The lines reported by a failed format and by a missing string resource, fixed for the error
// reports of the product line.
constexpr int kFormatFailureLine = 288;
constexpr int kStringNotFoundLine = 487;

void __cdecl IgnoreInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int, uintptr_t)
{
}

// Installs the no-op invalid-parameter handler while at least one thread formats and puts the
// previous one back when the last one is done, so that the handler in force outside formatting
// stays the one that was there.
class CQuietInvalidParameters
{
public:
    CQuietInvalidParameters()
    {
        const std::lock_guard<std::mutex> lock(Mutex());
        if (Users()++ == 0)
            Previous() = ::_set_invalid_parameter_handler(&IgnoreInvalidParameter);
    }
    ~CQuietInvalidParameters()
    {
        const std::lock_guard<std::mutex> lock(Mutex());
        if (--Users() == 0)
            ::_set_invalid_parameter_handler(Previous());
    }
    CQuietInvalidParameters(const CQuietInvalidParameters&) = delete;
    CQuietInvalidParameters& operator=(const CQuietInvalidParameters&) = delete;

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static int& Users()
    {
        static int users = 0;
        return users;
    }
    static _invalid_parameter_handler& Previous()
    {
        static _invalid_parameter_handler previous = nullptr;
        return previous;
    }
};

struct FormatJob
{
    bool formatMessageStyle;
    CStringW* out;
    const CStringW* formatText;
    va_list* args;
};

// The guarded part: may fault while reading the arguments.
void RunFormatJob(void* context)
{
    FormatJob& job = *static_cast<FormatJob*>(context);
    if (job.formatMessageStyle) {
        Vorlane::Text::Detail::ExpandMessageInserts(*job.out, job.formatText->GetString(), *job.args);
    } else {
        job.out->FormatV(job.formatText->GetString(), *job.args);
    }
}

bool TryFormatString(bool formatMessageStyle, CStringW& out, const CStringW& formatText, va_list args)
{
    if (formatText.IsEmpty())
        return true;
    // A %n conversion would write through its argument: refused before anything is read.
    const bool writesThroughArgument = formatMessageStyle ? Vorlane::Text::Detail::HasCountingInsert(formatText)
                                                          : Vorlane::Text::Detail::HasCountConversion(formatText);
    if (writesThroughArgument)
        return false;
    const CQuietInvalidParameters quiet;
    va_list ownArgs;
    va_copy(ownArgs, args);
    FormatJob job{formatMessageStyle, &out, &formatText, &ownArgs};
    const bool ok = Platform::RunCatchingAccessViolation(&RunFormatJob, &job);
    va_end(ownArgs);
    return ok;
}

CStringW FormatStringV(bool formatMessageStyle, const wchar_t* format, va_list args)
{
    // A format below 0x10000 is the id of a string resource.
    const UINT_PTR value = reinterpret_cast<UINT_PTR>(format);
    const bool isStringId = format != nullptr && value < 0x10000;
    const CStringW formatText =
        isStringId ? Vorlane::Text::LoadStringResource(value & 0xFFFF, Vorlane::Text::kLookupMfcModules)
                   : CStringW(format);
    CStringW out;
    if (TryFormatString(formatMessageStyle, out, formatText, args))
        return out;
    Vorlane::Exception::AssertionFailed(
        L"Insufficient number of arguments or incorrect\nargument types for the %1 string:\n\n   '%2'",
        VORL_FUNCTION_NAME, __FILE__, kFormatFailureLine, formatMessageStyle ? L"FormatMessage" : L"printf format",
        formatText.GetString(), L"", L"", L"");
}

} // namespace

namespace Vorlane {
namespace Text {

CStringW __cdecl FormatString(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    CStringW result = FormatStringArgs(format, args);
    va_end(args);
    return result;
}

CStringW FormatStringArgs(const wchar_t* format, va_list args)
{
    return FormatStringV(false, format, args);
}

CStringW __cdecl FormatMessageString(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    CStringW result = FormatMessageStringArgs(format, args);
    va_end(args);
    return result;
}

CStringW FormatMessageStringArgs(const wchar_t* format, va_list args)
{
    return FormatStringV(true, format, args);
}

CStringW LoadStringResource(unsigned int id, int lookupMode)
{
    const LANGID uiLanguage = Language::GetCurrentUiLanguage();
    const LANGID language = static_cast<LANGID>(::ConvertDefaultLocale(uiLanguage & Language::kPrimaryLanguageMask));
    const CStringW text = GetCachedString(static_cast<int>(id), CStringW(), language, lookupMode);
    if (!text.IsEmpty())
        return text;
    // Names the own module first and then the modules searched after it (in mode 2 the own module
    // is among those too).
    std::vector<HMODULE> modules{Detail::OwnModule()};
    for (const HMODULE module : Detail::SearchedModules(Module::GetCachedModuleHandles(false), lookupMode))
        modules.push_back(module);
    Exception::AssertionFailed(
        L"Resource string %1 not found for locale '%2'.\n\nNone of these loaded modules contains this string "
        L"resource:\n%3",
        VORL_FUNCTION_NAME, __FILE__, kStringNotFoundLine, ToDecimalString(static_cast<int>(id)).GetString(),
        Language::GetLocaleName(language).GetString(), JoinNames(Module::GetCompactModuleNames(modules)).GetString(),
        L"", L"");
}

CStringW ToDecimalString(int value)
{
    return FormatString(L"%d", value);
}

CStringW ToHexString(UINT_PTR value)
{
    return FormatString(L"%08X", static_cast<unsigned int>(value & 0xFFFFFFFFu));
}

} // namespace Text
} // namespace Vorlane
