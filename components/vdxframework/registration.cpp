// Self-registration of the component's classes (regsvr32):
//   HKEY_CLASSES_ROOT\CLSID\{clsid}                 (default) = class name
//   HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32  (default) = path of this DLL, ThreadingModel = "Both"
#include "components/vdxframework/classes.h"
#include "components/vdxframework/module.h"

#include <objbase.h>

#include <string>

namespace {

std::wstring ClassKeyName(const CLSID& clsid)
{
    wchar_t text[40] = {};
    StringFromGUID2(clsid, text, 40);
    return std::wstring(L"CLSID\\") + text;
}

std::wstring ModulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(VDxFramework::ModuleHandle(), &path[0], static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

LONG SetStringValue(HKEY key, const wchar_t* name, const std::wstring& value)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Creates the key below HKEY_CLASSES_ROOT and sets its default value and, when given, one more value.
LONG WriteKey(const std::wstring& keyName, const std::wstring& defaultValue, const wchar_t* valueName = nullptr,
              const std::wstring& value = std::wstring())
{
    HKEY key = nullptr;
    LONG error = RegCreateKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_SET_VALUE, nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS)
        return error;
    error = SetStringValue(key, nullptr, defaultValue);
    if (error == ERROR_SUCCESS && valueName != nullptr)
        error = SetStringValue(key, valueName, value);
    RegCloseKey(key);
    return error;
}

LONG RegisterComponentClass(const VDxFramework::ComponentClass& componentClass, const std::wstring& modulePath)
{
    const std::wstring classKey = ClassKeyName(componentClass.clsid);
    const LONG error = WriteKey(classKey, componentClass.name);
    if (error != ERROR_SUCCESS)
        return error;
    return WriteKey(classKey + L"\\InprocServer32", modulePath, L"ThreadingModel", L"Both");
}

LONG UnregisterComponentClass(const VDxFramework::ComponentClass& componentClass)
{
    const LONG error = RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKeyName(componentClass.clsid).c_str());
    return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
}

} // namespace

STDAPI DllRegisterServer()
{
    const std::wstring modulePath = ModulePath();
    if (modulePath.empty())
        return HRESULT_FROM_WIN32(GetLastError());
    for (size_t i = 0; i < VDxFramework::g_componentClassCount; ++i) {
        const LONG error = RegisterComponentClass(VDxFramework::g_componentClasses[i], modulePath);
        if (error != ERROR_SUCCESS)
            return HRESULT_FROM_WIN32(error);
    }
    return S_OK;
}

// Removes every class's key; a class that is not registered is no failure.
STDAPI DllUnregisterServer()
{
    HRESULT result = S_OK;
    for (size_t i = 0; i < VDxFramework::g_componentClassCount; ++i) {
        const LONG error = UnregisterComponentClass(VDxFramework::g_componentClasses[i]);
        if (error != ERROR_SUCCESS && result == S_OK)
            result = HRESULT_FROM_WIN32(error);
    }
    return result;
}
