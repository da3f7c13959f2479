#include "support/TestCa.h"

#include "support/Process.h"

#include <cstdlib>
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
    MustRun({kOpenssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
             "-keyout", m_dir / "ca.key", "-out", m_dir / "ca.pem", "-days", "2", "-subj", "/CN=Velmora Test CA",
             "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
            log);
    Issue("server", "DNS:localhost,IP:127.0.0.1,IP:::1");
    Issue("wrong", "DNS:wrong.example");
    MustRun({kOpenssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
             "-keyout", m_dir / "untrusted.key", "-out", m_dir / "untrusted.pem", "-days", "2", "-subj",
             "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1"},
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

void TestCa::TrustInThisProcess() const
{
    ::setenv("SSL_CERT_FILE", CaFile().c_str(), 1);
    ::setenv("SSL_CERT_DIR", (m_dir / "no-such-dir").c_str(), 1);
}

} // namespace velmora::test
