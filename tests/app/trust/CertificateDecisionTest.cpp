// Which decision the door offers for each refused certificate, decided without a window, and
// the decision stored in that account's file alone.
#include "app/trust/CertificateDecision.h"

#include "accounts/AccountStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Builds refused certificates by hand and checks three steps: the question derived from a refusal,
// the answer stored in an account, and whether a later look at that account already settles the
// refusal. The certificate presented has the fingerprint AA:BB in every test, and CC:DD stands for
// a different one. The storing tests write real account files under a temporary home, so each
// starts with no accounts of its own.
CertificateError Refusal(CertificateProblem problem, std::vector<std::string> names)
{
    CertificateFacts facts;
    facts.names = std::move(names);
    facts.sha256 = "AA:BB";
    return CertificateError("refused", problem, facts, "ftp.my-shop.example",
                            problem == CertificateProblem::PinChanged ? "CC:DD" : "");
}

TEST(CertificateDecision, EachCaseOffersItsOneAnswer)
{
    struct Case {
        CertificateProblem problem;
        std::vector<std::string> names;
        CertificateAnswer answer;
        const char* caption;
        // A zero-based index into names: two addresses followed by a DNS name give 2.
        int preselected;
        bool changed;
    };
    const Case cases[] = {
        {CertificateProblem::OtherName,
         {"sv1234.hosting.example", "www.hosting.example"},
         CertificateAnswer::TrustName,
         "証明書の名前で接続する(&N)",
         0,
         false},
        // The first DNS name is preselected, also after addresses.
        {CertificateProblem::OtherName,
         {"192.0.2.1", "2001:db8::1", "sv1.example"},
         CertificateAnswer::TrustName,
         "証明書の名前で接続する(&N)",
         2,
         false},
        // A certificate naming nothing can only be pinned.
        {CertificateProblem::OtherName, {}, CertificateAnswer::TrustCertificate, "この証明書を信頼する(&T)", 0, false},
        {CertificateProblem::NotTrusted,
         {"nas.local"},
         CertificateAnswer::TrustCertificate,
         "この証明書を信頼する(&T)",
         0,
         false},
        {CertificateProblem::Expired,
         {"nas.local"},
         CertificateAnswer::TrustCertificate,
         "この証明書を信頼する(&T)",
         0,
         false},
        {CertificateProblem::PinChanged,
         {"nas.local"},
         CertificateAnswer::TrustNewCertificate,
         "新しい証明書を信頼する(&T)",
         0,
         true},
    };
    for (const Case& c : cases) {
        const CertificateQuestion q = QuestionFor(Refusal(c.problem, c.names));
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(q.answer, c.answer);
        EXPECT_EQ(q.acceptCaption, c.caption);
        EXPECT_EQ(q.changed, c.changed);
        // The text is compared with ProblemText itself, so rewording a problem does not break this
        // test.
        EXPECT_EQ(q.problem, ProblemText(c.problem));
        // Names and preselection are checked only where a name is to be chosen; the 0 in the other
        // rows is not compared.
        if (c.answer == CertificateAnswer::TrustName) {
            EXPECT_EQ(q.names, c.names);
            EXPECT_EQ(q.preselected, c.preselected);
        }
    }
}

