// Files handed to the running door: the message, the socket, the peer check, the runtime folder.
#include "app/handoff/DoorHandOff.h"
#include "platform/Error.h"
#include "platform/LocalSocket.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::TempDir;
using namespace std::string_literals;

namespace {

// Builds the bytes by hand: header line, count line, each path closed by a zero byte, then the end
// mark. count and end are free text, so that a test can make them disagree with the entries.
// Message("1", {"/a"}) gives velmora-open 1\n1\n/a\0end\n.
std::string Message(const std::string& count, const std::vector<std::string>& entries, const std::string& end = "end\n")
{
    std::string m = "velmora-open 1\n" + count + "\n";
    // The zero is added as a char. As the string literal "\0" it would count as empty text and add
    // nothing.
    for (const std::string& e : entries)
        m += e + '\0';
    return m + end;
}

// What a server handed on and logged, waited for across its thread.
struct Received {
    // Guards opened and log, which the server's thread fills while the test reads them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<std::string>> opened;
    std::vector<std::string> log;

    // The returned function keeps a pointer to this object, so a Received has to outlive its
    // server. The tests declare it first for that reason.
    DoorHandOffServer::Opened OpenedFn()
    {
        return [this](std::vector<std::string> paths) {
            std::lock_guard lock(mutex);
            opened.push_back(std::move(paths));
            changed.notify_all();
        };
    }
    DoorHandOffServer::Log LogFn()
    {
        return [this](const std::string& line) {
            std::lock_guard lock(mutex);
            log.push_back(line);
            changed.notify_all();
        };
    }
    // lines is the total since the start and not the number of new ones, so a second wait asks for
    // 3 after a first for 2. Returns false when 10 seconds pass without reaching it.
    bool WaitForLog(std::size_t lines)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return log.size() >= lines; });
    }
};

// Writes bytes on a fresh connection, closes its sending side and returns the answer.
std::string RawExchange(const std::string& socketPath, const std::string& bytes)
{
    // Goes around SendToDoor, so that bytes can be sent which the real sender would refuse to
    // write.
    LocalConnection c = ConnectLocal(socketPath);
    if (c.outcome != ConnectOutcome::Connected)
        return "<not connected>";
    // Closing only the sending side afterwards tells the door that the message is complete, while
    // the answer can still come back on the same connection.
    SendAll(c.fd.Get(), bytes, 2000);
    ::shutdown(c.fd.Get(), SHUT_WR);
    std::string answer;
    ReceiveAll(c.fd.Get(), answer, 64, 10000);
    return answer;
}

} // namespace

