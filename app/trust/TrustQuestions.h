#pragma once

#include <map>
#include <string>
#include <vector>

namespace velmora {

// The trust questions the door has open, one per account at most, and the drops for each account
// that wait for its answer. A second drop refused over the same certificate or host key must not
// ask again: the answer to the open question decides for every drop that waited.
class TrustQuestions {
public:
    using Drop = std::vector<std::string>;

    // A drop for `account` arrives. True when a question for that account is open: the drop then
    // waits here and must not be sent yet.
    bool Hold(const std::string& account, const Drop& paths);

    // A drop for `account` was refused over trust. True when no question for the account was open:
    // the caller asks now, and the drop waits for that answer. False when one is open already: the
    // drop joins the others waiting for it.
    bool Refused(const std::string& account, const Drop& paths);

    bool IsOpen(const std::string& account) const;

    // The question for `account` is answered: every drop that waited for it, in the order they came.
    // The account takes drops again.
    std::vector<Drop> Answered(const std::string& account);

    // How many files the drops name together.
    static std::size_t FileCount(const std::vector<Drop>& drops);

private:
    std::map<std::string, std::vector<Drop>> m_waiting; // one entry per open question
};

} // namespace velmora
