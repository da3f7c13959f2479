// Writes one account file for the whole-program tests, through the account store, so its
// credentials are encrypted exactly as the program expects.
//   e2e_make_account NAME HOST USER PASSWORD DIR URL     (the folder comes from VELMORA_HOME)
#include "accounts/AccountStore.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s NAME HOST USER PASSWORD DIR URL\n", argv[0]);
        return 2;
    }
    velmora::ServerAccount account;
    account.name = argv[1];
    account.host = argv[2];
    account.user = argv[3];
    account.password = argv[4];
    account.passive = true;
    account.dir = argv[5];
    account.url = argv[6];
    try {
        velmora::WriteAccount(account);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
