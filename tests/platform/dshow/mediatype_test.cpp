/*
 * Checks how media types are copied, compared, matched against partial types, emptied and freed.
 * The types come from TestType with the GUIDs below, and its last argument is the value that
 * FormatByteOf reads back from the format block. A table of variants of one reference type drives
 * the equality test. The helper functions are checked by counting references on a stand-alone
 * IUnknown, which shows that each copy takes one and gives it back.
 */
#include "comtestsupport.h"

#include <gtest/gtest.h>

namespace {

const GUID kMajor = {0x11111111, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
// The GUIDs of each pair differ only in their last byte, so a comparison that stops early would
// take them for equal.
const GUID kOtherMajor = {0x11111111, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 9}};
const GUID kSub = {0x22222222, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kOtherSub = {0x22222222, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 9}};
const GUID kFormat = {0x33333333, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kOtherFormat = {0x33333333, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 9}};

// Counts the references that a media type takes on its pUnk.
class CRefCounter final : public IUnknown
{
public:
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Counts without deleting, as the object lives on the stack. The count starts at 1 for the
    // test itself.
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_refs); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_refs); }
    long m_refs = 1;
};

TEST(CMediaTypeTest, CopyOwnsItsOwnFormatBlock)
{
    CMediaType original = TestType(kMajor, kSub, kFormat, 0x1234);
    CMediaType copy(original);
    ASSERT_NE(copy.Format(), nullptr);
    EXPECT_NE(copy.Format(), original.Format());
    EXPECT_TRUE(copy == original);
    // Changes the original in place. The copy still reads 0x1234, which a shared block would not.
    original.Format()[0] = 0x99;
    EXPECT_EQ(FormatByteOf(copy), 0x1234u);
    EXPECT_FALSE(copy == original);

    CMediaType assigned;
    assigned = copy;
    EXPECT_TRUE(assigned == copy);
    assigned = assigned;   // assignment to itself keeps the block
    EXPECT_EQ(FormatByteOf(assigned), 0x1234u);
}

struct EqualityCase
{
    // Becomes part of the test name, so it may hold only letters, digits and underscores.
    const char* name;
    // A plain function pointer, to which the lambdas in the table convert because they capture
    // nothing.
    CMediaType (*make)();
    bool equal;
};

CMediaType Reference() { return TestType(kMajor, kSub, kFormat, 0x55); }

const EqualityCase kEqualityCases[] = {
    {"Same", [] { return Reference(); }, true},
    {"OtherMajorType", [] { return TestType(kOtherMajor, kSub, kFormat, 0x55); }, false},
    {"OtherSubtype", [] { return TestType(kMajor, kOtherSub, kFormat, 0x55); }, false},
    {"OtherFormatType", [] { return TestType(kMajor, kSub, kOtherFormat, 0x55); }, false},
    {"OtherFormatBytes", [] { return TestType(kMajor, kSub, kFormat, 0x56); }, false},
    {"NoFormatBlock", [] { return TestType(kMajor, kSub, kFormat, 0); }, false},
    {"LongerFormatBlock",
     [] {
         CMediaType mt = Reference();
         // Begins with 0x55 and continues with zeros, so the greater length is what sets it apart.
         BYTE block[8] = {0x55};
         mt.SetFormat(block, sizeof(block));
         return mt;
     },
     false},
    // Sample size and the fixed-size flag are not part of the comparison.
    {"OtherSampleSize",
     [] {
         CMediaType mt = Reference();
         mt.lSampleSize = 77;
         mt.bFixedSizeSamples = FALSE;
         return mt;
     },
     true},
};

class CMediaTypeEqualityTest : public ::testing::TestWithParam<EqualityCase>
{
};

TEST_P(CMediaTypeEqualityTest, ComparesTypesFormatSizeAndBytes)
{
    CMediaType reference = Reference();
    CMediaType other = GetParam().make();
    EXPECT_EQ(reference == other, GetParam().equal);
    // Tested separately, so that the two operators cannot contradict each other.
    EXPECT_EQ(reference != other, !GetParam().equal);
}

