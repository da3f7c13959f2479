#include "support/TestCa.h"

#include "support/Process.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace velmora::test {

namespace {
const std::string kOpenssl = "/usr/bin/openssl";

void MustRun(const std::vector<std::string>& argv, const std::string& log)
{
    if (RunProgram(argv, log) != 0)
        throw std::runtime_error("openssl failed, see " + log + ": " + ReadFile(log));
}
} // namespace

TestCa::TestCa()
{
    const std::string log = m_dir / "openssl.log";
    MustRun({kOpenssl,
             "req",
             "-x509",
             "-newkey",
             "ec",
             "-pkeyopt",
             "ec_paramgen_curve:P-256",
             "-nodes",
             "-keyout",
             m_dir / "ca.key",
             "-out",
             m_dir / "ca.pem",
             "-days",
             "2",
             "-subj",
             "/CN=Velmora Test CA",
             "-addext",
             "basicConstraints=critical,CA:TRUE",
             "-addext",
             "keyUsage=critical,keyCertSign,cRLSign"},
            log);
    Issue("server", "DNS:localhost,IP:127.0.0.1,IP:::1");
    Issue("wrong", "DNS:wrong.example");
    IssueExpired("expired", "DNS:localhost,IP:127.0.0.1,IP:::1");
    MustRun({kOpenssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
             m_dir / "untrusted.key", "-out", m_dir / "untrusted.pem", "-days", "2", "-subj", "/CN=localhost",
             "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1"},
            log);
}

void TestCa::Issue(const std::string& name, const std::string& san)
{
    const std::string log = m_dir / "openssl.log";
    const std::string ext = m_dir / (name + ".ext");
    WriteFile(ext, "subjectAltName=" + san + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    MustRun({kOpenssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
             m_dir / (name + ".key"), "-out", m_dir / (name + ".csr"), "-subj", "/CN=" + name},
            log);
    MustRun({kOpenssl, "x509", "-req", "-in", m_dir / (name + ".csr"), "-CA", m_dir / "ca.pem", "-CAkey",
             m_dir / "ca.key", "-CAcreateserial", "-out", m_dir / (name + ".pem"), "-days", "2", "-extfile", ext},
            log);
}

// "openssl x509" cannot date a certificate back; "openssl ca" can, with a database of its own.
void TestCa::IssueExpired(const std::string& name, const std::string& san)
{
    const std::string log = m_dir / "openssl.log";
    const std::string db = m_dir / "ca-db";
    std::filesystem::create_directories(db);
    WriteFile(db + "/index.txt", "");
    WriteFile(db + "/serial", "1000\n");
    const std::string conf = m_dir / "ca.cnf";
    WriteFile(conf, "[ca]\ndefault_ca = test\n[test]\ndatabase = " + db + "/index.txt\nnew_certs_dir = " + db +
                        "\nserial = " + db +
                        "/serial\npolicy = any\ndefault_md = sha256\n"
                        "x509_extensions = server\n[any]\ncommonName = supplied\n"
                        "[server]\nsubjectAltName = " +
                        san +
                        "\nbasicConstraints = CA:FALSE\n"
                        "extendedKeyUsage = serverAuth\n");
    MustRun({kOpenssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
             m_dir / (name + ".key"), "-out", m_dir / (name + ".csr"), "-subj", "/CN=" + name},
            log);
    MustRun({kOpenssl, "ca", "-batch", "-config", conf, "-cert", m_dir / "ca.pem", "-keyfile", m_dir / "ca.key", "-in",
             m_dir / (name + ".csr"), "-out", m_dir / (name + ".pem"), "-startdate", "20200101000000Z", "-enddate",
             "20200201000000Z", "-notext"},
            log);
}

std::string TestCa::Fingerprint(const std::string& certFile) const
{
    const std::string out = m_dir / "fingerprint.txt";
    MustRun({kOpenssl, "x509", "-noout", "-fingerprint", "-sha256", "-in", certFile}, out);
    std::string text = ReadFile(out);
    text.erase(0, text.find('=') + 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

void TestCa::TrustInThisProcess() const
{
    ::setenv("SSL_CERT_FILE", CaFile().c_str(), 1);
    ::setenv("SSL_CERT_DIR", (m_dir / "no-such-dir").c_str(), 1);
}

} // namespace velmora::test
