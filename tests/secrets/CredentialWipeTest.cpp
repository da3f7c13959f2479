// Decrypted credentials do not outlive the objects that hold them: the bytes are zero once an
// account or a set of connection values is gone, and a scoped plain text is wiped also when an
// exception leaves the scope.
#include "accounts/AccountStore.h"
#include "app/core/UploadState.h"
#include "platform/Wipe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>

namespace velmora {
namespace {

// Builds a T in storage of our own, destroys it, and reports whether any of the given texts can
// still be found in the storage. Short texts live inside the string objects themselves (no heap),
// so they stay in this storage after the destructor has run unless they were wiped.
template <typename T, typename Fill>
bool LeavesAnyOf(Fill fill, std::initializer_list<std::string_view> secrets)
{
    alignas(T) unsigned char storage[sizeof(T)];
    T* object = new (storage) T();
    fill(*object);
    object->~T();
    const std::string_view bytes(reinterpret_cast<const char*>(storage), sizeof storage);
    for (std::string_view secret : secrets)
        if (bytes.find(secret) != std::string_view::npos)
            return true;
    return false;
}

TEST(CredentialWipe, AnAccountForgetsUserAndPassword)
{
    EXPECT_FALSE(LeavesAnyOf<ServerAccount>(
        [](ServerAccount& a) {
            a.host = "host.example";
            a.user = "wipe-usr";
            a.password = "wipe-pwd";
        },
        {"wipe-usr", "wipe-pwd"}));
}

TEST(CredentialWipe, ConnectionValuesForgetUserAndPassword)
{
    EXPECT_FALSE(LeavesAnyOf<ConnectionValues>(
        [](ConnectionValues& c) {
            c.user = "wipe-usr";
            c.password = "wipe-pwd";
        },
        {"wipe-usr", "wipe-pwd"}));
}

TEST(CredentialWipe, WipeOnExitAlsoWhenAnExceptionLeaves)
{
    std::string plain = "plain credential";
    try {
        const WipeOnExit wipe(plain);
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(plain, std::string(16, '\0'));
}

// The check above sees through the string objects: a string that is not wiped is found.
TEST(CredentialWipe, TheCheckFindsWhatIsNotWiped)
{
    struct Plain {
        std::string password;
    };
    EXPECT_TRUE(LeavesAnyOf<Plain>([](Plain& p) { p.password = "wipe-pwd"; }, {"wipe-pwd"}));
}

} // namespace
} // namespace velmora
