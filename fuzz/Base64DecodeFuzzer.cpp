// Base64Decode reads the "id" and "pass" values of account files, which anyone may have edited.
// Any text must decode without a fault into one to three bytes per whole group, and whatever
// Base64Encode writes must decode to the bytes it was made from.

#include "crypto/BF2B64Text.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora;
    const std::string input(reinterpret_cast<const char*>(data), size);

    MemoryStream decoded;
    const int n = Base64Decode(decoded, input);
    const auto groups = static_cast<std::int64_t>(size / 4);
    FUZZ_CHECK(n == decoded.Size());
    FUZZ_CHECK(n >= groups && n <= 3 * groups);

    MemoryStream bytes(input);
    std::string text;
    Base64Encode(bytes, static_cast<int>(size), text);
    FUZZ_CHECK(text.size() == (size + 2) / 3 * 4);
    FUZZ_CHECK(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
               std::string::npos);
    MemoryStream back;
    FUZZ_CHECK(Base64Decode(back, text) == static_cast<int>(size));
    FUZZ_CHECK(back.Bytes() == input);
    return 0;
}
