// The private temporary folder: only its owner can enter it, whatever the umask, and it goes
// with everything in it.
#include "platform/PrivateFolder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace velmora {
namespace {

TEST(PrivateFolder, OwnerOnlyAndGoneWithItsFiles)
{
    test::TempDir base;
    test::ScopedEnv tmpdir("TMPDIR", base.path());
    const mode_t old = ::umask(0);
    std::string path;
    {
        PrivateFolder folder;
        path = folder.path();
        EXPECT_EQ(path.rfind(base.path(), 0), 0u) << path;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        test::WriteFile(path + "kept.png", "bytes");
        std::filesystem::create_directories(path + "sub");
        test::WriteFile(path + "sub/more", "more");
    }
    ::umask(old);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_empty(base.path()));
}

} // namespace
} // namespace velmora
