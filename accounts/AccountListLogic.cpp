#include "accounts/AccountListLogic.h"

namespace velmora {

namespace {

// Letter case as the account store sees it, where only ASCII letters fold: a name that differs
// from a line in any other way is another account's file.
std::string FoldAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    return text;
}

} // namespace

int LineAfterNew(const std::vector<std::string>& lines, const std::string& name)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == name)
            return static_cast<int>(i);
    }
    const std::string folded = FoldAscii(name);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (FoldAscii(lines[i]) == folded)
            return static_cast<int>(i);
    }
    return lines.empty() ? -1 : 0;
}

std::string DeleteQuestion(const std::string& name) { return name + "を削除してもよろしいですか？"; }

std::string ListIndexError(int index)
{
    return "リストのインデックスが範囲を超えています (" + std::to_string(index) + ")";
}

} // namespace velmora
