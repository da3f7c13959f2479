/*
 * Checks how EncodeRemoteName turns a UTF-8 file name into the bytes sent to the server: unchanged
 * when the flag is true, Shift-JIS when it is false, and an Error for a name that cannot be sent.
 */
#include "net/ftp/RemoteName.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(EncodeRemoteName, Utf8ServerGetsTheNameAsItIs)
{
    EXPECT_EQ(EncodeRemoteName("写真 1.png", true, "ファイル名"), "写真 1.png");
}

TEST(EncodeRemoteName, OtherServersGetShiftJis)
{
    // "ソ" is 0x83 0x5C in Shift-JIS: its second byte is the backslash's code.
    EXPECT_EQ(EncodeRemoteName("ソ表.txt", false, "ファイル名"), "\x83\x5c\x95\x5c.txt");
    EXPECT_EQ(EncodeRemoteName("plain.txt", false, "ファイル名"), "plain.txt");
}

TEST(EncodeRemoteName, RefusesWhatWouldBreakTheCommand)
{
    // Line breaks and zero bytes are refused under both encodings, since a line break would end
    // the FTP command and start another.
    for (bool utf8 : {true, false}) {
        EXPECT_THROW(EncodeRemoteName("a\r\nDELE b", utf8, "ファイル名"), Error);
        EXPECT_THROW(EncodeRemoteName("a\nb", utf8, "ファイル名"), Error);
        EXPECT_THROW(EncodeRemoteName(std::string("a\0b", 3), utf8, "ファイル名"), Error);
    }
}

TEST(EncodeRemoteName, RefusesWhatShiftJisCannotHold)
{
    try {
        EncodeRemoteName("emoji 😀.png", false, "ファイル名");
        FAIL() << "no error";
    } catch (const Error& e) {
        // The message has to quote the name in its original UTF-8, so the user can tell which file
        // was refused.
        EXPECT_NE(std::string(e.what()).find("emoji 😀.png"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace velmora
