// The completion sound leaves the speakers: a private sound server with a null output, recorded
// from its monitor while the door's sound plays.
#include "gui/door/CompletionSound.h"
#include "gui/door/WavPadding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstdlib>

using velmora::CompletionSound;
using velmora::PadWavWithSilence;

namespace {

// A file that cannot be opened reads as empty, which the size check on the recording then reports.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Loudest sample of signed 16-bit little-endian audio.
int Peak(const QByteArray& raw)
{
    // The sample is widened to int before abs(), because -32768 has no positive counterpart in 16
    // bits. A single odd byte at the end, left when the recorder stops in the middle of a sample,
    // is skipped.
    int peak = 0;
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
        peak = std::max(peak, std::abs(int(qFromLittleEndian<qint16>(raw.constData() + i))));
    return peak;
}

// Builds a PCM file in memory with the format chunk first, then `extra` as it stands, then the
// data chunk. Without `extra` the offsets are fixed, and the tests below patch and cut by them:
// format tag at 20, "data" at 36, its size at 40, samples from 44.
QByteArray Wav(quint16 bits, quint16 channels, quint32 rate, const QByteArray& samples, const QByteArray& extra = {})
{
    QByteArray fmt;
    auto le16 = [](QByteArray& b, quint16 v) {
        char c[2];
        qToLittleEndian(v, c);
        b.append(c, 2);
    };
    auto le32 = [](QByteArray& b, quint32 v) {
        char c[4];
        qToLittleEndian(v, c);
        b.append(c, 4);
    };
    le16(fmt, 1);
    le16(fmt, channels);
    le32(fmt, rate);
    // Bytes per second, then bytes per frame below: 8-bit stereo at 11025 Hz gives 11025 * 2 * 8 /
    // 8 = 22050 and 2.
    le32(fmt, rate * channels * bits / 8);
    le16(fmt, channels * bits / 8);
    le16(fmt, bits);
    QByteArray body = "WAVE";
    body += "fmt ";
    le32(body, quint32(fmt.size()));
    body += fmt;
    body += extra;
    body += "data";
    le32(body, quint32(samples.size()));
    body += samples;
    QByteArray out = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 10 sample bytes give 4 + 24 + 18 = 46 in a
    // file of 54.
    le32(out, quint32(body.size()));
    return out + body;
}

} // namespace

// The padding and file lookup tests work on bytes and folders alone; only
// soundReachesTheSoundServer() needs a running sound server.
class SoundTest : public QObject {
    Q_OBJECT

private slots:
    void padding_data()
    {
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("silenceBytes");
        QTest::addColumn<char>("silence");
        // 100 ms at 8000 Hz is 800 frames of 2 bytes, and silence in signed 16-bit audio is zero.
        QTest::newRow("16-bit mono 8 kHz") << Wav(16, 1, 8000, QByteArray(10, 'x')) << 10 << 800 * 2 << char(0);
        // 11025 Hz gives 1102.5 frames in 100 ms, rounded down to whole frames. 8-bit samples are
        // unsigned, so their silence is the middle value 0x80.
        QTest::newRow("8-bit stereo 11025 Hz") << Wav(8, 2, 11025, QByteArray(4, 'x')) << 4 << 1102 * 2 << char(0x80);
        QByteArray list = "LIST";
        // The length is passed because the chunk size holds zero bytes, at which a plain C string
        // would end.
        list += QByteArray("\x04\x00\x00\x00info", 8);
        QTest::newRow("other chunk before data")
            << Wav(16, 2, 8000, QByteArray(8, 'x'), list) << 8 << 800 * 4 << char(0);
    }

    void padding()
    {
        QFETCH(QByteArray, wav);
        QFETCH(int, samples);
        QFETCH(int, silenceBytes);
        QFETCH(char, silence);
        const QByteArray padded = PadWavWithSilence(wav, 100);
        QVERIFY(!padded.isEmpty());
        // Both sizes in the file have to grow with the silence: this one, and that of the data
        // chunk checked below.
        QCOMPARE(qFromLittleEndian<quint32>(padded.constData() + 4), quint32(padded.size() - 8));
        QCOMPARE(padded.mid(8, 4), QByteArray("WAVE"));
        QCOMPARE(padded.mid(12, 24), wav.mid(12, 24)); // the format chunk, unchanged
        const qsizetype data = padded.indexOf("data");
        QVERIFY(data > 0);
        const quint32 dataSize = qFromLittleEndian<quint32>(padded.constData() + data + 4);
        QCOMPARE(int(dataSize), samples + silenceBytes);
        // The data chunk reaches exactly to the end of the file, with the old samples first and
        // the silence after them.
        QCOMPARE(qsizetype(data + 8 + dataSize), padded.size());
        QCOMPARE(padded.mid(data + 8, samples), QByteArray(samples, 'x'));
        QCOMPARE(padded.right(silenceBytes), QByteArray(silenceBytes, silence));
    }

