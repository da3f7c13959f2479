#include "support/RealServers.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace velmora::test {

namespace {

std::string Tail(const std::string& path)
{
    try {
        const std::string text = ReadFile(path);
        return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
    } catch (...) {
        return "";
    }
}

} // namespace

VsftpdServer::VsftpdServer(std::optional<ServerTls> tls, bool utf8Names)
{
    m_root = m_dir / "root";
    std::filesystem::create_directories(m_root);
    std::filesystem::create_directories(m_dir / "empty");
    ::chmod((m_dir / "empty").c_str(), 0555);
    m_user = "anonymous";
    m_password = "velmora@example.com";
    // The port is chosen by probing, so a rare collision with another test is retried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = FreePort();
        std::string conf = "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
                           "listen_port=" +
                           std::to_string(port) +
                           "\n"
                           "background=NO\nrun_as_launching_user=YES\nseccomp_sandbox=NO\n"
                           "anonymous_enable=YES\nlocal_enable=NO\nwrite_enable=YES\n"
                           "anon_upload_enable=YES\nanon_mkdir_write_enable=YES\nanon_other_write_enable=YES\n"
                           "anon_umask=022\nanon_root=" +
                           m_root +
                           "\n"
                           "secure_chroot_dir=" +
                           (m_dir / "empty") +
                           "\n"
                           "connect_from_port_20=NO\nxferlog_enable=NO\nutf8_filesystem=" +
                           (utf8Names ? "YES" : "NO") +
                           "\n"
                           "max_clients=0\nmax_per_ip=0\n"
                           "vsftpd_log_file=" +
                           (m_dir / "vsftpd.log") + "\n";
        if (tls)
            conf += "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
                    "require_ssl_reuse=YES\nssl_ciphers=HIGH\n"
                    "rsa_cert_file=" +
                    tls->cert + "\nrsa_private_key_file=" + tls->key + "\n";
        const std::string confPath = m_dir / "vsftpd.conf";
        WriteFile(confPath, conf);
        m_process = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/sbin/vsftpd", confPath},
                                                   m_dir / "stdout.log", m_dir / "stderr.log");
        if (WaitForGreeting("127.0.0.1", port, 10)) {
            m_host = "127.0.0.1:" + std::to_string(port);
            return;
        }
        m_process.reset();
    }
    throw std::runtime_error("vsftpd did not start: " + Tail(m_dir / "stderr.log") + Tail(m_dir / "stdout.log"));
}

PyftpdServer::PyftpdServer(std::optional<ServerTls> tls, bool ipv6, std::optional<ByteLogin> login)
{
    m_root = m_dir / "root";
    std::filesystem::create_directories(m_root);
    m_user = login ? login->user : "uploader";
    m_password = login ? login->password : "p@ss word";
    const std::string address = ipv6 ? "::1" : "127.0.0.1";
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     VELMORA_SOURCE_DIR "/tests/support/pyftpd_server.py",
                                     "--root",
                                     m_root,
                                     "--user",
                                     m_user,
                                     "--password",
                                     m_password,
                                     "--address",
                                     address,
                                     "--log",
                                     m_dir / "pyftpd.log"};
    if (tls) {
        argv.insert(argv.end(), {"--cert", tls->cert, "--key", tls->key});
        if (!tls->dataCert.empty())
            argv.insert(argv.end(), {"--data-cert", tls->dataCert, "--data-key", tls->dataKey});
    }
    if (login)
        argv.push_back("--byte-login");
    const std::string out = m_dir / "stdout.log";
    m_process = std::make_unique<ChildProcess>(argv, out, m_dir / "stderr.log");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int port = 0;
    while (std::chrono::steady_clock::now() < until && m_process->Running()) {
        const std::string text = Tail(out); // empty until the child has made the file
        if (text.find('\n') != std::string::npos) {
            port = std::stoi(text);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (port == 0 || !WaitForGreeting(address, port, 10))
        throw std::runtime_error("pyftpdlib did not start: " + Tail(m_dir / "stderr.log"));
    m_host = ipv6 ? "[::1]:" + std::to_string(port) : "127.0.0.1:" + std::to_string(port);
}

} // namespace velmora::test
