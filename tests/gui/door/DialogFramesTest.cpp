// The frames of the program's dialogs: the fixed-size ones offer no minimise or maximise button
// (the window manager must not be left to decide), the resizable account list keeps its own; the
// certificate and host-key questions look like one family.
#include "app/trust/HostKeyDecision.h"
#include "gui/accounts/FirstAccountFlow.h"
#include "gui/accounts/TfrmAccountEdit.h"
#include "gui/accounts/TfrmAccountList.h"
#include "gui/accounts/TfrmAdvanced.h"
#include "gui/door/AppSetup.h"
#include "gui/door/TfrmAbout.h"
#include "gui/door/TfrmCertificate.h"
#include "gui/door/TfrmHostKey.h"
#include "gui/support/ModalScript.h"
#include "gui/support/TestHome.h"
#include "gui/widgets/ConfirmBox.h"
#include "gui/widgets/ErrorBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

struct Frame {
    Qt::WindowFlags flags;
    QSize minimum;
    QSize maximum;
};

Frame FrameOf(const QWidget* w) { return {w->windowFlags(), w->minimumSize(), w->maximumSize()}; }

// Opens a message box the way the program does and reads its frame while it is shown.
Frame MessageBoxFrame(const QString& objectName, const std::function<void()>& open, bool thenEditDialog)
{
    Frame frame;
    ModalScript script;
    script.then(HasObjectName(objectName), [&](QWidget* box) {
        frame = FrameOf(box);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    if (thenEditDialog)
        script.then(Is<TfrmAccountEdit>(), [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    open();
    if (!script.finished())
        qWarning("%s", qPrintable(script.failure()));
    return frame;
}

// A refused certificate as the door's question receives it.
CertificateError Refusal(CertificateProblem problem)
{
    CertificateFacts facts;
    facts.subject = "CN=nas.example.jp, O=Example Storage Systems, L=Minato-ku, ST=Tokyo, C=JP";
    facts.names = {"nas.example.jp", "www.nas.example.jp", "192.0.2.10"};
    facts.issuer = "CN=Example Storage Systems Device CA, O=Example Storage Systems, C=JP";
    facts.notBefore = "2026-01-01 00:00:00 UTC";
    facts.notAfter = "2027-01-01 00:00:00 UTC";
    facts.sha256 = "9F:86:D0:81:88:4C:7D:65:9A:2F:EA:A0:C5:5A:D0:15:A3:BF:4F:1B:2B:0B:82:2C:D1:5D:6C:15:B0:F0:0A:08";
    const std::string pinned =
        problem == CertificateProblem::PinChanged
            ? "60:30:3A:E2:2B:99:88:61:BC:E3:B2:8F:33:EE:C1:BE:75:8A:21:3C:86:C9:3C:07:6D:BE:9F:55:8C:11:C7:52"
            : "";
    return CertificateError("refused", problem, facts, "nas.example.jp", pinned);
}

std::unique_ptr<QDialog> TrustQuestion(const QString& which)
{
    if (which.startsWith(QLatin1String("host key"))) {
        const bool changed = which.endsWith(QLatin1String("changed"));
        HostKeyQuestion q;
        q.kind = changed ? HostKeyError::Kind::Changed : HostKeyError::Kind::Unknown;
        q.account = "nas";
        q.host = "nas.example.jp:2222";
        q.presented = {"ssh-ed25519", "SHA256:uNiVztksCsDhcc0u9e8BujQXVUpKZIDTMczCvj3tD2s"};
        q.stored = changed ? "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" : "";
        return std::make_unique<TfrmHostKey>(HostKeyDecision(q));
    }
    const CertificateProblem problem = which == "certificate other name" ? CertificateProblem::OtherName
                                       : which == "certificate expired"  ? CertificateProblem::Expired
                                       : which == "certificate changed"  ? CertificateProblem::PinChanged
                                                                         : CertificateProblem::NotTrusted;
    auto dialog = std::make_unique<TfrmCertificate>();
    dialog->setRefusal("nas", "nas.example.jp:990", Refusal(problem));
    return dialog;
}

// The captions of the facts shown, top to bottom.
QStringList FactCaptions(QDialog& dialog)
{
    QList<QLabel*> captions;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->objectName().endsWith(QLatin1String("Caption")) && label->isVisible())
            captions << label;
    std::sort(captions.begin(), captions.end(),
              [&](QLabel* a, QLabel* b) { return a->mapTo(&dialog, QPoint()).y() < b->mapTo(&dialog, QPoint()).y(); });
    QStringList texts;
    for (QLabel* label : captions)
        texts << label->text();
    return texts;
}

} // namespace

class DialogFramesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetUpApplication(*qApp); }

    void trustQuestionsAreOneFamily_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("fingerprintCaption"); // the last fact
        QTest::addColumn<QString>("trustedCaption");     // the one before it, for a changed print
        QTest::newRow("certificate not trusted") << "certificate not trusted"
                                                 << "SHA-256:"
                                                 << "";
        QTest::newRow("certificate other name") << "certificate other name"
                                                << "SHA-256:"
                                                << "";
        QTest::newRow("certificate expired") << "certificate expired"
                                             << "SHA-256:"
                                             << "";
        QTest::newRow("certificate changed") << "certificate changed"
                                             << "今回の証明書の SHA-256:"
                                             << "信頼した証明書の SHA-256:";
        QTest::newRow("host key unknown") << "host key unknown"
                                          << "指紋:"
                                          << "";
        QTest::newRow("host key changed") << "host key changed"
                                          << "今回の鍵の指紋:"
                                          << "信頼した鍵の指紋:";
    }
    void trustQuestionsAreOneFamily()
    {
        QFETCH(QString, which);
        QFETCH(QString, fingerprintCaption);
        QFETCH(QString, trustedCaption);
        TestHome home;
        const std::unique_ptr<QDialog> dialog = TrustQuestion(which);
        const std::unique_ptr<QDialog> sibling =
            TrustQuestion(which.startsWith(QLatin1String("host key")) ? "certificate not trusted" : "host key unknown");
        dialog->show();
        sibling->show();
        const QString shots = qEnvironmentVariable("VELMORA_SCREENSHOTS");
        if (!shots.isEmpty())
            dialog->grab().save(shots + QLatin1Char('/') + which + QStringLiteral(".png"));
        QCOMPARE(dialog->width(), sibling->width());
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());

        // The same order of facts: whose question, which server, ..., the fingerprints last.
        const QStringList captions = FactCaptions(*dialog);
        QVERIFY2(captions.size() >= 4, qPrintable(captions.join(' ')));
        QCOMPARE(captions[0], QStringLiteral("アカウント:"));
        QCOMPARE(captions[1], QStringLiteral("ホスト:"));
        const qsizetype last = captions.indexOf(fingerprintCaption);
        QVERIFY2(last >= captions.size() - 2, qPrintable(captions.join(' '))); // a name choice may follow
        if (!trustedCaption.isEmpty())
            QCOMPARE(captions.indexOf(trustedCaption), last - 1);

        const QColor text = dialog->palette().color(QPalette::WindowText);
        const auto heading = dialog->findChild<QLabel*>(QStringLiteral("lblProblem"));
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            const QString name = label->objectName();
            // No colour of its own (the heading in bold says what is wrong), and said once.
            QVERIFY2(!label->styleSheet().contains(QLatin1String("color")), qPrintable(name));
            QCOMPARE(label->palette().color(QPalette::WindowText), text);
            if (label != heading)
                QVERIFY2(!label->text().contains(QStringLiteral("から変わっています")), qPrintable(name));
            // Every Japanese line fits as written: Qt breaks none of them, so none is broken
            // inside a word. (The server's Latin facts may wrap: at their spaces.)
            const QFontMetrics metrics(label->font());
            const int room = name.contains(QLatin1String("Fingerprint"))
                                 ? dialog->width() - label->mapTo(dialog.get(), QPoint()).x() - 8
                                 : label->contentsRect().width();
            for (const QString& line : label->text().split(QLatin1Char('\n')))
                QVERIFY2(std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x80; }) ||
                             metrics.horizontalAdvance(line) <= room,
                         qPrintable(name + ": " + line + " is wider than " + QString::number(room)));
        }
    }

    void fixedDialogsHaveNoMinimiseOrMaximise_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("about box") << "about";
        QTest::newRow("account edit") << "edit";
        QTest::newRow("advanced settings") << "advanced";
        QTest::newRow("first-run notice") << "first run";
        QTest::newRow("confirmation") << "confirm";
        QTest::newRow("error box") << "error";
    }
    void fixedDialogsHaveNoMinimiseOrMaximise()
    {
        QFETCH(QString, dialog);
        TestHome home; // empty: the first run starts with its notice
        Frame frame;
        if (dialog == "about") {
            TfrmAbout about;
            frame = FrameOf(&about);
        } else if (dialog == "edit") {
            TfrmAccountEdit edit;
            frame = FrameOf(&edit);
        } else if (dialog == "advanced") {
            TfrmAdvanced advanced;
            frame = FrameOf(&advanced);
        } else if (dialog == "first run") {
            frame = MessageBoxFrame(
                "velmoraFirstRunBox", [] { RunFirstAccountFlow(); }, true);
        } else if (dialog == "confirm") {
            frame = MessageBoxFrame(
                "velmoraConfirmBox", [] { AskConfirmation(nullptr, "?"); }, false);
        } else {
            frame = MessageBoxFrame(
                "velmoraErrorBox", [] { ShowErrorBox(nullptr, "!"); }, false);
        }
        QVERIFY(frame.flags.testFlag(Qt::CustomizeWindowHint)); // the frame is ours to say
        QVERIFY(!frame.flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!frame.flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(frame.flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(frame.flags.testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(frame.flags & Qt::WindowType_Mask, Qt::Dialog);
        if (dialog == "about" || dialog == "edit" || dialog == "advanced")
            QCOMPARE(frame.minimum, frame.maximum);
    }

    void accountListKeepsAResizableFrame()
    {
        TestHome home;
        TfrmAccountEdit edit;
        TfrmAccountList list(edit);
        const Frame frame = FrameOf(&list);
        QVERIFY(!frame.flags.testFlag(Qt::CustomizeWindowHint));
        QCOMPARE(frame.flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(frame.maximum.width() > frame.minimum.width());
        QVERIFY(frame.maximum.height() > frame.minimum.height());
    }
};

QTEST_MAIN(DialogFramesTest)
#include "DialogFramesTest.moc"
