#pragma once

#include "app/trust/TrustQuestions.h"
#include "app/upload/UploadJob.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora {

// The door's side of a refusal over a certificate or host key: the drop waits for the account's one
// question, asked once, and every drop that waited is sent again or given up (and said so) when it
// is answered. The doors differ only in how they do the steps, given here as `Door`.
class DropsAwaitingTrust {
public:
    using Drop = TrustQuestions::Drop;

    struct Door {
        // The name of the account in effect now.
        std::function<std::string()> accountInEffect;
        // Reads `account` anew and puts it in effect; false when it can no longer be used. May throw.
        std::function<bool(const std::string& account)> activate;
        std::function<void(const Drop& drop)> enqueue;
        // A drop given up: what was pasted for it goes.
        std::function<void(const Drop& drop)> release;
        std::function<void(const std::string& text)> showFailure;
        // Runs `ask` once the current handler is done.
        std::function<void(std::function<void()> ask)> post;
        // Runs `action`; an error it throws is shown to the user and otherwise ignored.
        std::function<void(const std::function<void()>& action)> guard;
        // True once the program is ending: nothing is sent or said any more.
        std::function<bool()> closed;
    };

    explicit DropsAwaitingTrust(Door door);

    // A drop for `account` arrives. True when its question is open: the drop waits and must not be
    // sent yet.
    bool Hold(const std::string& account, const Drop& paths);

    // A drop refused over trust: sent again at once when the account accepts it by now, else it waits
    // for the account's one question, asked (by `ask`, posted) when none is open yet.
    void Refused(const std::string& account, const Drop& drop, const std::function<bool()>& acceptedNow,
                 std::function<void()> ask);

    // A drop refused over the certificate or host key that `result` carries, as above; the question
    // is asked by `askCertificate` or `askHostKey`.
    void Refused(const UploadResult& result, std::function<void(const UploadResult&)> askCertificate,
                 std::function<void(const HostKeyQuestion&)> askHostKey);

    // The question for `account` was answered: its waiting drops are sent, or given up and said so.
    void Answered(const std::string& account, bool trusted);

private:
    void Send(const std::string& account, const std::vector<Drop>& drops, bool trusted);

    Door m_door;
    TrustQuestions m_questions;
};

} // namespace velmora