TEST(DoorHandOff, OnlyMessagesOfTheAgreedShapeAreAccepted)
{
    // One byte short of the limit because the cases put a slash in front: "/" + longest has
    // exactly kMaxOpenPathBytes and is accepted, and one more letter is refused.
    const std::string longest(kMaxOpenPathBytes - 1, 'a');
    // Literals with a zero byte inside carry the s suffix; without it they would end at that byte.
    // The header line is 15 bytes long, so substr(15) removes it together with its line end, and
    // the message then begins velmora-open 11\n. C0 AF is a slash written in two bytes, ED A0 80
    // is the surrogate U+D800, and E6 97 are the first two bytes of a three-byte character. A line
    // feed inside a path is fine, since only the zero byte ends an entry.
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        std::vector<std::string> paths;
    } cases[] = {
        {"one path", Message("1", {"/home/u/a.txt"}), true, {"/home/u/a.txt"}},
        {"paths in their order, spaces and UTF-8 kept",
         Message("3", {"/b", "/a dir/日本語.txt", "/x\ny"}),
         true,
         {"/b", "/a dir/日本語.txt", "/x\ny"}},
        {"no paths: only asking", Message("0", {}), true, {}},
        {"the longest path", Message("1", {"/" + longest}), true, {"/" + longest}},
        {"empty", "", false, {}},
        {"another header", "velmora-open 2\n1\n/a\0end\n"s, false, {}},
        {"header without its line end", "velmora-open 1" + Message("1", {"/a"}).substr(15), false, {}},
        {"garbage", "GET / HTTP/1.0\r\n\r\n", false, {}},
        {"a relative path", Message("1", {"a.txt"}), false, {}},
        {"an empty entry", Message("2", {"/a", ""}), false, {}},
        {"a path too long", Message("1", {"/" + longest + "b"}), false, {}},
        {"not UTF-8", Message("1", {"/a\xff"}), false, {}},
        {"overlong UTF-8 for /", Message("1", {"/a\xc0\xaf"}), false, {}},
        {"a surrogate", Message("1", {"/a\xed\xa0\x80"}), false, {}},
        {"UTF-8 cut short", Message("1", {"/a\xe6\x97"}), false, {}},
        {"fewer paths than counted", Message("2", {"/a"}), false, {}},
        {"more paths than counted", Message("1", {"/a", "/b"}), false, {}},
        {"no end mark", Message("1", {"/a"}, ""), false, {}},
        {"something after the end mark", Message("1", {"/a"}, "end\nmore"), false, {}},
        {"count with a sign", Message("+1", {"/a"}), false, {}},
        {"count with a leading zero", Message("01", {"/a"}), false, {}},
        {"count not a number", Message("one", {"/a"}), false, {}},
        {"no count", "velmora-open 1\n\n/a\0end\n"s, false, {}},
        {"count too high", Message("4097", {}), false, {}},
        {"count far too high", Message("99999999999999999999", {}), false, {}},
    };
    // A refused message must give a reason and no paths, not even those read before the fault:
    // with a count of 2 and only /a, the result is empty.
    for (const Case& c : cases) {
        const OpenMessage parsed = ParseOpenMessage(c.bytes);
        EXPECT_EQ(parsed.ok, c.ok) << c.what << ": " << parsed.refusal;
        EXPECT_EQ(parsed.paths, c.paths) << c.what;
        EXPECT_EQ(parsed.refusal.empty(), c.ok) << c.what;
    }
}

TEST(DoorHandOff, TheSenderWritesOnlyWhatTheDoorAccepts)
{
    const std::vector<std::string> paths = {"/a b/c.txt", "/日本語", "/-"};
    const OpenMessage back = ParseOpenMessage(EncodeOpenMessage(paths));
    ASSERT_TRUE(back.ok) << back.refusal;
    EXPECT_EQ(back.paths, paths);
    // A zero byte inside a path would end the entry early and leave "b" to be read as another one.
    // The last list has 300 paths of 4,001 bytes, which is 1,200,300 bytes in all.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"relative.txt"},
                                                {""},
                                                {"/a\xff"},
                                                {"/a"s + '\0' + "b"},
                                                std::vector<std::string>(kMaxOpenPaths + 1, "/a"),
                                                std::vector<std::string>(300, "/" + std::string(4000, 'x'))})
        EXPECT_THROW(EncodeOpenMessage(bad), Error) << bad.front().substr(0, 20);
}

TEST(DoorHandOff, EachConfigurationFolderHasItsOwnDoor)
{
    // The runtime folder is the same in both calls, so the configuration folder alone has to make
    // the difference.
    EXPECT_NE(DoorSocketPath("/run/user/1/velmora/", "/home/u/.config/velmora/"),
              DoorSocketPath("/run/user/1/velmora/", "/home/u/portable/"));
    // Sender and door work out the path separately, so equal input has to give the same path each
    // time.
    EXPECT_EQ(DoorSocketPath("/r/", "/h/"), DoorSocketPath("/r/", "/h/"));
    EXPECT_EQ(DoorSocketPath("/r/", "/h/").rfind("/r/door-", 0), 0u);
    EXPECT_NE(DoorSocketPath("/r/", "/h/"), DoorLockPath("/r/", "/h/"));
}

