#pragma once

#include "app/upload/UploadJob.h"

#include <string>

namespace velmora {

// What the door asks when an SFTP server's host key is not the account's trusted one, and what
// the answer does. Cancel is the default and stores nothing; a stored key is only ever replaced
// by an explicit answer for exactly the key that was shown.
class HostKeyDecision {
public:
    explicit HostKeyDecision(HostKeyQuestion question) : m_question(std::move(question)) {}

    const HostKeyQuestion& question() const { return m_question; }
    bool changed() const { return m_question.kind == HostKeyError::Kind::Changed; }

    std::string caption() const;
    // What is wrong, in one line: the dialog's heading.
    std::string problem() const;
    // Empty for an unknown key. Its lines are short enough to stand unbroken in the dialog.
    std::string warning() const;
    // What to compare, where the server shows it, and what trusting does; short lines.
    std::string advice() const;
    std::string trustCaption() const;

    // Makes the presented key the account's `HostKey`. False (nothing written) when the account
    // is gone or was changed meanwhile (another host or another stored key): what was shown no
    // longer describes it. Throws Error when the file cannot be written.
    bool Trust() const;

    // The account trusts exactly the presented key by now (an answer given while this drop was
    // still on its way): the drop can go again without a question.
    bool AlreadyTrusted() const;

private:
    HostKeyQuestion m_question;
};

} // namespace velmora
