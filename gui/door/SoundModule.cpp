#include "gui/door/SoundOutput.h"

#include "platform/Error.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

namespace velmora {

std::unique_ptr<SoundOutput> LoadSoundOutput()
{
    QStringList tried;
    QStringList candidates{QCoreApplication::applicationDirPath() + QStringLiteral("/velmora-sound")};
#ifdef VELMORA_SOUND_MODULE_BUILT_AT
    candidates << QStringLiteral(VELMORA_SOUND_MODULE_BUILT_AT);
#endif
    for (const QString& candidate : candidates) {
        QLibrary module(candidate);
        using Make = SoundOutput* (*)();
        if (auto make = reinterpret_cast<Make>(module.resolve("velmora_make_sound_output")))
            return std::unique_ptr<SoundOutput>(make()); // the module stays loaded
        tried << module.errorString();
    }
    throw Error("効果音のモジュールを読み込めません: " + tried.join(QStringLiteral("; ")).toStdString());
}

} // namespace velmora