    void paddingRefusesWhatItCannotExtend_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not RIFF") << QByteArray("ID3\x03 some mp3 bytes");
        // The header still announces 10 bytes of samples while only 6 are left.
        QTest::newRow("truncated data") << Wav(16, 1, 8000, QByteArray(10, 'x')).chopped(4);
        // Without samples the file has 44 bytes; cutting 8 takes away the whole data chunk header
        // and leaves the format chunk intact.
        QTest::newRow("no data chunk") << Wav(16, 1, 8000, {}).chopped(8);
        QByteArray compressed = Wav(16, 1, 8000, QByteArray(10, 'x'));
        // Byte 20 is the low byte of the format tag, which Wav() sets to 1 for PCM.
        compressed[20] = 2; // ADPCM
        QTest::newRow("compressed") << compressed;
        QByteArray huge = Wav(16, 1, 8000, QByteArray(10, 'x'));
        // The four bytes make the little-endian size 0x7fffffff, far beyond the 10 bytes present,
        // and adding silence to it would overflow a signed 32-bit number.
        huge[40] = char(0xff);
        huge[41] = char(0xff);
        huge[42] = char(0xff);
        huge[43] = char(0x7f);
        QTest::newRow("data size past the end") << huge;
    }

    void paddingRefusesWhatItCannotExtend()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(PadWavWithSilence(bytes, 300).isEmpty());
    }

    void dingIsFoundInAnyLetterCase()
    {
        QTemporaryDir dir;
        // A folder without the file gives an empty path, not an error.
        QVERIFY(CompletionSound::FindDing(dir.path()).isEmpty());
        QFile f(dir.filePath(QStringLiteral("DING.WAV")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(CompletionSound::FindDing(dir.path()), dir.filePath(QStringLiteral("DING.WAV")));
    }

    void soundReachesTheSoundServer_data()
    {
        QTest::addColumn<bool>("withDing");
        QTest::newRow("the account's ding.wav") << true;
        QTest::newRow("the built-in chime") << false;
    }

    void soundReachesTheSoundServer()
    {
        QFETCH(bool, withDing);
        // The value serves only to tell whether the test was started with its sound server; the
        // recorder below is not given it.
        const QString server = qEnvironmentVariable("VELMORA_TEST_PULSE_DIR");
        QVERIFY2(!server.isEmpty(), "run through ctest: it starts the sound server");
        QTemporaryDir account;
        if (withDing) {
            // A plain tone whose last tenth of a second is louder: the recording holds that
            // level only if this file was played to its very end.
            QByteArray tone;
            // Half a second, 22050 samples, with the louder part from sample 17640 on. The sign
            // changes every 50 samples, which makes a square wave of 441 Hz.
            for (int i = 0; i < 44100 / 2; ++i) {
                const int level = i < 44100 * 4 / 10 ? 8000 : 20000;
                char c[2];
                qToLittleEndian<qint16>(qint16(i % 100 < 50 ? level : -level), c);
                tone.append(c, 2);
            }
            // The file is closed at the end of this block, so its bytes are written out before
            // Play() looks for it.
            QFile f(account.filePath(QStringLiteral("ding.wav")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(Wav(16, 1, 44100, tone));
        }
        QProcess recorder;
        const QString raw = account.filePath(QStringLiteral("recorded.raw"));
        recorder.setStandardOutputFile(raw);
        recorder.start(QStringLiteral("parec"),
                       {QStringLiteral("--raw"), QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                        QStringLiteral("--rate=44100"), QStringLiteral("-d"), QStringLiteral("velmora_test.monitor")});
        QVERIFY(recorder.waitForStarted());
        // waitForStarted() tells only that the process runs; the pause gives it time to connect,
        // or the start of the sound could go unrecorded.
        QTest::qWait(500);
        CompletionSound sound;
        sound.Play(account.path());
        // Waits with the event loop running, and long enough for the half-second tone to finish
        // before the recorder is stopped.
        QTest::qWait(2000);
        recorder.terminate();
        QVERIFY(recorder.waitForFinished());
        const QByteArray recorded = ReadAll(raw);
        // One second of this format is 88200 bytes, so at least half a second must have been
        // recorded. Silence would pass this check, hence the peak check after it.
        QVERIFY2(recorded.size() > 44100, qPrintable(QString::number(recorded.size())));
        QVERIFY2(Peak(recorded) > 3000, qPrintable(QString::number(Peak(recorded))));
        // 19000 lies above the 8000 of the tone's first part and just below the 20000 of its last
        // tenth.
        if (withDing)
            QVERIFY2(Peak(recorded) > 19000, "the end of ding.wav was cut off");
    }
};

QTEST_MAIN(SoundTest)
#include "SoundTest.moc"
