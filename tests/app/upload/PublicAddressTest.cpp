// The name part of an address as a URI path segment: what is kept and what is encoded.
#include "app/upload/PublicAddress.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PublicAddress, PercentEncodesTheNameOnlyWhenAsked)
{
    struct Case {
        const char* prefix;
        std::string name;
        bool encode;
        std::string serverBytes;
        const char* address;
    };
    const Case cases[] = {
        {"http://h/", "写真 1.png", true, "写真 1.png", "http://h/%E5%86%99%E7%9C%9F%201.png"},
        {"http://h/", "写真 1.png", true, "\x8e\xca\x90\x5e 1.png", "http://h/%8E%CA%90%5E%201.png"}, // Shift-JIS
        {"http://h/", "写真 1.png", false, "\x8e\xca\x90\x5e 1.png", "http://h/写真 1.png"},
        {"http://h/", "AZaz09-._~", true, "AZaz09-._~", "http://h/AZaz09-._~"}, // unreserved
        {"http://h/", "a/b?c#d%e+f&g=h;i:j@k!l'm(n)o*p,q$r[s]t", true, "a/b?c#d%e+f&g=h;i:j@k!l'm(n)o*p,q$r[s]t",
         "http://h/a%2Fb%3Fc%23d%25e%2Bf%26g%3Dh%3Bi%3Aj%40k%21l%27m%28n%29o%2Ap%2Cq%24r%5Bs%5Dt"},
        {"http://h/a b/", "x y", true, "x y", "http://h/a b/x%20y"}, // the prefix as written
        {"", "\x7f\x01", true, std::string("\x7f\x01"), "%7F%01"},
        {"http://h", "n", true, "n", "http://hn"}, // no separator added
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(PublicAddress(c.prefix, c.name, c.encode, c.serverBytes), c.address);
    }
}

} // namespace
} // namespace velmora
