/*
 * Walks from a root key down through SOFTWARE, company, product and application, and reads or
 * deletes settings at the end of that path. Each key handle is wrapped in a shared owner, so a
 * parent closes once its child is open. A missing level yields a null key, which passes through
 * the deeper levels until the read returns its default. With an empty company, integers are read
 * from an INI file instead.
 */
#include "tools/common/system/registryaccess.h"

#include "tools/common/diagnostics/vorlexception.h"

#include <tchar.h>

namespace Vorlane {
namespace Registry {

namespace {

// The lines reported by the registry functions, fixed for the error reports of the product line.
constexpr int kAccessFlagsCheckLine = 34;
constexpr int kOpenFailureLine = 71;
constexpr int kCreateFailureLine = 103;
constexpr int kDeleteFailureLine = 137;
constexpr int kCloseFailureLine = 153;
constexpr int kIniFileNameEmptyLine = 239;
constexpr int kIniFileNameLengthLine = 240;
constexpr int kQueryFailureLine = 301;

constexpr REGSAM kReadWriteAccess = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

// The two view flags exclude each other: 2 or 4 passes, 6 fails the check. ReadOnly with the
// 32-bit view, 3, gives KEY_READ | KEY_WOW64_32KEY.
REGSAM FromAccessFlags(unsigned int accessFlags)
{
    VORL_CHECK_AT_LINE(!((accessFlags & AccessFlags::WOW64_32) == AccessFlags::WOW64_32 &&
                         (accessFlags & AccessFlags::WOW64_64) == AccessFlags::WOW64_64),
                       kAccessFlagsCheckLine);
    REGSAM mask = (accessFlags & AccessFlags::ReadOnly) != 0 ? KEY_READ : kReadWriteAccess;
    if ((accessFlags & AccessFlags::WOW64_32) != 0)
        mask |= KEY_WOW64_32KEY;
    if ((accessFlags & AccessFlags::WOW64_64) != 0)
        mask |= KEY_WOW64_64KEY;
    return mask;
}

} // namespace

HKEY OpenKey(HKEY parent, const CStringW& subKey, unsigned int accessFlags)
{
    // Computed before the null test, so a contradictory pair of view flags fails even without a
    // parent.
    const REGSAM mask = FromAccessFlags(accessFlags);
    if (parent == nullptr)
        return nullptr;
    HKEY key = nullptr;
    const LONG error = ::RegOpenKeyExW(parent, subKey.GetString(), 0, mask, &key);
    // Only this code counts as absence; access denied, for instance, is thrown, so CreateKey does
    // not take it for a missing key.
    if (error == ERROR_FILE_NOT_FOUND)
        return nullptr;
    if (error != ERROR_SUCCESS)
        VORL_THROW_CODE_AT_LINE(error, kOpenFailureLine);
    return key;
}

HKEY CreateKey(HKEY parent, const CStringW& subKey, unsigned int accessFlags)
{
    // ReadOnly is cleared so that the open and the create ask for the same write mask: flags 3
    // become 2, which keeps the view.
    const unsigned int writeFlags = accessFlags & ~static_cast<unsigned int>(AccessFlags::ReadOnly);
    HKEY key = OpenKey(parent, subKey, writeFlags);
    if (key != nullptr || parent == nullptr)
        return key;
    const LONG error = ::RegCreateKeyExW(parent, subKey.GetString(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         FromAccessFlags(writeFlags), nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS)
        VORL_THROW_CODE_AT_LINE(error, kCreateFailureLine);
    return key;
}

void DeleteSubKey(HKEY parent, const CStringW& subKey)
{
    if (parent == nullptr)
        return;
    const LONG error = ::RegDeleteTreeW(parent, subKey.GetString());
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND)
        VORL_THROW_CODE_AT_LINE(error, kDeleteFailureLine);
}

void CloseKey(HKEY key)
{
    // CSharedHKey needs this test: a shared_ptr built from a null pointer and a deleter still
    // calls the deleter when its last owner goes.
    if (key == nullptr)
        return;
    const LONG error = ::RegCloseKey(key);
    if (error != ERROR_SUCCESS)
        VORL_THROW_CODE_AT_LINE(error, kCloseFailureLine);
}

HKEY OpenOrCreateSoftwareKey(unsigned int accessFlags, HKEY root)
{
    // OpenSoftwareKey passes only a view flag; without this line the machine's key would be opened
    // for writing, which ordinary users are denied.
    if (root == HKEY_LOCAL_MACHINE)
        accessFlags |= AccessFlags::ReadOnly;
    if ((accessFlags & AccessFlags::ReadOnly) != 0)
        return OpenKey(root, L"SOFTWARE", accessFlags);
    return CreateKey(root, L"SOFTWARE", accessFlags);
}

int GetProfileIntW(HKEY key, const CStringW& valueName, int defaultValue)
{
    if (key == nullptr)
        return defaultValue;
    DWORD data = static_cast<DWORD>(defaultValue);
    DWORD type = 0;
    // Limits the read to four bytes: a longer value comes back as ERROR_MORE_DATA and is thrown
    // below.
    DWORD size = sizeof(data);
    LONG error = ::RegQueryValueExW(key, valueName.GetString(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    if (error == ERROR_SUCCESS) {
        if (type == REG_DWORD)
            return static_cast<int>(data);
        // The read succeeded but the type is wrong, a four-byte REG_BINARY for example; the
        // replaced error leads to the throw, not to the default.
        error = ERROR_INVALID_DATA;
    }
    if (error == ERROR_FILE_NOT_FOUND)
        return defaultValue;
    VORL_THROW_CODE_AT_LINE(error, kQueryFailureLine);
}

int GetINIInt(const CStringW& cstrApplication, const CStringW& section, const CStringW& keyName, int defaultValue)
{
    VORL_CHECK_AT_LINE(cstrApplication != _T(""), kIniFileNameEmptyLine);
    VORL_CHECK_AT_LINE(cstrApplication.GetLength() <= _MAX_PATH, kIniFileNameLengthLine);
    return static_cast<int>(::GetPrivateProfileIntW(section.GetString(), keyName.GetString(), defaultValue,
                                                    cstrApplication.GetString()));
}

void CSharedHKey::CHKeyDeleter::operator()(HKEY key) const noexcept
{
    // A handle that cannot be closed cannot be mended here, and a deleter must not throw.
    try {
        CloseKey(key);
    }
    VORL_CATCH_AND_IGNORE
}

} // namespace Registry
} // namespace Vorlane

using Vorlane::Registry::AccessFlags;
using Vorlane::Registry::CSharedHKey;

CProfileKey::CProfileKey(HKEY rootKey, const CStringW& company, const CStringW& product, const CStringW& application,
                         const CStringW& valuePrefix, unsigned int wow64Mode)
    : m_rootKey(rootKey),
      m_company(company),
      m_product(product),
      m_application(application),
      m_valuePrefix(valuePrefix),
      m_wow64Mode(wow64Mode)
{
}

unsigned int CProfileKey::ViewFlag() const
{
    switch (m_wow64Mode) {
    case 1:
        return AccessFlags::WOW64_32;
    case 2:
        return AccessFlags::WOW64_64;
    default:
        return 0;
    }
}

CSharedHKey CProfileKey::OpenLevel(const CSharedHKey& parent, const CStringW& name, unsigned int accessFlags)
{
    if ((accessFlags & AccessFlags::ReadOnly) != 0)
        return CSharedHKey(Vorlane::Registry::OpenKey(parent.get(), name, accessFlags));
    return CSharedHKey(Vorlane::Registry::CreateKey(parent.get(), name, accessFlags));
}

CSharedHKey CProfileKey::OpenSoftwareKey() const
{
    return CSharedHKey(Vorlane::Registry::OpenOrCreateSoftwareKey(ViewFlag(), m_rootKey));
}

CSharedHKey CProfileKey::OpenCompanyKey() const
{
    // Depends on the root alone: under HKEY_CURRENT_USER a missing company key is created even
    // when the caller opens a deeper level read-only.
    const unsigned int readOnly = m_rootKey == HKEY_LOCAL_MACHINE ? AccessFlags::ReadOnly : 0u;
    return OpenLevel(OpenSoftwareKey(), m_company, readOnly | ViewFlag());
}

CSharedHKey CProfileKey::OpenProductKey(bool readOnly) const
{
    return OpenLevel(OpenCompanyKey(), m_product, (readOnly ? AccessFlags::ReadOnly : 0u) | ViewFlag());
}

CSharedHKey CProfileKey::OpenApplicationKey(bool readOnly) const
{
    return OpenLevel(OpenProductKey(readOnly), m_application, (readOnly ? AccessFlags::ReadOnly : 0u) | ViewFlag());
}

void CProfileKey::DeleteApplicationKey(const CStringW& name) const
{
    // The product key is opened for writing, so it may be created first. Its temporary owner lives
    // until the end of the full expression, which keeps the handle open during the delete.
    Vorlane::Registry::DeleteSubKey(OpenProductKey(false).get(), name.IsEmpty() ? m_application : name);
}

int CProfileKey::GetProfileInt(const CStringW& name) const
{
    // Both stores apply the prefix: prefix A and name B read the value AB. A stored 0 looks the
    // same as a missing setting.
    if (!m_company.IsEmpty())
        return Vorlane::Registry::GetProfileIntW(OpenApplicationKey(true).get(), m_valuePrefix + name, 0);
    return GetINIProfileInt(name, 0);
}

int CProfileKey::GetINIProfileInt(const CStringW& name, int defaultValue) const
{
    return Vorlane::Registry::GetINIInt(m_product, m_application, m_valuePrefix + name, defaultValue);
}

CProfileKey GetLocaleProfileKey()
{
    // Mode 0 adds no view flag, so the process's default registry view applies.
    return CProfileKey(HKEY_CURRENT_USER, L"Vorlane", L"Locale", L"", L"", 0);
}
