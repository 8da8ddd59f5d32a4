/*
 * Reads back what filter registration left in the system, through the device enumerator and
 * through HKEY_CLASSES_ROOT. EnumerateCategory turns the property bag of a registered entry into a
 * plain record, and FindEntry then searches those records by CLSID text. Failures come back as
 * empty, zero or placeholder values rather than errors, and the calling thread needs COM
 * initialised for the enumeration.
 */
#include "tests/support/filtercategory.h"

#include "tests/support/comref.h"

#include <dshow.h>

#include <cstring>

namespace TestSupport {
namespace {

std::wstring ReadText(IPropertyBag* bag, const wchar_t* name)
{
    VARIANT value;
    VariantInit(&value);
    std::wstring text;
    if (SUCCEEDED(bag->Read(name, &value, nullptr)) && value.vt == VT_BSTR && value.bstrVal != nullptr)
        text = value.bstrVal;
    VariantClear(&value);
    return text;
}

// The filter data starts with the record's version and merit, two 32-bit values.
DWORD ReadMerit(IPropertyBag* bag)
{
    VARIANT value;
    VariantInit(&value);
    DWORD merit = 0;
    // At least 8 bytes must be there: the merit is read from offset 4 and takes 4. Data of another
    // type or a shorter length leaves it 0.
    if (SUCCEEDED(bag->Read(L"FilterData", &value, nullptr)) && value.vt == (VT_ARRAY | VT_UI1) &&
        value.parray != nullptr && value.parray->rgsabound[0].cElements >= 2 * sizeof(DWORD)) {
        void* data = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(value.parray, &data))) {
            std::memcpy(&merit, static_cast<const BYTE*>(data) + sizeof(DWORD), sizeof(merit));
            SafeArrayUnaccessData(value.parray);
        }
    }
    VariantClear(&value);
    return merit;
}

} // namespace

std::vector<CategoryEntry> EnumerateCategory(REFCLSID category)
{
    std::vector<CategoryEntry> entries;
    ComRef<ICreateDevEnum> devices;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                devices.OutVoid())))
        return entries;
    ComRef<IEnumMoniker> monikers;
    // An empty category gives S_FALSE and no enumerator, which a FAILED test would let through.
    if (devices->CreateClassEnumerator(category, monikers.Out(), 0) != S_OK)
        return entries;
    ComRef<IMoniker> moniker;
    // Out() releases the previous moniker on each pass, before Next stores a new one.
    while (monikers->Next(1, moniker.Out(), nullptr) == S_OK) {
        ComRef<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.OutVoid())))
            continue;
        entries.push_back(CategoryEntry{ ReadText(bag.Get(), L"FriendlyName"), ReadText(bag.Get(), L"CLSID"),
                                         ReadText(bag.Get(), L"ShortName"), ReadMerit(bag.Get()) });
    }
    return entries;
}

// The result points into the caller's vector and is valid as long as that stays unchanged; null
// means no match.
const CategoryEntry* FindEntry(const std::vector<CategoryEntry>& entries, REFCLSID clsid)
{
    const std::wstring text = GuidText(clsid);
    for (const CategoryEntry& entry : entries)
        if (_wcsicmp(entry.clsid.c_str(), text.c_str()) == 0)
            return &entry;
    return nullptr;
}

std::wstring ReadClassesRootString(const std::wstring& keyName, const wchar_t* valueName)
{
    wchar_t value[1024] = {};
    DWORD size = sizeof(value);
    const LONG error =
        RegGetValueW(HKEY_CLASSES_ROOT, keyName.c_str(), valueName, RRF_RT_REG_SZ, nullptr, value, &size);
    return error == ERROR_SUCCESS ? value : L"<missing>";
}

bool ClassesRootKeyExists(const std::wstring& keyName)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyName.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::wstring GuidText(REFGUID guid)
{
    wchar_t text[40] = {};
    // 38 characters of braces, digits and hyphens plus the terminator give 39; the function
    // returns 0 if the buffer is too small.
    return StringFromGUID2(guid, text, 40) == 39 ? text : L"<not formatted>";
}

} // namespace TestSupport
