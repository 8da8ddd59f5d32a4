// The DLL as a module: it carries the product line's key names and builds both sets of them when it
// loads, and it loads and unloads cleanly, again and again, with no other holder of it in the process.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kDllName[] = L"VDxResample.dll";

std::wstring DllPath()
{
    std::wstring path = VDXRESAMPLE_DLL_PATH;
    for (wchar_t& c : path)
        c = c == L'/' ? L'\\' : c;
    return path;
}

struct Section
{
    const BYTE* begin;
    size_t size;
    bool writable;
};

// The sections of a loaded module, as they lie in memory.
std::vector<Section> Sections(HMODULE module)
{
    const BYTE* const base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* header = IMAGE_FIRST_SECTION(nt);
    std::vector<Section> sections;
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++header)
        sections.push_back({ base + header->VirtualAddress, header->Misc.VirtualSize,
                             (header->Characteristics & IMAGE_SCN_MEM_WRITE) != 0 });
    return sections;
}

// How often the text with its terminating zero, as wide characters, lies in the module's sections.
int CountInImage(HMODULE module, const wchar_t* text)
{
    const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    int count = 0;
    for (const Section& s : Sections(module))
        for (size_t offset = 0; offset + bytes <= s.size; offset += sizeof(wchar_t))
            count += std::memcmp(s.begin + offset, text, bytes) == 0 ? 1 : 0;
    return count;
}

// How many pointers in the module's writable data lead to the text with its terminating zero: the
// string objects built at load time that hold it (texts this long are kept on the heap).
int CountBuiltStrings(HMODULE module, const wchar_t* text)
{
    const size_t length = std::wcslen(text) + 1;
    std::vector<wchar_t> read(length);
    int count = 0;
    for (const Section& s : Sections(module)) {
        if (!s.writable)
            continue;
        const auto* slots = reinterpret_cast<const wchar_t* const*>(s.begin);
        for (size_t i = 0; i < s.size / sizeof(void*); ++i) {
            SIZE_T got = 0;
            // Most slots hold no pointer: reading through one that leads nowhere fails instead of faulting.
            if (ReadProcessMemory(GetCurrentProcess(), slots[i], read.data(), length * sizeof(wchar_t), &got) &&
                got == length * sizeof(wchar_t) && std::wmemcmp(read.data(), text, length) == 0)
                ++count;
        }
    }
    return count;
}

bool ProcessHeapsValid()
{
    HANDLE heaps[256] = {};
    const DWORD count = GetProcessHeaps(256, heaps);
    if (count == 0 || count > 256)
        return false;
    for (DWORD i = 0; i < count; ++i)
        if (!HeapValidate(heaps[i], 0, nullptr))
            return false;
    return true;
}

struct KeyNameCase
{
    const char* name;
    const wchar_t* text;
    bool written;   // as a literal in the image; a joined value exists only once built
};

void PrintTo(const KeyNameCase& row, std::ostream* out)
{
    *out << row.name;
}

// Each case loads the DLL into a process that holds it nowhere else and unloads it at its end.
class LoadedResampleDll : public testing::TestWithParam<KeyNameCase>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetModuleHandleW(kDllName), nullptr) << "no one else holds the DLL";
        m_module = LoadLibraryW(DllPath().c_str());
        ASSERT_NE(m_module, nullptr) << "error " << GetLastError();
    }

    void TearDown() override
    {
        if (m_module == nullptr)
            return;
        EXPECT_TRUE(FreeLibrary(m_module));
        EXPECT_EQ(GetModuleHandleW(kDllName), nullptr) << "unloaded, its key names destroyed";
        EXPECT_TRUE(ProcessHeapsValid()) << "unloading left the heap intact";
    }

    HMODULE m_module = nullptr;
};

TEST_P(LoadedResampleDll, HoldsTheKeyNames)
{
    const KeyNameCase& row = GetParam();
    if (row.written) {
        EXPECT_GE(CountInImage(m_module, row.text), 1) << "the wide literal";
    }
    EXPECT_EQ(CountBuiltStrings(m_module, row.text), 2) << "one constant in each of the two sets";
}

INSTANTIATE_TEST_SUITE_P(KeyNames, LoadedResampleDll, testing::Values(
    KeyNameCase{ "SecondCStringWValue", L"VibController", true },
    KeyNameCase{ "LastCStringWValue", L"RotationAngle", true },
    KeyNameCase{ "FirstWStringValue", L"EthernetAcquisition", true },
    KeyNameCase{ "JoinedCStringW", L"Peripheral Hardware\\Video", false },
    KeyNameCase{ "JoinedWString", L"VorlScanHead\\Scanner", false }),
    [](const testing::TestParamInfo<KeyNameCase>& info) { return std::string(info.param.name); });

} // namespace
