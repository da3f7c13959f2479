#include "app/trust/DropsAwaitingTrust.h"

#include "app/trust/CertificateDecision.h"
#include "app/trust/HostKeyDecision.h"
#include "app/upload/DoorTexts.h"

#include <utility>

namespace velmora {

DropsAwaitingTrust::DropsAwaitingTrust(Door door) : m_door(std::move(door)) {}

bool DropsAwaitingTrust::Hold(const std::string& account, const Drop& paths)
{
    return m_questions.Hold(account, paths);
}

void DropsAwaitingTrust::Refused(const std::string& account, const Drop& drop, const std::function<bool()>& acceptedNow,
                                 std::function<void()> ask)
{
    // Decided while this drop was on its way: it goes again, no second question.
    bool accepted = false;
    if (!m_questions.IsOpen(account))
        m_door.guard([&] { accepted = acceptedNow(); });
    if (accepted)
        Send(account, {drop}, true);
    else if (m_questions.Refused(account, drop)) // asked once this handler is done
        m_door.post(std::move(ask));
}

void DropsAwaitingTrust::Refused(const UploadResult& result, std::function<void(const UploadResult&)> askCertificate,
                                 std::function<void(const HostKeyQuestion&)> askHostKey)
{
    if (result.certificate)
        Refused(
            result.account, result.dropped,
            [&] { return CertificateAlreadyTrusted(result.account, *result.certificate); },
            [ask = std::move(askCertificate), result] { ask(result); });
    else if (result.hostKey)
        Refused(
            result.hostKey->account, result.hostKey->paths,
            [&] { return HostKeyDecision(*result.hostKey).AlreadyTrusted(); },
            [ask = std::move(askHostKey), question = *result.hostKey] { ask(question); });
}

void DropsAwaitingTrust::Answered(const std::string& account, bool trusted)
{
    Send(account, m_questions.Answered(account), trusted);
}

void DropsAwaitingTrust::Send(const std::string& account, const std::vector<Drop>& drops, bool trusted)
{
    if (drops.empty() || m_door.closed())
        return;
    // The drops go again only to the account they were meant for, and only while it is in effect;
    // read anew, so the trusted key or certificate is in the snapshot. A file that cannot be read
    // sends nothing: the snapshot in effect lacks what was just trusted.
    bool send = false;
    if (trusted && m_door.accountInEffect() == account)
        m_door.guard([&] { send = m_door.activate(account); });
    if (send) {
        for (const Drop& drop : drops)
            m_door.enqueue(drop);
        return;
    }
    for (const Drop& drop : drops)
        m_door.release(drop);
    const NotSentReason reason = !trusted                              ? NotSentReason::Cancelled
                                 : m_door.accountInEffect() != account ? NotSentReason::ServerSwitched
                                                                       : NotSentReason::AccountUnreadable;
    m_door.showFailure(NotSentText(reason, TrustQuestions::FileCount(drops), account));
}

} // namespace velmora
