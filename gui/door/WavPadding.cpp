/*
 * Rebuilds a WAV file as a RIFF header, the original format chunk and one data chunk lengthened
 * with silence. The input is walked to find the format and the samples, the format fields are
 * checked, and the new sizes are worked out before a byte is written. Other chunks are not copied,
 * and a failed check gives an empty array.
 */
#include "gui/door/WavPadding.h"

#include <QtEndian>

#include <algorithm>
#include <cstdint>

namespace velmora {

namespace {

quint32 Le32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 Le16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }

void PutLe32(QByteArray& b, quint32 v)
{
    char bytes[4];
    qToLittleEndian(v, bytes);
    b.append(bytes, 4);
}

} // namespace

QByteArray PadWavWithSilence(const QByteArray& wav, int milliseconds)
{
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE")
        return {};
    QByteArray fmt;
    qsizetype dataAt = -1;
    quint32 dataSize = 0;
    // Walk the chunks; each is an id, a little-endian size and the body padded to even length.
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const QByteArray id = wav.mid(at, 4);
        const quint32 size = Le32(wav, at + 4);
        const qsizetype body = at + 8;
        // Added in 64 bits so that a size near 4 GiB cannot wrap past the check.
        if (quint64(body) + size > quint64(wav.size()))
            return {};
        if (id == "fmt ")
            fmt = wav.mid(at, 8 + qsizetype(size));
        else if (id == "data") {
            dataAt = body;
            dataSize = size;
            // The walk ends here, so a format chunk that comes after the samples is not found and
            // the file is refused.
            break;
        }
        at = body + qsizetype(size) + (size & 1);
    }
    // `fmt` still holds its 8-byte chunk header, so the fields read below lie at offsets 8 to 23.
    if (fmt.size() < 8 + 16 || (fmt.size() & 1) || dataAt < 0)
        return {};
    const quint16 format = Le16(fmt, 8);
    const quint16 channels = Le16(fmt, 10);
    const quint32 rate = Le32(fmt, 12);
    const quint16 blockAlign = Le16(fmt, 20);
    const quint16 bits = Le16(fmt, 22);
    const bool pcm = format == 1 || format == 0xFFFE; // plain or extensible PCM
    if (!pcm || channels == 0 || rate == 0 || blockAlign == 0 || bits == 0 || rate > 384000)
        return {};
    // Whole frames keep the channels aligned: 500 ms at 44100 Hz is 22050 frames, or 88200 bytes
    // at 4 bytes a frame.
    const quint64 frames = quint64(rate) * quint64(std::max(0, milliseconds)) / 1000;
    const quint64 silence = frames * blockAlign;
    const quint64 newData = quint64(dataSize) + silence;
    // Counts what follows the first 8 bytes: "WAVE", the format chunk, the data header, the
    // samples and their pad byte.
    const quint64 riffSize = 4 + quint64(fmt.size()) + 8 + newData + (newData & 1);
    if (riffSize > 0xFFFFFFFFull)
        return {};

    QByteArray out;
    out.reserve(qsizetype(8 + riffSize));
    out.append("RIFF");
    PutLe32(out, quint32(riffSize));
    out.append("WAVE");
    out.append(fmt);
    out.append("data");
    PutLe32(out, quint32(newData));
    out.append(wav.constData() + dataAt, dataSize);
    // Unsigned 8-bit samples are silent at their middle value, the wider signed ones at zero.
    out.append(qsizetype(silence), bits == 8 ? char(0x80) : char(0));
    if (newData & 1)
        out.append('\0');
    return out;
}

} // namespace velmora
