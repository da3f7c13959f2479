/*
 * Runs an upload from the command line, from parsing to exit status. ParseArgs checks the options,
 * ChooseAccount settles the account, and the files come either from the arguments or from standard
 * input copied to a temporary file. An UploadJob then sends them over the shared Transports while
 * ProgressBar draws on err. Addresses go to out and everything else to err, so a script can read
 * the addresses alone.
 */
#include "app/commands/UploadCommand.h"

#include "accounts/AccountStore.h"
#include "app/commands/CertificateAdvice.h"
#include "app/commands/HostKeyHint.h"
#include "app/commands/Options.h"
#include "app/commands/StandardInputFile.h"
#include "app/commands/UploadArguments.h"
#include "app/history/History.h"
#include "app/upload/AccountInEffect.h"
#include "app/upload/Activation.h"
#include "app/upload/Settings.h"
#include "app/upload/Transports.h"
#include "app/upload/UploadJob.h"
#include "net/ftp/FtpClient.h"
#include "platform/Error.h"
#include "platform/Terminal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>

namespace velmora {

namespace {

struct UploadArgs {
    std::string account;
    // Kept apart from the name so that an explicit "--account" with an empty value is not replaced
    // by the remembered server.
    bool accountGiven = false;
    // Taken from UploadJob::Retry, so the command and the job share one default.
    int retries = UploadJob::Retry{}.tries;
    std::vector<std::string> files;
    std::optional<std::string> inputName; // "--name NAME -": one file from standard input
};

constexpr char kStandardInput[] = "-";

// Turns parsed options into checked arguments and throws UsageError for the first problem, before
// an account or the network is touched.
UploadArgs ParseArgs(const ParsedOptions& parsed)
{
    UploadArgs args;
    if (const std::optional<std::string> account = parsed.Value("account")) {
        args.account = *account;
        args.accountGiven = true;
    }
    if (const std::optional<std::string> retries = parsed.Value("retries")) {
        const std::string& v = *retries;
        // At most two digits and no sign, so std::stoi cannot fail or overflow. "007" is refused
        // for its length.
        if (v.empty() || v.size() > 2 || v.find_first_not_of("0123456789") != std::string::npos)
            throw UsageError("--retries には 0 から 99 までの回数を指定してください: " + v);
        args.retries = std::stoi(v);
    }
    args.files = parsed.operands;
    if (args.files.empty())
        throw UsageError("アップロードするファイルを指定してください");
    // The operands no longer show where "--" stood, so a "-" after it means standard input as
    // well.
    const bool fromInput = std::find(args.files.begin(), args.files.end(), kStandardInput) != args.files.end();
    args.inputName = parsed.Value("name");
    // After these three checks inputName is set exactly when "-" is the single operand, and
    // RunUploadCommand relies on that to choose its source.
    if (fromInput && args.files.size() > 1)
        throw UsageError("- (標準入力) はほかのファイルと一緒には指定できません");
    if (fromInput && !args.inputName)
        throw UsageError("標準入力からアップロードするときは --name で名前を指定してください");
    if (args.inputName && !fromInput)
        throw UsageError("--name は - (標準入力) と一緒にだけ指定できます");
    if (args.inputName)
        if (const std::string problem = InputNameProblem(*args.inputName); !problem.empty())
            throw UsageError(problem);
    return args;
}

// The door's choice at start: the remembered server when it is listed (letter case counts),
// else the first listed one.
std::string ChooseAccount(const UploadArgs& args)
{
    if (args.accountGiven)
        return args.account;
    const std::vector<std::string> names = ListAccountNames();
    if (names.empty())
        throw Error("アカウントがありません。velmora account set で作ってください");
    // The remembered server may have been removed since or never been set, so it counts only when
    // it is still in the list.
    const std::string remembered = ReadSettings(0, 0).currentServer;
    if (std::find(names.begin(), names.end(), remembered) != names.end())
        return remembered;
    return names.front();
}

// Switches to MiB at 1048576 bytes: 1536 gives "1.5 KiB", 1048576 gives "1.0 MiB", and 500 gives
// "0.5 KiB".
std::string Size(std::uint64_t bytes)
{
    char text[32];
    if (bytes >= (1u << 20))
        std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
    else
        std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024);
    return text;
}

// A single line on err that each update redraws from its start with a carriage return. The
// destructor ends that line, but only if something was drawn, so later messages begin on their own
// line. The stream is held by reference and must outlive the bar.
class ProgressBar {
public:
    explicit ProgressBar(std::ostream& err) : m_err(err) {}
    ~ProgressBar()
    {
        if (m_shown)
            m_err << "\n" << std::flush;
    }