TEST(CertificateDecision, StoringChangesOneKeyOfOneAccount)
{
    test::TempDir home;
    // Declared after home, so it is destroyed before the temporary folder.
    test::ScopedEnv env("VELMORA_HOME", home.path());
    ListAccountNames();
    // Both accounts have the same host and user, so a decision stored by host instead of by
    // account name would show up in the other one.
    for (const char* name : {"shop", "other"}) {
        ServerAccount a;
        a.name = name;
        a.host = "ftp.my-shop.example";
        a.user = "me";
        a.password = "pw";
        a.secure = true;
        a.dir = "/www";
        WriteAccount(a);
    }
    StoreCertificateDecision("shop", CertificateAnswer::TrustName, "sv1234.hosting.example");
    // The second decision goes to the same account as the first, and the checks below need both:
    // storing a pin must leave the stored name alone.
    StoreCertificateDecision("shop", CertificateAnswer::TrustNewCertificate, "AA:BB");
    const ServerAccount shop = ReadAccount("shop");
    EXPECT_EQ(shop.tlsName, "sv1234.hosting.example");
    EXPECT_EQ(shop.tlsPin, "AA:BB");
    EXPECT_EQ(shop.host, "ftp.my-shop.example");
    EXPECT_EQ(shop.password, "pw");
    EXPECT_TRUE(shop.secure);
    const ServerAccount other = ReadAccount("other");
    EXPECT_EQ(other.tlsName, "");
    EXPECT_EQ(other.tlsPin, "");
    // An unknown account is an error, and the list checked next shows that no account was created
    // for it. That list is in name order, although shop was written first.
    EXPECT_THROW(StoreCertificateDecision("gone", CertificateAnswer::TrustCertificate, "AA:BB"), Error);
    EXPECT_EQ(ListAccountNames(), (std::vector<std::string>{"other", "shop"}));
}

TEST(CertificateDecision, AlreadyTrustedOnlyWhatTheFileAcceptsNow)
{
    test::TempDir home;
    test::ScopedEnv env("VELMORA_HOME", home.path());
    ListAccountNames();
    struct Case {
        const char* what;
        CertificateProblem problem;
        const char* checkedFor; // the name the refused connection checked
        const char* pinnedThen; // the pin the refused connection had
        const char* tlsName;    // the account's file now
        const char* tlsPin;
        bool expected;
    };
    // What counts is whether the file now holds an answer the refused connection did not have. A
    // stored pin must equal the presented AA:BB and differ from the pin used then, so CC:DD then
    // and AA:BB now is true, while AA:BB both times is false. A stored name must be one the
    // certificate carries and not the name already checked.
    const Case cases[] = {
        {"nothing stored", CertificateProblem::NotTrusted, "ftp.my-shop.example", "", "", "", false},
        {"pinned meanwhile", CertificateProblem::NotTrusted, "ftp.my-shop.example", "", "", "AA:BB", true},
        {"another pin", CertificateProblem::NotTrusted, "ftp.my-shop.example", "", "", "CC:DD", false},
        {"expired, pinned meanwhile", CertificateProblem::Expired, "ftp.my-shop.example", "", "", "AA:BB", true},
        {"new pin stored meanwhile", CertificateProblem::PinChanged, "ftp.my-shop.example", "CC:DD", "", "AA:BB", true},
        {"the pin it was refused with", CertificateProblem::PinChanged, "ftp.my-shop.example", "AA:BB", "", "AA:BB",
         false},
        {"name stored meanwhile", CertificateProblem::OtherName, "ftp.my-shop.example", "", "sv1.hosting.example", "",
         true},
        {"a name it does not carry", CertificateProblem::OtherName, "ftp.my-shop.example", "", "other.example", "",
         false},
        {"the name it was checked for", CertificateProblem::OtherName, "sv1.hosting.example", "", "sv1.hosting.example",
         "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same account is written again for each row with both fields set, empty ones
        // included, so that a row does not depend on the one before it.
        ServerAccount a;
        a.name = "shop";
        a.host = "ftp.my-shop.example";
        a.secure = true;
        a.tlsName = c.tlsName;
        a.tlsPin = c.tlsPin;
        WriteAccount(a);
        CertificateFacts facts;
        // The same two names serve all rows; other.example is absent from them, which makes that
        // row false.
        facts.names = {"sv1.hosting.example", "www.sv1.hosting.example"};
        facts.sha256 = "AA:BB";
        const CertificateError refusal("refused", c.problem, facts, c.checkedFor, c.pinnedThen);
        EXPECT_EQ(CertificateAlreadyTrusted("shop", refusal), c.expected);
        // A missing account gives false rather than an error, even in rows where shop gives true.
        EXPECT_FALSE(CertificateAlreadyTrusted("gone", refusal));
    }
}

} // namespace
} // namespace velmora