TEST(DoorHandOff, FilesGoToTheListeningDoorAndBadMessagesAreRefusedAndLogged)
{
    TempDir dir;
    const std::string socketPath = dir / "door.sock";
    Received received;
    {
        // The server ends with this block, before the results are read. It is given this process's
        // own user id, so the connections made here pass the peer check.
        DoorHandOffServer server(ListenLocal(socketPath), ::getuid(), received.OpenedFn(), received.LogFn());

        const HandOffResult sent = SendToDoor(socketPath, {"/tmp/a.txt", "/tmp/b c.txt"});
        EXPECT_EQ(sent.outcome, HandOffOutcome::Delivered) << sent.errorText;
        // An empty list only asks whether a door is there; it leaves no entry in the opened lists
        // checked below.
        EXPECT_EQ(SendToDoor(socketPath, {}).outcome, HandOffOutcome::Delivered) << "a door answers when asked";

        EXPECT_EQ(RawExchange(socketPath, "rm -rf /\n"), "refused\n");
        EXPECT_EQ(RawExchange(socketPath, Message("1", {"relative"})), "refused\n");
        // Both refusals have to be logged before the silent client connects, because the checks at
        // the end go by position in the log.
        ASSERT_TRUE(received.WaitForLog(2));
        // A client that never finishes its message is given up, and the door serves the next one.
        LocalConnection silent = ConnectLocal(socketPath);
        ASSERT_EQ(silent.outcome, ConnectOutcome::Connected);
        // The sending side stays open after the header, so the door cannot take the message as
        // finished.
        SendAll(silent.fd.Get(), "velmora-open 1\n", 1000);
        const HandOffResult after = SendToDoor(socketPath, {"/tmp/later"});
        EXPECT_EQ(after.outcome, HandOffOutcome::Delivered) << after.errorText;
        // The third line comes when the door gives up the silent client, so that connection has to
        // stay open until here.
        ASSERT_TRUE(received.WaitForLog(3));
    }
    std::lock_guard lock(received.mutex);
    EXPECT_EQ(received.opened, (std::vector<std::vector<std::string>>{{"/tmp/a.txt", "/tmp/b c.txt"}, {"/tmp/later"}}));
    ASSERT_EQ(received.log.size(), 3u);
    // In order: the bytes that were no message, the relative path, and the client that never
    // finished.
    EXPECT_NE(received.log[0].find("拒否"), std::string::npos) << received.log[0];
    EXPECT_NE(received.log[1].find("絶対パスではありません"), std::string::npos) << received.log[1];
    EXPECT_NE(received.log[2].find("終わりませんでした"), std::string::npos) << received.log[2];
}

TEST(DoorHandOff, ASilentClientDoesNotDelayAnother)
{
    TempDir dir;
    const std::string socketPath = dir / "door.sock";
    Received received;
    DoorHandOffServer server(ListenLocal(socketPath), ::getuid(), received.OpenedFn(), received.LogFn());
    LocalConnection silent = ConnectLocal(socketPath);
    ASSERT_EQ(silent.outcome, ConnectOutcome::Connected);
    // Sent before the second client connects, so the door already has an unfinished message when
    // the real one comes.
    ASSERT_TRUE(SendAll(silent.fd.Get(), "velmora-open 1\n", 1000));

    const HandOffResult sent = SendToDoor(socketPath, {"/tmp/a.txt"});
    EXPECT_EQ(sent.outcome, HandOffOutcome::Delivered) << sent.errorText;
    // No wait is needed before reading: the test relies on the door handing on the paths before it
    // answers the sender.
    std::lock_guard lock(received.mutex);
    EXPECT_EQ(received.opened, (std::vector<std::vector<std::string>>{{"/tmp/a.txt"}}));
    // Any line here would mean that the silent client had run out of time first. log[0] is read
    // only when the check fails, and then the log is not empty.
    EXPECT_TRUE(received.log.empty()) << "served only after the silent client was given up: " << received.log[0];
}

