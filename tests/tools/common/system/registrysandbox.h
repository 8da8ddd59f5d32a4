// Registry state that the tests make and put back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace TestSupport {

// A key of the tests' own below HKCU\SOFTWARE\Vorlane, removed with its tree when the sandbox goes.
// HKCU\SOFTWARE\Vorlane is removed again too when the sandbox made it and nothing else is in it.
class CRegistrySandbox
{
public:
    explicit CRegistrySandbox(const wchar_t* name);
    ~CRegistrySandbox();
    CRegistrySandbox(const CRegistrySandbox&) = delete;
    CRegistrySandbox& operator=(const CRegistrySandbox&) = delete;

    // Opened with all access.
    HKEY Key() const { return m_key; }
    // Relative to HKEY_CURRENT_USER, such as SOFTWARE\Vorlane\ToolsTests.
    const std::wstring& Path() const { return m_path; }
    // The name below HKCU\SOFTWARE\Vorlane.
    const std::wstring& Name() const { return m_name; }

private:
    std::wstring m_name;
    std::wstring m_path;
    bool m_madeCompanyKey;
    HKEY m_key = nullptr;
};

// Saves one value of a key below HKEY_CURRENT_USER and puts back the key and the value as they were.
class CSavedRegistryValue
{
public:
    CSavedRegistryValue(const wchar_t* subKey, const wchar_t* valueName);
    ~CSavedRegistryValue();
    CSavedRegistryValue(const CSavedRegistryValue&) = delete;
    CSavedRegistryValue& operator=(const CSavedRegistryValue&) = delete;

private:
    std::wstring m_subKey;
    std::wstring m_valueName;
    bool m_keyExisted;
    bool m_valueExisted = false;
    DWORD m_type = 0;
    std::vector<BYTE> m_data;
};

bool KeyExists(HKEY root, const wchar_t* subKey);

} // namespace TestSupport
