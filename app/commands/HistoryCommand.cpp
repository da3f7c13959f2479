/*
 * Prints the stored history lines, oldest first, to the output stream. RunHistoryCommand parses
 * the options, lets ParseCount turn --count into a number of lines, and then reads that many from
 * the history file. Usage errors and read errors are caught in separate steps because they end
 * with different statuses.
 */
#include "app/commands/HistoryCommand.h"

#include "app/commands/Options.h"
#include "app/history/History.h"
#include "platform/Error.h"

#include <ostream>

namespace velmora {

namespace {

std::size_t ParseCount(const ParsedOptions& parsed)
{
    const std::optional<std::string> value = parsed.Value("count");
    if (!value)
        return kHistoryKept;
    const std::string& v = *value;
    // More digits than the kept lines have is still "all of them".
    const std::size_t digits = v.find_first_not_of('0') == std::string::npos ? 0 : v.size() - v.find_first_not_of('0');
    // A value of only zeros has no significant digits and is refused like an empty one; "007" has
    // one and passes as 7.
    if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos || digits == 0)
        throw UsageError("--count には 1 以上の行数を指定してください: " + v);
    // Five or more significant digits never reach std::stoul, which would throw on overflow:
    // "9999" is converted, "10000" becomes kHistoryKept.
    return digits > 4 ? kHistoryKept : std::stoul(v);
}

} // namespace

std::string HistoryUsageText()
{
    return "使い方: velmora history [--count N]\n"
           "\n"
           "公開したファイルの履歴 (history.tsv) を古い順に、最新を最後に表示します。一行に一ファイル、\n"
           "時刻 (ISO 8601)、アカウント名、アドレスをタブで区切ります。\n"
           "  --count N   最後の N 行だけを表示します (既定: 残っているすべての行、最大 1000 行)\n"
           "  -h, --help  この説明を表示します\n";
}

int RunHistoryCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::size_t count = kHistoryKept;
    try {
        const ParsedOptions options = ParseOptions(args, {{"count", true}, {"help", false, 'h'}});
        // Help is answered before the operands are checked, so "history --help x" prints the usage
        // and returns 0.
        if (options.Has("help")) {
            out << HistoryUsageText();
            return 0;
        }
        if (!options.operands.empty())
            throw UsageError("history には引数を指定できません: " + options.operands.front());
        count = ParseCount(options);
    } catch (const UsageError& e) {
        err << kMessagePrefix << e.what() << "\n" << HistoryUsageText();
        return 2;
    }
    try {
        for (const std::string& line : ReadHistoryLines(HistoryPath(), count))
            out << line << "\n";
        out << std::flush;
    } catch (const Error& e) {
        err << kMessagePrefix << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace velmora
