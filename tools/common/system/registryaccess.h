// Registry keys and integer settings of the product line, in the registry or in INI files.
// A missing key or value is a normal result (null key, default value); every other failure of a
// registry call is thrown as a CVorlException of its Win32 code.
#pragma once

#include <windows.h>
#include <atlstr.h>

#include <memory>

namespace Vorlane {
namespace Registry {

// Bit flags that choose the access mask of a key.
enum AccessFlags : unsigned int
{
    ReadOnly = 1, // KEY_READ instead of KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY
    WOW64_32 = 2, // the 32-bit registry view
    WOW64_64 = 4, // the 64-bit registry view
};

// Null when parent is null or the key does not exist.
HKEY OpenKey(HKEY parent, const CStringW& subKey, unsigned int accessFlags);
// Opens the key for writing (ReadOnly is ignored), creating it when missing; null when parent is null.
HKEY CreateKey(HKEY parent, const CStringW& subKey, unsigned int accessFlags);
// Deletes the key's tree; a missing key or a null parent is nothing to do.
void DeleteSubKey(HKEY parent, const CStringW& subKey);
void CloseKey(HKEY key);
// root\SOFTWARE, opened read-only under HKEY_LOCAL_MACHINE, else opened or created for writing.
HKEY OpenOrCreateSoftwareKey(unsigned int accessFlags, HKEY root);

// The REG_DWORD value, or defaultValue for a null key or a missing value; any other type or size fails.
int GetProfileIntW(HKEY key, const CStringW& valueName, int defaultValue);
// GetPrivateProfileIntW of keyName in section of the INI file cstrApplication.
int GetINIInt(const CStringW& cstrApplication, const CStringW& section, const CStringW& keyName, int defaultValue);

// A shared owner of a key handle; the last owner closes it. May hold a null handle.
class CSharedHKey : public std::shared_ptr<HKEY__>
{
public:
    struct CHKeyDeleter
    {
        void operator()(HKEY key) const noexcept;
    };

    CSharedHKey() = default;
    // Takes ownership; when the owner cannot be allocated, the key is closed and the failure passes on.
    explicit CSharedHKey(HKEY key) : std::shared_ptr<HKEY__>(key, CHKeyDeleter()) {}
};

} // namespace Registry
} // namespace Vorlane

// Where an integer setting is stored: root\SOFTWARE\company\product\application in the registry,
// or, with an empty company, the section application of the INI file product.
class CProfileKey
{
public:
    CProfileKey(HKEY rootKey, const CStringW& company, const CStringW& product, const CStringW& application,
                const CStringW& valuePrefix, unsigned int wow64Mode);

    CStringW GetCompany() const { return m_company; }
    CStringW GetProduct() const { return m_product; }
    CStringW GetApplication() const { return m_application; }
    CStringW GetValuePrefix() const { return m_valuePrefix; }

    Vorlane::Registry::CSharedHKey OpenSoftwareKey() const;
    Vorlane::Registry::CSharedHKey OpenCompanyKey() const;
    Vorlane::Registry::CSharedHKey OpenProductKey(bool readOnly) const;
    Vorlane::Registry::CSharedHKey OpenApplicationKey(bool readOnly) const;

    // Deletes the tree of the application key name, or of this key's application when name is empty.
    void DeleteApplicationKey(const CStringW& name) const;
    // The setting, 0 when it is missing.
    int GetProfileInt(const CStringW& name) const;
    int GetINIProfileInt(const CStringW& name, int defaultValue) const;

private:
    // The registry view flag of m_wow64Mode: 1 the 32-bit view, 2 the 64-bit view, else none.
    unsigned int ViewFlag() const;
    // Opens for reading or opens or creates for writing, as the flags say.
    static Vorlane::Registry::CSharedHKey OpenLevel(const Vorlane::Registry::CSharedHKey& parent,
                                                    const CStringW& name, unsigned int accessFlags);

    HKEY m_rootKey;
    CStringW m_company;
    CStringW m_product;
    CStringW m_application;
    CStringW m_valuePrefix;
    unsigned int m_wow64Mode;
};

// HKEY_CURRENT_USER\SOFTWARE\Vorlane\Locale, where the value "LCID" holds the user's language.
CProfileKey GetLocaleProfileKey();
