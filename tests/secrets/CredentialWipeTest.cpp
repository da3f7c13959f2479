// Decrypted credentials do not outlive the objects that hold them: the bytes are zero once an
// account or a set of connection values is gone, and a scoped plain text is wiped also when an
// exception leaves the scope. A change of the account in effect leaves no copy of the old
// password in the object, in a reused buffer or in a freed one.
#include "accounts/AccountStore.h"
#include "app/upload/AccountInEffect.h"
#include "platform/Wipe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

// Heap blocks of one watched size are followed: the test sees the bytes a string leaves in its
// buffer while the buffer lives, and the bytes a freed buffer held at the moment it was freed.
namespace {
std::size_t g_watchSize = 0;                 // 0: watch nothing
void* g_watched = nullptr;                   // the last block of that size handed out
std::vector<std::string>* g_freed = nullptr; // what watched blocks held when they were freed
} // namespace

void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    if (g_watchSize && size == g_watchSize)
        g_watched = p;
    return p;
}

void operator delete(void* p) noexcept
{
    if (p && p == g_watched) {
        if (g_freed) {
            std::vector<std::string>* freed = g_freed;
            g_freed = nullptr; // the push_back below allocates
            freed->emplace_back(static_cast<const char*>(p), g_watchSize);
            g_freed = freed;
        }
        g_watched = nullptr;
    }
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace velmora {
namespace {

// Builds a T in storage of our own, destroys it, and reports whether any of the given texts can
// still be found in the storage. Short texts live inside the string objects themselves (no heap),
// so they stay in this storage after the destructor has run unless they were wiped.
template <typename T, typename Fill> bool LeavesAnyOf(Fill fill, std::initializer_list<std::string_view> secrets)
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

bool Holds(std::string_view bytes, std::string_view secret) { return bytes.find(secret) != std::string_view::npos; }

void PutPassword(AccountInEffect& inEffect, const std::string& user, const std::string& password)
{
    ServerAccount account;
    account.name = "n";
    LoginBytes login;
    login.user = user;
    login.password = password;
    inEffect.SetAccount(account, login);
}

// A password kept inside the object (short) and replaced by a shorter one or by one long enough
// to move to the heap: the object's own bytes hold no piece of it afterwards.
TEST(CredentialWipe, ASwitchOfAccountLeavesNoPieceOfTheOldPasswordInTheObject)
{
    struct Case {
        const char* what;
        std::string oldPassword;
        std::string newPassword;
    };
    const std::vector<Case> cases = {
        {"shorter", "wipe-pwd-0123", "x"},
        {"moves to the heap", "wipe-pwd-0123", std::string(100, 'y')},
        {"empty", "wipe-pwd-0123", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        alignas(AccountInEffect) unsigned char storage[sizeof(AccountInEffect)];
        auto* inEffect = new (storage) AccountInEffect();
        PutPassword(*inEffect, "wipe-usr-0123", c.oldPassword);
        PutPassword(*inEffect, "u", c.newPassword);
        const std::string_view bytes(reinterpret_cast<const char*>(storage), sizeof storage);
        EXPECT_FALSE(Holds(bytes, "pwd-0123")) << "a piece of the old password stays in the object";
        EXPECT_FALSE(Holds(bytes, "usr-0123")) << "a piece of the old user name stays in the object";
        inEffect->~AccountInEffect();
    }
}

// A password on the heap: replaced by a shorter one its buffer is reused, replaced by a longer one
// its buffer is freed. Neither the reused buffer nor the freed one holds the old password.
TEST(CredentialWipe, ASwitchOfAccountLeavesNoCopyInAReusedOrFreedBuffer)
{
    const std::string secret = "heap-secret-" + std::string(60, 'q'); // 72 bytes, on the heap
    const std::string piece(8, 'q');                                  // what a shorter value written over it leaves
    std::vector<std::string> freed;
    for (const bool longer : {false, true}) {
        SCOPED_TRACE(longer ? "longer: reallocated" : "shorter: reused");
        AccountInEffect inEffect;
        g_watchSize = secret.size() + 1; // the string's buffer: capacity and terminator
        g_watched = nullptr;
        PutPassword(inEffect, "u", secret);
        void* buffer = g_watched;
        g_watchSize = 0;
        ASSERT_NE(buffer, nullptr) << "the password's buffer was not seen";
        g_freed = &freed;
        g_watchSize = secret.size() + 1;
        g_watched = buffer;
        PutPassword(inEffect, "u", longer ? std::string(200, 'z') : std::string("short"));
        g_freed = nullptr;
        if (g_watched == buffer) // still the password's buffer: look into it
            EXPECT_FALSE(Holds(std::string_view(static_cast<const char*>(buffer), secret.size()), piece))
                << "the reused buffer holds the old password's tail";
        else
            EXPECT_FALSE(freed.empty()) << "the buffer went without being seen";
        g_watchSize = 0;
        g_watched = nullptr;
        for (const std::string& block : freed)
            EXPECT_FALSE(Holds(block, piece)) << "a freed buffer held the old password";
        freed.clear();
    }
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
