/*
 * Expands numbered inserts in the style of FormatMessageW: %1 to %99, each optionally followed by
 * a printf format between exclamation marks. A first pass checks the template and finds the
 * highest number; then that many arguments are read, and a second pass builds the text. The second
 * pass relies on the first having rejected malformed inserts, so both must scan alike.
 */
#include "tools/common/text/messageinserts.h"

#include "tools/common/text/printfconversions.h"

#include <cwchar>
#include <stdio.h>

namespace Vorlane {
namespace Text {
namespace Detail {

namespace {

constexpr int kMaxInsert = 99;
constexpr int kMaxInsertFormatLength = 32;

// The highest insert number the template uses; -1 when it is malformed. Says in *counting whether an
// insert that is expanded gives a %n conversion.
int ReadInserts(const wchar_t* text, bool* counting)
{
    *counting = false;
    int highest = 0;
    for (const wchar_t* p = text; *p != L'\0'; ++p) {
        if (*p != L'%')
            continue;
        ++p;
        if (*p == L'\0')
            return -1;
        // Inserts after %0 are not expanded, so they must not raise the argument count.
        if (*p == L'0')
            break;
        if (*p < L'1' || *p > L'9')
            continue;
        int number = *p - L'0';
        if (p[1] >= L'0' && p[1] <= L'9') {
            number = number * 10 + (p[1] - L'0');
            ++p;
            // Three digits are malformed: %12 is insert 12, not insert 1 and a 2, and %123 is
            // rejected, which keeps the number inside the values array.
            if (p[1] >= L'0' && p[1] <= L'9')
                return -1;
        }
        if (number > highest)
            highest = number;
        if (p[1] == L'!') {
            const wchar_t* end = std::wcschr(p + 2, L'!');
            // At most 30 characters: with the leading percent sign and the terminating zero they
            // take 32 of the 33 in AppendConverted's buffer.
            if (end == nullptr || end - (p + 2) > kMaxInsertFormatLength - 2)
                return -1;
            if (*ConversionType(p + 2) == L'n')
                *counting = true;
            p = end;
        }
    }
    return highest;
}

void AppendConverted(CStringW& out, const wchar_t* insertFormat, std::size_t formatLength, UINT_PTR value)
{
    wchar_t format[kMaxInsertFormatLength + 1];
    format[0] = L'%';
    std::wmemcpy(format + 1, insertFormat, formatLength);
    format[formatLength + 1] = L'\0';
    out.AppendFormat(format, value);
}

} // namespace

bool HasCountingInsert(const wchar_t* messageTemplate)
{
    bool counting = false;
    return ReadInserts(messageTemplate, &counting) >= 0 && counting;
}

bool ExpandMessageInserts(CStringW& out, const wchar_t* messageTemplate, va_list args)
{
    bool counting = false;
    const int highest = ReadInserts(messageTemplate, &counting);
    if (highest < 0) {
        out.Empty();
        return false;
    }
    UINT_PTR values[kMaxInsert + 1] = {};
    va_list reading;
    va_copy(reading, args);
    // Numbers may have gaps but arguments may not: a template with only %3 still reads three, each
    // as a pointer-sized value.
    for (int n = 1; n <= highest; ++n)
        values[n] = va_arg(reading, UINT_PTR);
    va_end(reading);

    for (const wchar_t* p = messageTemplate; *p != L'\0'; ++p) {
        if (*p != L'%') {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
        case L'0':
            return true;
        case L'n':
            out += L"\r\n";
            continue;
        case L't':
            out += L'\t';
            continue;
        default:
            break;
        }
        if (*p < L'1' || *p > L'9') {
            out += *p;
            continue;
        }
        int number = *p - L'0';
        if (p[1] >= L'0' && p[1] <= L'9')
            number = number * 10 + (*++p - L'0');
        if (p[1] == L'!') {
            const wchar_t* insertFormat = p + 2;
            // Cannot be null: ReadInserts has already returned -1 for a format without its closing
            // mark.
            const wchar_t* end = std::wcschr(insertFormat, L'!');
            AppendConverted(out, insertFormat, static_cast<std::size_t>(end - insertFormat), values[number]);
            p = end;
        } else {
            // Without a format the argument must be a pointer to a zero-terminated wide string.
            out += reinterpret_cast<const wchar_t*>(values[number]);
        }
    }
    return true;
}

} // namespace Detail
} // namespace Text
} // namespace Vorlane
