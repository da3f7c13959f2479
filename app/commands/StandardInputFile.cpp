/*
 * Copies standard input into a named file inside a private folder, so that piped data can be
 * uploaded like any other file. InputNameProblem vets the name and has to come first, because the
 * constructor joins it to the folder path unchecked.
 */
#include "app/commands/StandardInputFile.h"

#include "platform/Error.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>

namespace velmora {

std::string InputNameProblem(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return "--name にはファイル名を指定してください: " + name;
    if (name.find('/') != std::string::npos)
        return "--name の名前に「/」は使えません: " + name;
#ifdef _WIN32
    if (name.find('\\') != std::string::npos)
        return "--name の名前に「\\」は使えません: " + name;
#endif
    // The cast matters where char is signed: the bytes of a Japanese UTF-8 name would be negative
    // there and count as control characters.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return "--name の名前に改行などの制御文字は使えません";
    return "";
}

StandardInputFile::StandardInputFile(std::istream& in, bool inIsTerminal, const std::string& name)
{
    if (inIsTerminal)
        throw Error("標準入力が端末です。アップロードする中身をパイプで渡してください "
                    "(例: … | velmora upload --name " +
                    name + " -)");
    // Joined without a separator, which relies on the folder path ending in one.
    m_path = m_folder.path() + name;
    m_folder.RemoveOnQuit(name); // Ctrl+C on the pipeline leaves nothing behind either
    // The path is UTF-8; a wide path on Windows keeps a Japanese name intact.
    std::ofstream file(std::filesystem::path(std::u8string(m_path.begin(), m_path.end())), std::ios::binary);
    if (!file)
        throw Error("一時ファイル " + m_path + " を作れません");
    char buffer[1 << 16];
    std::uint64_t size = 0;
    // The last read usually falls short and fails, yet its bytes count: 100000 bytes arrive as
    // 65536 and then 34464.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        file.write(buffer, in.gcount());
        size += static_cast<std::uint64_t>(in.gcount());
        if (in.eof())
            break;
    }
    // The fail bit is set at every normal end of input, so only bad() tells a read error apart.
    if (in.bad())
        throw Error("標準入力を読み込めませんでした");
    // Closing writes out what is still buffered, so the check has to follow it to notice a full
    // disk.
    file.close();
    if (!file)
        throw Error("一時ファイル " + m_path + " に書き込めません");
    if (size == 0)
        throw Error("標準入力が空でした。何もアップロードしません");
}

} // namespace velmora
