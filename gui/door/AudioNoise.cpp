#include "gui/door/AudioNoise.h"

#include <QLoggingCategory>
#include <QString>

#include <atomic>
#include <cstring>

namespace velmora {

namespace {

std::atomic<QtMessageHandler> g_next{nullptr};

// Qt Multimedia's audio back end reports a missing sound server on the default category, so only
// its own sentences are recognised there.
bool IsAudioNoise(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtWarningMsg && type != QtInfoMsg && type != QtDebugMsg)
        return false;
    if (context.category && std::strcmp(context.category, "default") != 0)
        return false;
    return message.startsWith(QLatin1String("PulseAudioService:")) ||
           message == QLatin1String("No audio device detected");
}

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (IsAudioNoise(type, context, message))
        return;
    if (const QtMessageHandler next = g_next.load())
        next(type, context, message);
}

} // namespace

void QuietAudioLibrary()
{
    // Its categorised messages: off unless the user turns them on (QT_LOGGING_RULES wins).
    QLoggingCategory::setFilterRules(QStringLiteral("qt.multimedia*=false"));
    if (!g_next.load())
        g_next = qInstallMessageHandler(Filter);
}

} // namespace velmora
