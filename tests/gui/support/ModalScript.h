#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace velmora::test {

// Answers the modal windows that the code under test opens, in order. Each step waits until
// the top modal widget satisfies its match, then acts on it (typing, clicking, keys); a step
// can open further modal windows that later steps answer. A step not met in time records a
// failure and closes every modal window, so a test never hangs.
class ModalScript {
public:
    using Match = std::function<bool(QWidget*)>;
    using Act = std::function<void(QWidget*)>;

    explicit ModalScript(int stepTimeoutMs = 10000);
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    ModalScript& then(Match match, Act act);

    bool finished() const { return m_next == m_steps.size() && m_failure.isEmpty(); }
    // Empty, or what the script was waiting for when it gave up.
    QString failure() const { return m_failure; }
    // Names the steps in failure messages.
    ModalScript& named(const QString& name);

private:
    struct Step {
        Match match;
        Act act;
        QString name;
    };
    void Tick();
    void GiveUp();

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    QTimer m_timer;
    QObject m_context; // ends the acts not yet run when the script goes
    QElapsedTimer m_waiting;
    int m_stepTimeoutMs;
    QPointer<QWidget> m_lastHandled;
    bool m_lastHandledHidden = false;
    std::unique_ptr<QObject> m_hideWatcher; // sets m_lastHandledHidden when it is hidden
    QString m_failure;
};

// Matches for the usual modal windows.
template <typename T> ModalScript::Match Is()
{
    return [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; };
}
ModalScript::Match HasObjectName(const QString& name);

// The visible push button of `window` whose text is `text`; nullptr when there is none.
QPushButton* ButtonWithText(QWidget* window, const QString& text);
// The text of a message box (QMessageBox::text()), empty for other widgets.
QString MessageText(QWidget* window);

} // namespace velmora::test
