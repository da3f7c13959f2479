// Writes the account "crash" over and over, switching between two sets of values, for the test
// that kills it at random moments. VELMORA_HOME names the program folder.
#include "accounts/AccountStore.h"
#include "tests/accounts/CrashAccounts.h"

int main()
{
    for (unsigned i = 0;; ++i)
        velmora::WriteAccount(velmora::test::CrashAccount(i % 2));
}
