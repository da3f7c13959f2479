// What the recent-uploads menu shows for each address: the own name, decoded only when that gives
// text, and the digit that chooses it.
#include "app/history/RecentUploadName.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace velmora;

namespace {

struct NameCase {
    const char* address;
    const char* name;
};

void PrintTo(const NameCase& row, std::ostream* out) { *out << row.address; }

const NameCase kNameCases[] = {
    {"http://s/up/a.txt", "a.txt"},
    {"http://s/%E5%86%99%E7%9C%9F%201.png", "写真 1.png"},
    {"http://s/%e5%86%99%e7%9c%9f.png", "写真.png"},
    {"http://s/写真 1.png", "写真 1.png"},
    {"http://s/%83T%81%5B.txt", "%83T%81%5B.txt"}, // Shift-JIS bytes: the escapes stay
    {"http://s/%ED%A0%80.txt", "%ED%A0%80.txt"},   // a surrogate is no text
    {"http://s/%C0%AF.txt", "%C0%AF.txt"},         // nor an overlong form
    {"http://s/100%.txt", "100%.txt"},
    {"http://s/%zz%4", "%zz%4"},
    {"http://s/a%2Fb", "a/b"},
    {"http://s/dir/", "http://s/dir/"},
    {"plain", "plain"},
};

class AddressOwnNameTest : public ::testing::TestWithParam<NameCase> {};

struct CaptionCase {
    std::size_t index;
    const char* name;
    const char* caption;
};

void PrintTo(const CaptionCase& row, std::ostream* out) { *out << row.index << " " << row.name; }

const CaptionCase kCaptionCases[] = {
    {0, "a.txt", "&1 a.txt"},
    {8, "写真.png", "&9 写真.png"},
    {9, "last.txt", "1&0 last.txt"},
    {1, "a&b && c.txt", "&2 a&&b &&&& c.txt"},
};

class RecentUploadCaptionTest : public ::testing::TestWithParam<CaptionCase> {};

} // namespace

TEST_P(AddressOwnNameTest, IsTheLastPartDecodedWhenThatGivesText)
{
    EXPECT_EQ(AddressOwnName(GetParam().address), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Addresses, AddressOwnNameTest, ::testing::ValuesIn(kNameCases));

TEST_P(RecentUploadCaptionTest, CarriesTheDigitThatChoosesIt)
{
    EXPECT_EQ(RecentUploadCaption(GetParam().index, GetParam().name), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(Items, RecentUploadCaptionTest, ::testing::ValuesIn(kCaptionCases));
