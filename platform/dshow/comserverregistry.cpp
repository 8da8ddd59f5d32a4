/*
 * Writes and removes the registry keys through which COM finds an in-process server, and obtains
 * the module path stored there. Win32 error codes are converted to HRESULTs, with ERROR_SUCCESS
 * becoming S_OK.
 */
#include "comserverregistry.h"

#include <objbase.h>

#include <cwchar>
#include <new>

namespace {

// "CLSID\{...}" in a buffer of its own size, so that no allocation can fail.
struct ClassKeyName
{
    explicit ClassKeyName(REFCLSID clsid)
    {
        std::wcscpy(text, L"CLSID\\");
        // The prefix takes 6 characters and a GUID string 38 plus its terminator, so 6 + 39 = 45
        // of the 48 are used.
        StringFromGUID2(clsid, text + 6, 40);
    }
    WCHAR text[48] = {};
};

HRESULT SetStringValue(HKEY hKey, LPCWSTR pValueName, LPCWSTR pText)
{
    // REG_SZ sizes are in bytes and include the terminator: "Both" takes (4 + 1) * 2 = 10.
    DWORD bytes = static_cast<DWORD>((lstrlenW(pText) + 1) * sizeof(WCHAR));
    LONG error = RegSetValueExW(hKey, pValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pText), bytes);
    return HRESULT_FROM_WIN32(error);
}

} // namespace

HRESULT GetModulePath(HMODULE hModule, std::wstring& path)
{
    constexpr DWORD kLongestPath = 32768;
    try {
        // A result equal to the buffer size means the path was cut off, so the buffer doubles:
        // 260, 520 and so on up to 33280, the first size past kLongestPath, where the loop gives
        // up.
        for (DWORD size = MAX_PATH;; size *= 2) {
            path.assign(size, L'\0');
            DWORD length = GetModuleFileNameW(hModule, &path[0], size);
            if (length == 0)
                return HRESULT_FROM_WIN32(GetLastError());
            if (length < size) {
                path.resize(length);
                return S_OK;
            }
            if (size >= kLongestPath)
                return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT RegisterInprocServer(REFCLSID clsid, LPCWSTR pName, LPCWSTR pModulePath)
{
    HKEY hClass = nullptr;
    LONG error = RegCreateKeyExW(HKEY_CLASSES_ROOT, ClassKeyName(clsid).text, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_WRITE, nullptr, &hClass, nullptr);
    if (error != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(error);
    // A null value name addresses the key's default value.
    HRESULT hr = SetStringValue(hClass, nullptr, pName);
    HKEY hServer = nullptr;
    if (SUCCEEDED(hr)) {
        error = RegCreateKeyExW(hClass, L"InprocServer32", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                &hServer, nullptr);
        hr = HRESULT_FROM_WIN32(error);
    }
    if (SUCCEEDED(hr)) {
        hr = SetStringValue(hServer, nullptr, pModulePath);
        if (SUCCEEDED(hr))
            hr = SetStringValue(hServer, L"ThreadingModel", L"Both");
        // Closed only here, since hServer is open only if its creation succeeded. A failure does
        // not remove what was already written; UnregisterInprocServer can clear it.
        RegCloseKey(hServer);
    }
    RegCloseKey(hClass);
    return hr;
}

HRESULT UnregisterInprocServer(REFCLSID clsid)
{
    LONG error = RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKeyName(clsid).text);
    if (error == ERROR_FILE_NOT_FOUND)
        return S_OK;
    return HRESULT_FROM_WIN32(error);
}