TEST(DoorHandOff, StoppingDoesNotWaitForASilentClient)
{
    TempDir dir;
    const std::string socketPath = dir / "door.sock";
    Received received;
    // Held by pointer, so that stopping and destroying the server are two separate steps.
    auto server =
        std::make_unique<DoorHandOffServer>(ListenLocal(socketPath), ::getuid(), received.OpenedFn(), received.LogFn());
    LocalConnection silent = ConnectLocal(socketPath);
    ASSERT_EQ(silent.outcome, ConnectOutcome::Connected);
    // The path lacks its closing zero byte and the end mark, so the message stays unfinished,
    // although a path can already be seen in it.
    ASSERT_TRUE(SendAll(silent.fd.Get(), "velmora-open 1\n1\n/tmp/never", 1000));
    // Accepted after the silent one, so the door holds both when it answers this.
    ASSERT_EQ(SendToDoor(socketPath, {}).outcome, HandOffOutcome::Delivered);

    server->Stop();
    {
        // The lock ends with this block, so that it does not hold up a callback while the test
        // waits for the connection to close.
        std::lock_guard lock(received.mutex);
        EXPECT_TRUE(received.log.empty()) << "the stop waited until the client was given up: " << received.log[0];
    }
    std::string rest;
    // True within the 10 seconds means that the end of the stream was reached, although this
    // client never closed its own side.
    EXPECT_TRUE(ReceiveAll(silent.fd.Get(), rest, 64, 10000)) << "the connection is closed by the stop";
    server.reset();
    std::lock_guard lock(received.mutex);
    EXPECT_TRUE(received.opened.empty());
}

TEST(DoorHandOff, AMessageWhoseSenderGaveUpIsNotActedOn)
{
    TempDir dir;
    const std::string socketPath = dir / "door.sock";
    // A door that does not take connections yet (busy, stopped, slow to start): the sender gives up.
    Fd listener = ListenLocal(socketPath);
    // The system puts the connection into the listener's queue although nobody accepts it. The
    // sender can therefore connect but gets no answer, and the outcome is Failed, not NoDoor.
    const HandOffResult sent = SendToDoor(socketPath, {"/tmp/a.txt"});
    ASSERT_EQ(sent.outcome, HandOffOutcome::Failed);
    EXPECT_NE(sent.errorText.find(socketPath), std::string::npos) << sent.errorText;

    // The door comes back to its queue later: the message is still there, its sender is not.
    Received received;
    // The same listening socket moves into the server, and with it the queued connection, which is
    // older than the one made below.
    DoorHandOffServer server(std::move(listener), ::getuid(), received.OpenedFn(), received.LogFn());
    ASSERT_TRUE(received.WaitForLog(1)) << "the message was acted on and nothing logged";
    // Sent after the old message has been dealt with, to show that the door still works.
    EXPECT_EQ(SendToDoor(socketPath, {"/tmp/b.txt"}).outcome, HandOffOutcome::Delivered);
    std::lock_guard lock(received.mutex);
    EXPECT_EQ(received.opened, (std::vector<std::vector<std::string>>{{"/tmp/b.txt"}}));
    EXPECT_NE(received.log[0].find("待つのをやめ"), std::string::npos) << received.log[0];
}

TEST(DoorHandOff, AnotherUsersProcessIsRefusedUnread)
{
    TempDir dir;
    // Reachable by everyone here on purpose: the peer check must hold even where the folder's
    // rights would let another user in.
    ::chmod(dir.path().c_str(), 0755);
    const std::string socketPath = dir / "door.sock";

    // The child becomes nobody before the server's thread exists, then waits for the word to go.
    constexpr uid_t kNobody = 65534;
    // Holds the child back until the socket exists and its permissions are open. Without it the
    // child could connect too early and find no door.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on every path, so that it does not run the parent's cleanup,
    // such as removing the temporary folder.
    if (child == 0) {
        ::close(go[1]);
        // The group goes first: once the user id is given up, the process may no longer change its
        // group. Exit code 10 tells the parent that the switch was not possible.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(10);
        char word;
        // Gives 0 when the parent ends without writing, because the child has closed its own copy
        // of the writing end.
        if (::read(go[0], &word, 1) != 1)
            ::_exit(11);
        const HandOffResult result = SendToDoor(socketPath, {"/etc/shadow"});
        ::_exit(result.outcome == HandOffOutcome::Delivered ? 0 : result.outcome == HandOffOutcome::Failed ? 1 : 2);
    }
    ::close(go[0]);
    Received received;
    DoorHandOffServer server(ListenLocal(socketPath), ::getuid(), received.OpenedFn(), received.LogFn());
    ::chmod(socketPath.c_str(), 0666);
    // Sent only after the chmod above. The socket file is made with mode 0600, so the system
    // itself would otherwise turn the child away before the peer check could.
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 10)
        GTEST_SKIP() << "cannot become another user here (not root)";
    // 1 stands for Failed: the child reached the door and was refused. 0 would mean that the
    // message was taken, and 2 that no door was found.
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the other user's message must not be taken";
    ASSERT_TRUE(received.WaitForLog(1));
    std::lock_guard lock(received.mutex);
    EXPECT_TRUE(received.opened.empty());
    EXPECT_NE(received.log[0].find("uid 65534"), std::string::npos) << received.log[0];
}

