// Which Qt platform the door asks for before the application exists, and what it says where it
// cannot stay on top.
#include "gui/door/PlatformChoice.h"
#include "gui/door/OnTopNote.h"

#include <QTest>

using namespace velmora;

// Checks two functions that map plain values to text, so no window or display server is involved.
// choice() copies each row into a PlatformSetting and compares what DoorPlatform() returns, where
// an empty string leaves the choice to Qt. note() passes a platform name to OnTopNote() and
// expects text only for the Wayland names, an empty string for the others.
class PlatformChoiceTest : public QObject {
    Q_OBJECT
private slots:
    void choice_data()
    {
        QTest::addColumn<QString>("qtPlatform");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<bool>("platformArgument");
        QTest::addColumn<QString>("chosen"); // empty: Qt's own choice
        // Keeps the rows short; the values must follow the order of the columns added above, since
        // QTest matches them by position.
        auto row = [](const char* name, const char* qpa, const char* display, const char* wayland, bool argument,
                      const char* chosen) {
            QTest::newRow(name) << QString::fromLatin1(qpa) << QString::fromLatin1(display)
                                << QString::fromLatin1(wayland) << argument << QString::fromLatin1(chosen);
        };
        row("X11 session", "", ":0", "", false, "xcb");
        // With both displays present X11 wins: ":1" and "wayland-0" give "xcb". Wayland is chosen
        // only when the X11 display is empty, as in the next row.
        row("Wayland session with XWayland", "", ":1", "wayland-0", false, "xcb");
        row("Wayland session without XWayland", "", "", "wayland-0", false, "wayland");
        // A platform the user has set wins over both displays, so the result is empty even when it
        // names the one the door would have picked, as with "xcb" below.
        row("user chose Wayland", "wayland", ":1", "wayland-0", false, "");
        row("user chose X11", "xcb", ":1", "wayland-0", false, "");
        row("user chose offscreen", "offscreen", "", "", false, "");
        // The argument counts like the setting: the displays are those of the XWayland row, yet
        // the result is empty.
        row("user chose by argument", "", ":1", "wayland-0", true, "");
        row("no display at all", "", "", "", false, "");
    }
    void choice()
    {
        QFETCH(QString, qtPlatform);
        QFETCH(QString, display);
        QFETCH(QString, waylandDisplay);
        QFETCH(bool, platformArgument);
        QFETCH(QString, chosen);
        PlatformSetting setting;
        setting.qtPlatform = qtPlatform.toStdString();
        setting.display = display.toStdString();
        setting.waylandDisplay = waylandDisplay.toStdString();
        setting.platformArgument = platformArgument;
        QCOMPARE(QString::fromStdString(DoorPlatform(setting)), chosen);
    }

    void note_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("says");
        QTest::newRow("xcb") << QStringLiteral("xcb") << false;
        QTest::newRow("wayland") << QStringLiteral("wayland") << true;
        // The plugin name has a suffix here, so a comparison with "wayland" alone would miss it.
        QTest::newRow("wayland-egl") << QStringLiteral("wayland-egl") << true;
        QTest::newRow("offscreen") << QStringLiteral("offscreen") << false;
    }
    void note()
    {
        QFETCH(QString, platform);
        QFETCH(bool, says);
        const QString note = OnTopNote(platform);
        QCOMPARE(!note.isEmpty(), says);
        if (says)
            QVERIFY2(note.contains(QStringLiteral("手前")), qPrintable(note));
    }
};

QTEST_MAIN(PlatformChoiceTest)
#include "PlatformChoiceTest.moc"
