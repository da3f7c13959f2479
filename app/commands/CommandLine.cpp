/*
 * Turns the process arguments into a Command and holds the general help text. A known first word
 * selects a subcommand, and the words after it are passed on untouched for that command to parse.
 * Anything else is parsed here as the program's own options or as files for the door. Usage errors
 * are not thrown to the caller but come back as a kind with a message.
 */
#include "app/commands/CommandLine.h"

#include "app/commands/Options.h"
#include "platform/ConfigDir.h"

namespace velmora {

Command ParseCommandLine(const std::vector<std::string>& argv)
{
    Command cmd;
    if (argv.size() <= 1)
        return cmd;
    const std::string& first = argv[1];
    // The size check above guarantees two elements, so begin() + 2 is at most end().
    cmd.args.assign(argv.begin() + 2, argv.end());
    if (first == "account") {
        cmd.kind = CommandKind::Account;
    } else if (first == "upload") {
        cmd.kind = CommandKind::Upload;
    } else if (first == "history") {
        cmd.kind = CommandKind::History;
    } else if (first == "help") {
        cmd.kind = CommandKind::Help;
    } else {
        // The program's own options, or files for the door.
        try {
            // No subcommand took the first word, so parsing starts at it and not at the word after
            // it.
            const std::vector<std::string> words(argv.begin() + 1, argv.end());
            const ParsedOptions parsed = ParseOptions(words, {{"version", false, 'V'}, {"help", false, 'h'}});
            if (!parsed.options.empty()) {
                // A program option must be the only word. For "--help a.txt" the message names the
                // first word, for "a.txt --help" it names the option, and "-V -h" is refused as
                // well.
                cmd.kind = parsed.Has("version") ? CommandKind::Version : CommandKind::Help;
                if (words.size() > 1 && first[0] == '-')
                    throw UsageError(first + " の後には何も指定できません");
                if (words.size() > 1)
                    throw UsageError("--" + parsed.options.front().first + " はファイルと一緒には指定できません");
                cmd.args.clear();
            } else {
                // "velmora --" leaves no operands and still means the door, while "velmora --
                // upload" opens a file named upload.
                cmd.kind = parsed.operands.empty() ? CommandKind::Door : CommandKind::Open;
                // Replaces the words copied from argv earlier, which lack the first file and may
                // still contain "--".
                cmd.args = parsed.operands;
            }
        } catch (const UsageError& e) {
            cmd.kind = CommandKind::UsageError;
            cmd.error = e.what();
            cmd.args.clear();
        }
    }
    return cmd;
}

// Built on each call, since the folder in it comes from DescribeConfigDir at run time.
std::string HelpText()
{
    return "使い方: velmora [COMMAND] [OPTION]...\n"
           "       velmora [--] [FILE]...\n"
           "\n"
           "コマンドなしで起動すると、ドアを表示します。ファイルをドアにドロップすると公開します。\n"
           "FILE を指定すると、このユーザーのドアが起動していればそのドアに、いなければ起動したドアに\n"
           "渡し、ドロップと同じようにアップロードします。ドアはすでに起動していれば、もう一つは\n"
           "起動しません。コマンドと同じ名前のファイルは -- の後に指定します。\n"
           "\n"
           "コマンド:\n"
           "  account list                    アカウント名を表示します\n"
           "  account show NAME               アカウントの内容を表示します\n"
           "  account set NAME [OPTION]...    アカウントを作るか、変更します\n"
           "  account check NAME              ファイルを送らずにサーバーにつないで確かめます (FTP・FTPS・SFTP)\n"
           "  account remove NAME             アカウントを削除します\n"
           "  upload [--account NAME] FILE... ファイルをアップロードし、アドレスを表示します\n"
           "  upload --name NAME -            標準入力 (パイプ) の中身を NAME としてアップロードします\n"
           "  history [--count N]             公開したファイルの履歴を表示します (最新が最後)\n"
           "  -V, --version                   バージョンを表示します\n"
           "  -h, --help                      この説明を表示します\n"
           "\n"
           "各コマンドのオプションは velmora COMMAND --help で表示します。\n"
           "値を取るオプションは --opt VALUE とも --opt=VALUE とも書けます。-- の後はオプションとして\n"
           "扱いません。\n"
           "\n"
           "アカウント (Server/) と settings.ini の場所: " +
           DescribeConfigDir() +
           "\n"
           "\n"
           "終了コード: 0 成功、1 失敗、2 使い方の誤り\n";
}

} // namespace velmora