    void Update(std::uint64_t sent, std::uint64_t total)
    {
        const auto now = std::chrono::steady_clock::now();
        // Draws at most about ten times a second. The first call and the one that reaches the
        // total get through regardless, so a finished transfer shows 100%.
        if (m_shown && sent < total && now - m_last < std::chrono::milliseconds(100))
            return;
        m_last = now;
        m_shown = true;
        constexpr int kWidth = 30;
        // An empty file has a total of 0 and counts as complete, which also avoids dividing by
        // zero.
        const double part = total ? static_cast<double>(sent) / static_cast<double>(total) : 1.0;
        // Rounds down: 45 of 60 bytes fills 22 of the 30 places and shows 75%. Sent must not
        // exceed total, or the count of blanks would go negative.
        const int filled = static_cast<int>(part * kWidth);
        // The three trailing blanks wipe what a longer line left behind, as when "1000.0 KiB"
        // turns into "1.0 MiB".
        m_err << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
              << static_cast<int>(part * 100) << "% " << Size(sent) << " / " << Size(total) << "   " << std::flush;
    }

private:
    std::ostream& m_err;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last;
};

} // namespace

std::string UploadUsageText()
{
    return "使い方: velmora upload [--account NAME] [--retries N] [--] FILE...\n"
           "       velmora upload [--account NAME] [--retries N] --name NAME -\n"
           "\n"
           "ファイルをアップロードし、保存できたファイルごとにアドレスを一行ずつ表示します。\n"
           "保存する名前はアカウントの名前のパターンに従います (なければファイル自身の名前)。\n"
           "  --account NAME  使うアカウント (省略時はドアで最後に選んだサーバー、なければ最初のアカウント)\n"
           "  --retries N     転送中に接続が切れたとき、つなぎ直す回数 (既定 3、0 でつなぎ直しません)\n"
           "  --name NAME     FILE の代わりに - を指定し、標準入力 (パイプ) の中身を NAME という名前の\n"
           "                  ファイルとしてアップロードします。--name は - と一緒にだけ使えます\n"
           "  -h, --help      この説明を表示します\n"
           "端末では標準エラー出力に進み具合を表示します。VELMORA_FTP_TRACE=1 でサーバーとのやり取りも\n"
           "表示します (パスワードは伏せます)。-- の後はすべてファイル名として扱います。- という名前の\n"
           "ファイルは ./- と指定します。\n";
}

int RunUploadCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progressBar)
{
    // Has to happen before the first read from std::cin, which the overload called below performs.
    UseBinaryStdin(); // a piped picture arrives byte for byte
    return RunUploadCommand(args, out, err, progressBar, std::cin, StdinIsTerminal());
}

