// Writes keys into an INI file without end, for the test that kills a writer at random moments.
// Every value is "<length>:" followed by that many letters, so a torn value is easy to see.
#include "platform/IniFile.h"

#include <random>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    velmora::IniFile ini(argv[1]);
    // A random start: a writer that began at the same place as the one before it, and was killed
    // after as many writes, would leave the very file that one left, as if it had written nothing.
    for (unsigned i = std::random_device{}();; ++i) {
        const std::size_t length = (i * 7919u) % 3000u;
        const std::string value = std::to_string(length) + ":" + std::string(length, static_cast<char>('a' + i % 26));
        ini.WriteString("Account", "k" + std::to_string(i % 7), value);
    }
}
