// The list dialog's plain logic: which line a new account selects, and the texts it shows.
#include "accounts/AccountListLogic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora;

namespace {

struct LineCase {
    const char* title;
    std::vector<std::string> lines;
    std::string name;
    int line;
};

const std::vector<std::string> kAbc{"Alpha", "beta", "Gamma"};

const LineCase kLineCases[] = {
    {"exact", kAbc, "beta", 1},
    {"other letter case", kAbc, "GAMMA", 2},
    {"not listed gives the first line", kAbc, "delta", 0},
    {"empty list", {}, "x", -1},
    {"empty name listed", {"", "a"}, "", 0},
    {"exact preferred over a case variant", {"ab", "AB"}, "AB", 1},
    // The store folds ASCII letters only: a full-width variant is another account.
    {"full-width letters do not fold", {"x", "ａｂ"}, "ＡＢ", 0},
    {"japanese", {"a", "ぼくのサーバー"}, "ぼくのサーバー", 1},
    // A Shift-JIS name from an older folder is found by its bytes.
    {"name that is not UTF-8", {"a", "\x83\x54\x81\x5B\x83\x6F"}, "\x83\x54\x81\x5B\x83\x6F", 1},
};

} // namespace

TEST(AccountListLogic, LineAfterNew)
{
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(LineAfterNew(c.lines, c.name), c.line);
    }
}

TEST(AccountListLogic, Texts)
{
    EXPECT_EQ(DeleteQuestion("ぼくのサーバー"), "ぼくのサーバーを削除してもよろしいですか？");
    EXPECT_EQ(ListIndexError(-1), "リストのインデックスが範囲を超えています (-1)");
}