TEST(DoorHandOff, ThePeerCheckComparesUserIds)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    Fd a(pair[0]), b(pair[1]);
    // Both ends of the pair were made by this process, so the peer of either one is its own user.
    EXPECT_EQ(PeerUid(a.Get()), ::getuid());
    const std::string message = EncodeOpenMessage({"/x"});
    // The message is valid and complete, which leaves the user id as the only reason to refuse it.
    ASSERT_TRUE(SendAll(b.Get(), message, 1000));
    ::shutdown(b.Get(), SHUT_WR);
    std::vector<std::string> log;
    bool opened = false;
    // Called directly, without a listening socket. The two ids differ by one, so the refusal can
    // be tested without root and without a second user.
    DoorHandOffServer::Serve(
        a.Get(), ::getuid() + 1, ::getuid(), [&](auto) { opened = true; },
        [&](const std::string& line) { log.push_back(line); }, 1000);
    EXPECT_FALSE(opened);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("別のユーザー"), std::string::npos) << log[0];
}

TEST(DoorHandOff, StaleSocketIsReplacedAndALiveOneKept)
{
    TempDir dir;
    const std::string socketPath = dir / "door.sock";
    EXPECT_EQ(SendToDoor(socketPath, {"/a"}).outcome, HandOffOutcome::NoDoor) << "no socket file";
    {
        Fd crashed = ListenLocal(socketPath); // the file stays when its process ends
    }
    ASSERT_TRUE(std::filesystem::exists(socketPath));
    // A socket file with no listener behind it counts the same as no file at all.
    EXPECT_EQ(SendToDoor(socketPath, {"/a"}).outcome, HandOffOutcome::NoDoor) << "nobody listens";
    // Succeeds although the old file is still in the way, so the dead socket has been replaced.
    Fd live = ListenLocal(socketPath);
    EXPECT_THROW(ListenLocal(socketPath), Error) << "a socket someone listens on is not taken over";
    struct stat info {};
    ASSERT_EQ(::stat(socketPath.c_str(), &info), 0);
    // The mask drops the file type bits and leaves only the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(DoorHandOff, TheRuntimeFolderIsOwnerOnly)
{
    TempDir dir;
    const std::string folder = PrivateRuntimeFolder(dir.path());
    // The path comes back with a slash at its end, which DoorSocketPath is given in the tests
    // above as well.
    EXPECT_EQ(folder, dir / "velmora/");
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(PrivateRuntimeFolder(dir.path()), folder) << "found again";

    TempDir open;
    // Made beforehand, with its mode set by chmod so that the umask has no say. A folder that
    // others can enter is refused and not quietly tightened.
    std::filesystem::create_directory(open / "velmora");
    ::chmod((open / "velmora").c_str(), 0755);
    EXPECT_THROW(PrivateRuntimeFolder(open.path()), Error) << "others may enter it";

    TempDir linked;
    // The target is the good folder from above with mode 0700, so the link itself is the only
    // thing left to refuse.
    std::filesystem::create_directory_symlink(folder, linked / "velmora");
    EXPECT_THROW(PrivateRuntimeFolder(linked.path()), Error) << "a link is not the folder";

    // Neither an empty nor a relative path names a fixed place; both would depend on the current
    // folder.
    EXPECT_THROW(PrivateRuntimeFolder(""), Error);
    EXPECT_THROW(PrivateRuntimeFolder("relative/dir"), Error);
}
