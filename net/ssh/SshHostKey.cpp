/*
 * Decides whether a server's host key is the one an account trusts, by comparing fingerprint
 * texts. CheckHostKey matches the trimmed expectation against the presented fingerprint, so both
 * must have the form HostKeyFingerprint builds; a refusal carries the facts to the caller in the
 * exception.
 */
#include "net/ssh/SshHostKey.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace velmora {

namespace {

std::string Message(HostKeyError::Kind kind, const std::string& where, const HostKeyFacts& presented,
                    const std::string& stored)
{
    if (kind == HostKeyError::Kind::Unknown)
        return "サーバー " + where + " のホスト鍵はまだ信頼されていません: " + presented.type + " " +
               presented.fingerprint;
    return "サーバー " + where +
           " のホスト鍵が変わっています。誰かが通信の間に入っているおそれがあるため接続しません。"
           "信頼している鍵: " +
           stored + "、提示された鍵: " + presented.type + " " + presented.fingerprint;
}

std::string Trimmed(const std::string& s)
{
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

} // namespace

// The base is built before the members, so Message reads `presented` and `stored` before they are
// moved from.
HostKeyError::HostKeyError(Kind kind, const std::string& where, HostKeyFacts presented, std::string stored)
    : Error(Message(kind, where, presented, stored)), m_kind(kind), m_presented(std::move(presented)),
      m_stored(std::move(stored))
{
}

std::string HostKeyFingerprint(const std::string& blob)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(blob.data()), blob.size(), digest);
    // 32 digest bytes make 11 groups of 4 characters, 44, plus the terminating zero
    // EVP_EncodeBlock writes: 45.
    unsigned char text[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    const int n = EVP_EncodeBlock(text, digest, SHA256_DIGEST_LENGTH);
    std::string b64(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n));
    // 32 bytes encode with one '=' at the end, so 43 characters remain.
    while (!b64.empty() && b64.back() == '=')
        b64.pop_back();
    return "SHA256:" + b64;
}

void CheckHostKey(const HostKeyFacts& presented, const std::string& expected, const std::string& where)
{
    const std::string stored = Trimmed(expected);
    // Blank text counts as no key yet, not as a changed one.
    if (stored.empty())
        throw HostKeyError(HostKeyError::Kind::Unknown, where, presented, {});
    if (stored != presented.fingerprint)
        throw HostKeyError(HostKeyError::Kind::Changed, where, presented, stored);
}

} // namespace velmora
