// The first run: the notice, the dialog of its own, Cancel, OK, and a save that fails.
#include "gui/accounts/FirstAccountFlow.h"
#include "accounts/AccountStore.h"
#include "gui/accounts/TfrmAccountEdit.h"
#include "gui/support/ModalScript.h"
#include "gui/support/TestHome.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

const ModalScript::Match kNotice = HasObjectName(QStringLiteral("velmoraFirstRunBox"));
const ModalScript::Match kErrorBox = HasObjectName(QStringLiteral("velmoraErrorBox"));

void AnswerNotice(ModalScript& script)
{
    script.then(kNotice, [](QWidget* box) {
        QCOMPARE(box->windowTitle(), QStringLiteral("Velmora"));
        QCOMPARE(MessageText(box), QString::fromUtf8("サーバーアカウント情報がないので追加してください。\r\n"
                                                     "（初回起動時は必ずこのメッセージが出ます。"));
        QTest::keyClick(box, Qt::Key_Return);
    });
}

} // namespace

class FirstAccountFlowTest : public QObject {
    Q_OBJECT
private slots:
    void accountPresentSkipsTheFlow()
    {
        TestHome home;
        home.addAccount("a");
        QVERIFY(RunFirstAccountFlow());
    }

    void cancelEndsTheFlow_data()
    {
        QTest::addColumn<QString>("closer");
        QTest::newRow("Cancel button") << "button";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close box") << "box";
    }
    void cancelEndsTheFlow()
    {
        QFETCH(QString, closer);
        TestHome home;
        ModalScript script;
        AnswerNotice(script);
        script.then(Is<TfrmAccountEdit>(), [&](QWidget* e) {
            QCOMPARE(e->windowTitle(), QString::fromUtf8("サーバーアカウントの追加"));
            if (closer == "button")
                QTest::mouseClick(e->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
            else if (closer == "escape")
                QTest::keyClick(e, Qt::Key_Escape);
            else
                e->close();
        });
        QVERIFY(!RunFirstAccountFlow());
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(home.snapshot().isEmpty());
        QVERIFY(!QDir(home.serverDir()).exists());
    }

    // A save that failed and then Cancel: no folder is left behind either.
    void failedSaveThenCancelLeavesNoFolder()
    {
        TestHome home;
        ModalScript script;
        AnswerNotice(script);
        script.then(Is<TfrmAccountEdit>(), [](QWidget* e) {
            e->findChild<QLineEdit*>("edtTitle")->setText("bad/name");
            QTest::mouseClick(e->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        });
        script.then(kErrorBox, [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        script.then(Is<TfrmAccountEdit>(), [](QWidget* e) { QTest::keyClick(e, Qt::Key_Escape); });
        QVERIFY(!RunFirstAccountFlow());
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY(home.snapshot().isEmpty());
        QVERIFY(!QDir(home.serverDir()).exists());
    }

    void okSavesTheDefaults()
    {
        TestHome home;
        ModalScript script;
        AnswerNotice(script);
        script.then(Is<TfrmAccountEdit>(), [](QWidget* e) {
            QCOMPARE(e->findChild<QPushButton*>("btnOK")->text(), QString::fromUtf8("追加(&A)"));
            QVERIFY(e->findChild<QLineEdit*>("edtTitle")->isEnabled());
            QTest::keyClick(e, Qt::Key_A, Qt::AltModifier);
        });
        QVERIFY(RunFirstAccountFlow());
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QCOMPARE(ListAccountNames(), std::vector<std::string>{"ぼくのサーバー"});
        const ServerAccount saved = ReadAccount("ぼくのサーバー");
        QCOMPARE(saved.host, std::string("ftp.example.com"));
        QCOMPARE(saved.user, std::string("boku"));
    }

    // A save that fails is shown, and the dialog comes back with what the user typed.
    void failedSaveShowsTheDialogAgain()
    {
        TestHome home;
        QString error;
        QString hostShownAgain;
        ModalScript script;
        AnswerNotice(script);
        script.then(Is<TfrmAccountEdit>(), [](QWidget* e) {
            e->findChild<QLineEdit*>("edtTitle")->setText("bad/name");
            e->findChild<QLineEdit*>("edtHost")->setText("typed.host");
            QTest::mouseClick(e->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        });
        script.then(kErrorBox, [&](QWidget* box) {
            error = MessageText(box);
            QCOMPARE(box->windowTitle(), QStringLiteral("Velmora"));
            QTest::keyClick(box, Qt::Key_Return);
        });
        script.then(Is<TfrmAccountEdit>(), [&](QWidget* e) {
            hostShownAgain = e->findChild<QLineEdit*>("edtHost")->text();
            QCOMPARE(e->findChild<QLineEdit*>("edtTitle")->text(), QStringLiteral("bad/name"));
            e->findChild<QLineEdit*>("edtTitle")->setText("good");
            QTest::mouseClick(e->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        });
        QVERIFY(RunFirstAccountFlow());
        QVERIFY2(script.finished(), qPrintable(script.failure()));
        QVERIFY2(error.endsWith(QString::fromUtf8(" に書き込めません")), qPrintable(error));
        QCOMPARE(hostShownAgain, QStringLiteral("typed.host"));
        QCOMPARE(ListAccountNames(), std::vector<std::string>{"good"});
        QCOMPARE(ReadAccount("good").host, std::string("typed.host"));
    }
};

QTEST_MAIN(FirstAccountFlowTest)
#include "FirstAccountFlowTest.moc"
