// The door takes messages from any process of its user on its socket. Whatever the bytes: a
// message is taken only with every path absolute, non-empty, not too long and free of NUL; what
// is taken is written again by the sender byte for byte; a refusal always says why.

#include "app/handoff/DoorHandOff.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velmora;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const OpenMessage message = ParseOpenMessage(bytes);
    if (!message.ok) {
        FUZZ_CHECK(!message.refusal.empty() && message.paths.empty());
        return 0;
    }
    FUZZ_CHECK(message.refusal.empty() && message.paths.size() <= kMaxOpenPaths);
    for (const std::string& path : message.paths)
        FUZZ_CHECK(!path.empty() && path.front() == '/' && path.size() <= kMaxOpenPathBytes &&
                   path.find('\0') == std::string::npos);
    FUZZ_CHECK(EncodeOpenMessage(message.paths) == bytes);
    return 0;
}
