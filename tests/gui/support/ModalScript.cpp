/*
 * Answers modal windows from a timer, because the code under test is blocked in their nested event
 * loops meanwhile. Tick() compares the top modal widget with the next step and, on a match, queues
 * that step's act and moves on. A hide watcher on the window handled last tells when the same
 * window may count again. When a step waits too long, GiveUp() records the failure and rejects the
 * open dialogs, so that the blocked calls return.
 */
#include "gui/support/ModalScript.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace velmora::test {

namespace {

// Writes into a flag owned by the script, so it must not outlive the script. It returns false so
// that the window still gets its events.
class HideWatcher : public QObject {
public:
    explicit HideWatcher(bool& hidden) : m_hidden(hidden) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            m_hidden = true;
        return false;
    }

private:
    bool& m_hidden;
};

} // namespace

ModalScript::ModalScript(int stepTimeoutMs) : m_stepTimeoutMs(stepTimeoutMs)
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    m_timer.start();
    m_waiting.start();
}

ModalScript::~ModalScript()
{
    m_timer.stop();
    if (m_lastHandled && m_hideWatcher)
        m_lastHandled->removeEventFilter(m_hideWatcher.get());
}

// Add the steps before events are processed: once Tick() finds no step left it stops the timer,
// and a step added later would not be served.
ModalScript& ModalScript::then(Match match, Act act)
{
    m_steps.push_back({std::move(match), std::move(act), QString::number(m_steps.size() + 1)});
    return *this;
}

ModalScript& ModalScript::named(const QString& name)
{
    if (!m_steps.empty())
        m_steps.back().name = name;
    return *this;
}

void ModalScript::Tick()
{
    if (m_next >= m_steps.size() || !m_failure.isEmpty()) {
        m_timer.stop();
        return;
    }
    QWidget* top = QApplication::activeModalWidget();
    // The same window counts again only after it was closed and shown anew.
    const bool fresh = top && top->isVisible() && (top != m_lastHandled || m_lastHandledHidden);
    if (fresh && m_steps[m_next].match(top)) {
        const Step& step = m_steps[m_next++];
        // The old watcher sets the same flag, so it has to go before the flag is cleared for the
        // new window.
        if (m_lastHandled && m_hideWatcher)
            m_lastHandled->removeEventFilter(m_hideWatcher.get());
        m_lastHandled = top;
        m_lastHandledHidden = false;
        m_hideWatcher = std::make_unique<HideWatcher>(m_lastHandledHidden);
        top->installEventFilter(m_hideWatcher.get());
        m_waiting.restart();
        // Run from a timer of its own: an act that opens a modal window blocks until it closes,
        // and Qt never re-enters a timer whose slot is running, so this one must stay free to
        // answer that window from the nested loop.
        QTimer::singleShot(0, &m_context, [act = step.act, target = QPointer<QWidget>(top)] {
            if (target)
                act(target);
        });
        return;
    }
    if (m_waiting.elapsed() > m_stepTimeoutMs)
        GiveUp();
}

void ModalScript::GiveUp()
{
    QWidget* top = QApplication::activeModalWidget();
    m_failure = QStringLiteral("step %1 never met (top modal window: %2 \"%3\")")
                    .arg(m_steps[m_next].name,
                         top ? QString::fromLatin1(top->metaObject()->className()) : QStringLiteral("none"),
                         top ? top->windowTitle() : QString());
    m_timer.stop();
    // A dialog may refuse to close or another may open in its place, so the rounds are limited.
    for (int guard = 0; guard < 20; ++guard) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            break;
        dialog->reject();
        QCoreApplication::processEvents();
    }
}

ModalScript::Match HasObjectName(const QString& name)
{
    return [name](QWidget* w) { return w->objectName() == name; };
}

QPushButton* ButtonWithText(QWidget* window, const QString& text)
{
    // The text must match in full, including the & of a mnemonic.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

QString MessageText(QWidget* window)
{
    auto* box = qobject_cast<QMessageBox*>(window);
    return box ? box->text() : QString();
}

} // namespace velmora::test
