#include "platform/SharedModule.h"

#include "platform/Error.h"

#include <dlfcn.h>

namespace velmora {

void* LoadModuleFunction(const std::string& path, const char* symbol)
{
    // Everything resolved now: a module that cannot run fails here, naming itself, not mid-upload.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* why = ::dlerror();
        throw Error(path + " を読み込めません: " + (why != nullptr ? why : "理由不明"));
    }
    ::dlerror();
    void* function = ::dlsym(module, symbol);
    if (function == nullptr) {
        const char* why = ::dlerror();
        throw Error(path + " に " + symbol + " がありません" + (why != nullptr ? std::string(": ") + why : ""));
    }
    return function;
}

} // namespace velmora
