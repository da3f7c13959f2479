#include "gui/door/SoundOutput.h"

#include "platform/Error.h"

#include <QCoreApplication>
#include <QLibrary>

namespace velmora {

std::unique_ptr<SoundOutput> LoadSoundOutput()
{
    // Only from the program's own folder: code is never loaded from anywhere else.
    QLibrary module(QCoreApplication::applicationDirPath() + QStringLiteral("/velmora-sound"));
    using Make = SoundOutput* (*)();
    if (auto make = reinterpret_cast<Make>(module.resolve("velmora_make_sound_output")))
        return std::unique_ptr<SoundOutput>(make()); // the module stays loaded
    throw Error("効果音のモジュールを読み込めません: " + module.errorString().toStdString());
}

} // namespace velmora