INSTANTIATE_TEST_SUITE_P(Cases, CMediaTypeEqualityTest, ::testing::ValuesIn(kEqualityCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CMediaTypeTest, PartialTypesMatchOnTheirFixedParts)
{
    CMediaType full = Reference();
    EXPECT_FALSE(full.IsPartiallySpecified());
    CMediaType none;
    EXPECT_TRUE(none.IsPartiallySpecified());
    EXPECT_TRUE(full.MatchesPartial(&none));

    CMediaType majorOnly(&kMajor);
    EXPECT_TRUE(majorOnly.IsPartiallySpecified());
    EXPECT_TRUE(full.MatchesPartial(&majorOnly));
    CMediaType otherMajor(&kOtherMajor);
    EXPECT_FALSE(full.MatchesPartial(&otherMajor));

    CMediaType subtypeOpen = TestType(kMajor, GUID_NULL, kFormat, 0x55);
    EXPECT_FALSE(subtypeOpen.IsPartiallySpecified()) << "a format type makes the type complete";
    // An empty GUID in the partial type matches anything, so only the major type and the format
    // are compared.
    EXPECT_TRUE(full.MatchesPartial(&subtypeOpen));
    CMediaType formatOnly = TestType(GUID_NULL, GUID_NULL, kFormat, 0x55);
    // The missing major type alone makes it partial, although a format is given.
    EXPECT_TRUE(formatOnly.IsPartiallySpecified());
    EXPECT_TRUE(full.MatchesPartial(&formatOnly));
    // Once a format type is given, the block counts too: 0x56 does not match 0x55.
    CMediaType otherBytes = TestType(GUID_NULL, GUID_NULL, kFormat, 0x56);
    EXPECT_FALSE(full.MatchesPartial(&otherBytes));
}

TEST(MediaTypeHelpersTest, CopiesHoldTheirOwnBlockAndAReferenceOnPUnk)
{
    CRefCounter counter;
    CMediaType source = Reference();
    // Assigned without adding a reference. It is therefore set back to null at the end, before the
    // destructor could release a reference that was not taken.
    source.pUnk = &counter;
    AM_MEDIA_TYPE* pCopy = CreateMediaType(&source);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(counter.m_refs, 2);
    EXPECT_NE(pCopy->pbFormat, source.pbFormat);
    EXPECT_EQ(FormatByteOf(*pCopy), 0x55u);

    AM_MEDIA_TYPE target{};
    ASSERT_EQ(CopyMediaType(&target, pCopy), S_OK);
    // One reference for the test, one for pCopy and one for target. FreeMediaType returns the
    // last, DeleteMediaType the second.
    EXPECT_EQ(counter.m_refs, 3);
    FreeMediaType(target);
    EXPECT_EQ(target.pbFormat, nullptr);
    EXPECT_EQ(target.cbFormat, 0u);
    EXPECT_EQ(target.pUnk, nullptr);
    EXPECT_EQ(counter.m_refs, 2);

    DeleteMediaType(pCopy);
    EXPECT_EQ(counter.m_refs, 1);
    // Null is accepted and ignored.
    DeleteMediaType(nullptr);
    source.pUnk = nullptr;
}

TEST(CMediaTypeTest, InitMediaTypeEmptiesTheType)
{
    CMediaType mt = Reference();
    mt.InitMediaType();
    EXPECT_FALSE(mt.IsValid());
    EXPECT_EQ(mt.Format(), nullptr);
    EXPECT_EQ(mt.FormatLength(), 0u);
    // An emptied type is not all zeros: it describes fixed-size samples of one byte.
    EXPECT_EQ(mt.lSampleSize, 1u);
    EXPECT_TRUE(mt.bFixedSizeSamples);
}

} // namespace
