#include "tools/common/system/pathfunctions.h"

// Before any header that might bring dshow.h, which hides the shell's string functions.
#include <shlwapi.h>

#include <algorithm>
#include <cwchar>

namespace Vorlane {
namespace Path {

namespace {

// The shell functions that edit a path in place assume a buffer of MAX_PATH characters.
constexpr int PathBufferLength = MAX_PATH;
// PathCompactPathExW's buffer: 109 characters and the terminating zero.
constexpr UINT CompactPathBufferLength = 110;

// The text's buffer with room for the in-place shell functions.
wchar_t* GetPathBuffer(CStringW& text)
{
    return text.GetBuffer(std::max(PathBufferLength, text.GetLength() + 1));
}

} // namespace

CStringW ToLower(const CStringW& text)
{
    CStringW result(text);
    const int length = result.GetLength();
    wchar_t* buffer = result.GetBuffer(length + 1);
    _wcslwr_s(buffer, static_cast<size_t>(length) + 1);
    result.ReleaseBuffer();
    return result;
}

CStringW AddBackslash(const CStringW& path)
{
    CStringW result(path);
    ::PathAddBackslashW(GetPathBuffer(result));
    result.ReleaseBuffer();
    return result;
}

CStringW FindFileName(const CStringW& path)
{
    return CStringW(::PathFindFileNameW(path.GetString()));
}

CStringW RemoveExtension(const CStringW& path)
{
    CStringW result(path);
    ::PathRemoveExtensionW(result.GetBuffer(result.GetLength() + 1));
    result.ReleaseBuffer();
    return result;
}

CStringW FileTitle(const CStringW& path)
{
    return FindFileName(RemoveExtension(path));
}

CStringW CompactPath(const CStringW& path)
{
    CStringW result(path);
    CompactPathInPlace(result);
    return result;
}

BOOL CompactPathInPlace(CStringW& path)
{
    CStringW compacted;
    wchar_t* buffer = compacted.GetBuffer(static_cast<int>(CompactPathBufferLength));
    buffer[0] = L'\0';
    const BOOL result = ::PathCompactPathExW(buffer, path.GetString(), CompactPathBufferLength, 0);
    compacted.ReleaseBuffer();
    path = compacted;
    return result;
}

CStringW RenameExtension(const CStringW& path, const CStringW& extension)
{
    const CStringW dottedExtension = extension.IsEmpty() || extension[0] != L'.' ? L"." + extension : extension;
    CStringW result(path);
    ::PathRenameExtensionW(GetPathBuffer(result), dottedExtension.GetString());
    result.ReleaseBuffer();
    return result;
}

} // namespace Path
} // namespace Vorlane