// Does the work on whatever input stream it is given. Returns 2 for a usage error, 1 when an
// argument was skipped or anything failed to upload, and 0 otherwise.
int RunUploadCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progressBar,
                     std::istream& in, bool inIsTerminal)
{
    UploadArgs parsed;
    try {
        const ParsedOptions options =
            ParseOptions(args, {{"account", true}, {"retries", true}, {"name", true}, {"help", false, 'h'}});
        // Comes before ParseArgs, which would refuse "upload --help" for naming no files.
        if (options.Has("help")) {
            out << UploadUsageText();
            return 0;
        }
        parsed = ParseArgs(options);
    } catch (const UsageError& e) {
        err << kMessagePrefix << e.what() << "\n" << UploadUsageText();
        return 2;
    }
    AccountInEffect state;
    // The account is settled before standard input is read, so a wrong name fails at once without
    // waiting for the pipe.
    try {
        const std::string name = ChooseAccount(parsed);
        if (!ActivateAccount(state, name))
            throw Error("アカウント「" + name + "」はありません");
    } catch (const Error& e) {
        err << kMessagePrefix << e.what() << "\n";
        return 1;
    }
    state.setCopyOption(true); // the addresses are this command's output

    bool allFiles = true;
    std::optional<StandardInputFile> input; // gone, with its private folder, whatever happens
    std::vector<std::string> files;
    if (parsed.inputName) {
        try {
            // Reads the whole input before connecting. The optional lives until the function
            // returns, so the temporary file is still there while the job runs and retries.
            input.emplace(in, inIsTerminal, *parsed.inputName);
        } catch (const Error& e) {
            err << kMessagePrefix << e.what() << "\n";
            return 1;
        }
        files = {input->path()};
    } else {
        files = FilesToUpload(parsed.files, err, allFiles);
    }
    if (files.empty())
        return 1; // each argument was named above; there is nothing to connect for

    Transports clients;
    // The conversation with the server, for finding out why an upload fails (password masked).
    if (const char* trace = std::getenv("VELMORA_FTP_TRACE"); trace && *trace && std::string(trace) != "0")
        clients.ftp().SetTrace([&err](const std::string& line) { err << line << "\n"; });
    UploadResult result;
    {
        // The enclosing block ends the bar, and with it the open line, before the results are
        // printed. The bar is declared ahead of the callback and the job, so the reference they
        // use stays valid.
        ProgressBar bar(err);
        UploadJob::Progress progress;
        // Without a progress bar the callback stays empty and nothing is drawn.
        if (progressBar)
            progress = [&bar](std::uint64_t sent, std::uint64_t total) { bar.Update(sent, total); };
        UploadJob job(clients, state);
        UploadJob::Retry retry;
        retry.tries = parsed.retries;
        job.SetRetry(retry);
        job.SetHistory(HistoryPath());
        // Starts with a line break because the bar may have left the cursor in the middle of its
        // line.
        job.SetStatus([&err](const std::string& text) {
            if (!text.empty())
                err << "\n" << text << "\n" << std::flush;
        });
        result = job.Run(files, progress);
    }
    if (!result.notice.empty() && result.ok)
        err << result.notice << "\n";
    // A history failure is reported but leaves the exit status alone, since the uploads themselves
    // are done.
    if (!result.historyError.empty())
        err << kMessagePrefix << result.historyError << "\n";
    // One address per stored file, also when a later file failed.
    std::string text = result.addressText;
    // Each address is expected to end in CRLF and is printed with a plain line feed: "a\r\nb\r\n"
    // gives the lines a and b. Text after the last CRLF is not printed.
    for (std::size_t pos; (pos = text.find("\r\n")) != std::string::npos;) {
        out << text.substr(0, pos) << "\n";
        text.erase(0, pos + 2);
    }
    // Flushed before the failure message, so the addresses of stored files appear ahead of it on a
    // shared terminal.
    out << std::flush;
    if (!result.ok) {
        err << kMessagePrefix << result.message << "\n";
        // Shows the command that would accept the refused certificate, using the name of the
        // account in effect, which may not have been given on the command line.
        if (result.certificate)
            err << CertificateAdvice(state.name(), *result.certificate);
        if (result.hostKey)
            err << HostKeyHint(*result.hostKey);
        return 1;
    }
    // Even when all uploads succeed, an argument skipped by FilesToUpload makes the status 1, so a
    // script notices it.
    return allFiles ? 0 : 1;
}

} // namespace velmora
