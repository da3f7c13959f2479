#include "support/SshServers.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace velmora::test {

namespace {

std::string Tail(const std::string& path)
{
    const std::string text = ReadFile(path);
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

std::string FirstWord(const std::string& text, int index)
{
    std::istringstream in(text);
    std::string word;
    for (int i = 0; i <= index; ++i)
        in >> word;
    return word;
}

// Waits until a server on 127.0.0.1:`port` sends its SSH version line.
bool WaitForSshBanner(int port, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        const std::string probe =
            "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(port) + " && timeout 2 head -c 4 <&3 | grep -q SSH-";
        if (RunProgram({"/bin/bash", "-c", probe}) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string CurrentUser()
{
    const passwd* pw = ::getpwuid(::geteuid());
    if (pw == nullptr)
        throw std::runtime_error("no name for the current user");
    return pw->pw_name;
}

// The first line of `path` once a child has written it.
int ReadPortLine(ChildProcess& process, const std::string& path)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until && process.Running()) {
        const std::string text = ReadFile(path);
        if (text.find('\n') != std::string::npos)
            return std::stoi(text);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

} // namespace

SshKey MakeSshKey(const std::string& path, const std::string& type, const std::string& passphrase)
{
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".pub");
    if (RunProgram({"/usr/bin/ssh-keygen", "-q", "-t", type, "-N", passphrase, "-C", "velmora-test", "-f", path}) != 0)
        throw std::runtime_error("ssh-keygen failed for " + path);
    SshKey key{path, path + ".pub", FirstWord(ReadFile(path + ".pub"), 0), ""};
    const std::string listing = path + ".fingerprint";
    RunProgram({"/usr/bin/ssh-keygen", "-l", "-E", "sha256", "-f", key.publicKey}, listing);
    key.fingerprint = FirstWord(ReadFile(listing), 1);
    if (key.fingerprint.rfind("SHA256:", 0) != 0)
        throw std::runtime_error("ssh-keygen -l gave no fingerprint for " + path);
    return key;
}

OpenSshServer::OpenSshServer(bool denyOpen, const std::string& hostKeyType, const std::string& logLevel)
{
    m_root = m_dir / "root";
    std::filesystem::create_directories(m_root);
    // sshd insists on its privilege separation folder, which the package makes only at boot.
    std::error_code ec; // without it sshd says why it cannot start
    std::filesystem::create_directories("/run/sshd", ec);
    m_user = CurrentUser();
    m_hostKey = MakeSshKey(m_dir / "host_key", hostKeyType);
    m_clientKey = MakeSshKey(m_dir / "client_key");
    m_passphraseKey = MakeSshKey(m_dir / "passphrase_key", "ed25519", Passphrase());
    WriteFile(m_dir / "authorized_keys", ReadFile(m_clientKey.publicKey) + ReadFile(m_passphraseKey.publicKey));

    const std::string sftp = "internal-sftp -d " + m_root + (denyOpen ? " -P open" : "");
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = FreePort();
        const std::string conf = "ListenAddress 127.0.0.1:" + std::to_string(m_port) +
                                 "\n"
                                 "HostKey " +
                                 m_hostKey.privateKey +
                                 "\n"
                                 "PidFile none\nUsePAM no\nStrictModes no\n"
                                 "PermitRootLogin prohibit-password\n"
                                 "PubkeyAuthentication yes\nPasswordAuthentication no\n"
                                 "KbdInteractiveAuthentication no\n"
                                 "AuthorizedKeysFile " +
                                 (m_dir / "authorized_keys") +
                                 "\n"
                                 "AllowUsers " +
                                 m_user +
                                 "\n"
                                 "Subsystem sftp " +
                                 sftp +
                                 "\n"
                                 "ForceCommand " +
                                 sftp +
                                 "\n"
                                 "AllowTcpForwarding no\nX11Forwarding no\n"
                                 "LogLevel " +
                                 logLevel + "\n";
        WriteFile(m_dir / "sshd_config", conf);
        m_process = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/sbin/sshd", "-D", "-e", "-f", m_dir / "sshd_config"}, m_dir / "stdout.log",
            m_dir / "stderr.log");
        if (WaitForSshBanner(m_port, 10)) {
            m_host = "127.0.0.1:" + std::to_string(m_port);
            return;
        }
        m_process.reset();
    }
    throw std::runtime_error("sshd did not start: " + Tail(m_dir / "stderr.log"));
}

std::string OpenSshServer::Log() const { return ReadFile(m_dir / "stderr.log"); }

AsyncSshServer::AsyncSshServer(const std::vector<std::string>& options)
{
    m_root = m_dir / "root";
    std::filesystem::create_directories(m_root);
    m_hostKey = MakeSshKey(m_dir / "host_key");
    const std::string out = m_dir / "stdout.log";
    std::vector<std::string> command{"/usr/bin/python3", VELMORA_SOURCE_DIR "/tests/support/asyncssh_sftp_server.py",
                                     "--root",           m_root,
                                     "--user",           User(),
                                     "--password",       Password(),
                                     "--host-key",       m_hostKey.privateKey,
                                     "--record",         m_dir / "secrets.log"};
    command.insert(command.end(), options.begin(), options.end());
    m_process = std::make_unique<ChildProcess>(command, out, m_dir / "stderr.log");
    const int port = ReadPortLine(*m_process, out);
    if (port == 0 || !WaitForSshBanner(port, 10))
        throw std::runtime_error("asyncssh did not start: " + Tail(m_dir / "stderr.log"));
    m_host = "127.0.0.1:" + std::to_string(port);
}

std::string AsyncSshServer::SecretsReceived() const
{
    return std::filesystem::exists(m_dir / "secrets.log") ? ReadFile(m_dir / "secrets.log") : std::string();
}

void AsyncSshServer::Kill()
{
    ::kill(m_process->Pid(), SIGKILL);
    while (m_process->Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

SshAgent::SshAgent(const std::string& privateKey)
{
    m_socket = m_dir / "agent.sock";
    m_process = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/ssh-agent", "-D", "-a", m_socket},
                                               m_dir / "stdout.log", m_dir / "stderr.log");
    for (int i = 0; i < 200 && !std::filesystem::exists(m_socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (RunProgram({"/usr/bin/env", "SSH_AUTH_SOCK=" + m_socket, "/usr/bin/ssh-add", "-q", privateKey},
                   m_dir / "ssh-add.log") != 0)
        throw std::runtime_error("ssh-add failed: " + Tail(m_dir / "ssh-add.log"));
}

} // namespace velmora::test
