// Replies of SFTP servers as bytes: whole ones parse, cut or lying ones are refused (never read
// past their end).
#include "net/ssh/SftpWire.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Builds SFTP packets with sftp::Builder and checks sftp::ParseReply on whole, shortened and
// inconsistent replies. Finish() puts a four-byte length in front, which Body strips because
// ParseReply starts at the type byte. The last test compares a write packet assembled in two steps
// with Builder's.
std::string Body(const std::string& packet) { return packet.substr(4); } // without the length

TEST(SftpWire, RepliesParse)
{
    const auto status = sftp::ParseReply(Body(
        sftp::Builder(sftp::Status).U32(7).U32(sftp::PermissionDenied).Str("Permission denied").Str("en").Finish()));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->id, 7u);
    EXPECT_EQ(status->status, sftp::PermissionDenied);
    EXPECT_EQ(status->message, "Permission denied");

    const auto bare = sftp::ParseReply(Body(sftp::Builder(sftp::Status).U32(8).U32(sftp::Ok).Finish()));
    ASSERT_TRUE(bare) << "servers may leave out the message";
    EXPECT_EQ(bare->status, sftp::Ok);

    const auto handle = sftp::ParseReply(Body(sftp::Builder(sftp::Handle).U32(9).Str("h1").Finish()));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->handle, "h1");

    // Flags 0x0f announce size, uid/gid, permissions and times, so the permissions come out right
    // only if the size and both ids are consumed first.
    const auto attrs = sftp::ParseReply(
        Body(sftp::Builder(sftp::Attrs).U32(10).U32(0x0f).U64(4096).U32(0).U32(0).U32(040755).U32(1).U32(2).Finish()));
    ASSERT_TRUE(attrs);
    EXPECT_EQ(attrs->permissions, 040755u);
}

TEST(SftpWire, CutOrInconsistentRepliesAreRefused)
{
    const std::string full =
        Body(sftp::Builder(sftp::Attrs).U32(10).U32(0x07).U64(1).U32(0).U32(0).U32(0100644).Finish());
    // Flags 0x07 leave out the times, making the permissions the last field, so every proper
    // prefix lacks announced bytes. The loop stops short of the full, valid length.
    for (std::size_t n = 0; n < full.size(); ++n)
        EXPECT_FALSE(sftp::ParseReply(full.substr(0, n))) << "cut at " << n;

    const std::string handle = Body(sftp::Builder(sftp::Handle).U32(1).Str("abc").Finish());
    for (std::size_t n = 0; n < handle.size(); ++n)
        EXPECT_FALSE(sftp::ParseReply(handle.substr(0, n))) << "cut at " << n;

    // A string length beyond the packet, an empty handle, an unknown type.
    EXPECT_FALSE(sftp::ParseReply(Body(sftp::Builder(sftp::Handle).U32(1).U32(0xffffffff).Finish())));
    // The length 0 is consistent here; the refusal is for the emptiness itself.
    EXPECT_FALSE(sftp::ParseReply(Body(sftp::Builder(sftp::Handle).U32(1).Str("").Finish())));
    EXPECT_FALSE(sftp::ParseReply(Body(sftp::Builder(sftp::Type(200)).U32(1).Finish())));
}

TEST(SftpWire, WriteHeaderFramesItsData)
{
    const std::string handle = "hd";
    const std::string data = "payload";
    std::string packet(sftp::WriteHeaderSize(handle), '\0');
    // The header's length field must already count the 7 data bytes appended later:
    // 1+4+(4+2)+8+(4+7) = 30. The offset's eight distinct bytes expose any wrong byte order.
    sftp::PutWriteHeader(packet.data(), 5, handle, 0x0102030405060708ull, static_cast<std::uint32_t>(data.size()));
    packet += data;
    const std::string expected =
        sftp::Builder(sftp::Write).U32(5).Str(handle).U64(0x0102030405060708ull).Str(data).Finish();
    EXPECT_EQ(packet, expected);
}

} // namespace
} // namespace velmora
