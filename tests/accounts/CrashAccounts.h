#pragma once

#include "accounts/AccountStore.h"

namespace velmora::test {

// Two versions of one account that differ in every value, so any mix of them can be told apart.
inline ServerAccount CrashAccount(int version)
{
    ServerAccount a;
    a.name = "crash";
    a.host = version == 0 ? "old.example.jp" : "new.example.jp:2121";
    a.user = version == 0 ? "旧ユーザー" : "new-user";
    a.password = version == 0 ? "old password" : "新しいパスワード";
    a.passive = version != 0;
    a.secure = version == 0;
    a.dir = version == 0 ? "old/dir" : std::string(500, 'n');
    a.url = version == 0 ? "http://old.example.jp/" : "http://new.example.jp/";
    return a;
}

} // namespace velmora::test
