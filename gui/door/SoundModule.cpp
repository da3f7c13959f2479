#include "gui/door/SoundOutput.h"

#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace velmora {

std::unique_ptr<SoundOutput> LoadSoundOutput()
{
    // Only from the program's own folder (the build folder, a portable copy) or the private
    // library folder of an installed copy: code is never loaded from anywhere else.
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString libraryDir = QDir::cleanPath(programDir + QStringLiteral("/../lib/velmora/modules"));
    QString errors;
    for (const QString& folder : {programDir, libraryDir}) {
        const QString path = folder + QStringLiteral("/velmora-sound.so");
        if (!QFileInfo::exists(path))
            continue;
        QLibrary module(path);
        using Make = SoundOutput* (*)();
        if (auto make = reinterpret_cast<Make>(module.resolve("velmora_make_sound_output")))
            return std::unique_ptr<SoundOutput>(make()); // the module stays loaded
        errors = module.errorString();
        break;
    }
    if (errors.isEmpty())
        errors = QStringLiteral("velmora-sound.so が %1 にも %2 にもありません").arg(programDir, libraryDir);
    throw Error("効果音のモジュールを読み込めません: " + errors.toStdString());
}

} // namespace velmora
