/*
 * Gives tests a scratch key below HKEY_CURRENT_USER, and saves one registry value to put it back.
 * Both classes work through constructor and destructor, so the cleanup also runs when a test
 * leaves its scope early. Each asks KeyExists first whether a key was there, because the cleanup
 * may remove only keys that were added since.
 */
#include "registrysandbox.h"

namespace TestSupport {

namespace {

const wchar_t kCompanyKey[] = L"SOFTWARE\\Vorlane";

} // namespace

bool KeyExists(HKEY root, const wchar_t* subKey)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// The check in the initializer list has to come before RegCreateKeyExW, which also creates missing
// parent keys. The delete clears what an earlier run left behind.
CRegistrySandbox::CRegistrySandbox(const wchar_t* name)
    : m_name(name), m_path(std::wstring(kCompanyKey) + L"\\" + name),
      m_madeCompanyKey(!KeyExists(HKEY_CURRENT_USER, kCompanyKey))
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    ::RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &m_key, nullptr);
}

CRegistrySandbox::~CRegistrySandbox()
{
    if (m_key != nullptr)
        ::RegCloseKey(m_key);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    // RegDeleteKeyW leaves a key that still has subkeys.
    if (m_madeCompanyKey)
        ::RegDeleteKeyW(HKEY_CURRENT_USER, kCompanyKey);
}

CSavedRegistryValue::CSavedRegistryValue(const wchar_t* subKey, const wchar_t* valueName)
    : m_subKey(subKey), m_valueName(valueName), m_keyExisted(KeyExists(HKEY_CURRENT_USER, subKey))
{
    DWORD size = 0;
    // Without a buffer this call only gives the type and size. RRF_NOEXPAND keeps the variables in
    // a REG_EXPAND_SZ text, so that it is written back unexpanded.
    if (::RegGetValueW(HKEY_CURRENT_USER, subKey, valueName, RRF_RT_ANY | RRF_NOEXPAND, &m_type, nullptr, &size) !=
        ERROR_SUCCESS)
        return;
    m_data.resize(size);
    m_valueExisted = ::RegGetValueW(HKEY_CURRENT_USER, subKey, valueName, RRF_RT_ANY | RRF_NOEXPAND, &m_type,
                                    m_data.data(), &size) == ERROR_SUCCESS;
    // The first size may be an overestimate for texts; the second call gives the real one.
    m_data.resize(size);
}

CSavedRegistryValue::~CSavedRegistryValue()
{
    if (!m_keyExisted) {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_subKey.c_str());
        return;
    }
    HKEY key = nullptr;
    // Makes the key again if it was deleted meanwhile, even when there is no value to write.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, m_subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                          nullptr, &key, nullptr) == ERROR_SUCCESS)
        ::RegCloseKey(key);
    if (m_valueExisted)
        ::RegSetKeyValueW(HKEY_CURRENT_USER, m_subKey.c_str(), m_valueName.c_str(), m_type, m_data.data(),
                          static_cast<DWORD>(m_data.size()));
    else
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, m_subKey.c_str(), m_valueName.c_str());
}

} // namespace TestSupport
