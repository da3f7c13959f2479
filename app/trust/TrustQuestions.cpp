/*
 * Collects drops per account while a trust question is open. The map entry itself marks the
 * question as open: Refused creates it, Hold only adds to an existing one, and Answered removes it
 * and hands over its drops.
 */
#include "app/trust/TrustQuestions.h"

namespace velmora {

bool TrustQuestions::Hold(const std::string& account, const Drop& paths)
{
    const auto open = m_waiting.find(account);
    if (open == m_waiting.end())
        return false;
    open->second.push_back(paths);
    return true;
}

bool TrustQuestions::Refused(const std::string& account, const Drop& paths)
{
    // try_emplace leaves an existing list untouched, so first is true only for the refusal that
    // opens the question.
    const auto [entry, first] = m_waiting.try_emplace(account);
    entry->second.push_back(paths);
    return first;
}

bool TrustQuestions::IsOpen(const std::string& account) const { return m_waiting.count(account) != 0; }

std::vector<TrustQuestions::Drop> TrustQuestions::Answered(const std::string& account)
{
    const auto open = m_waiting.find(account);
    if (open == m_waiting.end())
        return {};
    // Moved out before the erase, which destroys the list.
    std::vector<Drop> drops = std::move(open->second);
    m_waiting.erase(open);
    return drops;
}

std::size_t TrustQuestions::FileCount(const std::vector<Drop>& drops)
{
    std::size_t count = 0;
    for (const Drop& drop : drops)
        count += drop.size();
    return count;
}

} // namespace velmora
