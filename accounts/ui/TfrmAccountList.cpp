/*
 * Shows the stored account names in a list and lets the user add, change or delete one. The list
 * is only a copy of what ListAccountNames returned, so the handlers that add or delete an account
 * refill it and then choose a line again. Entering and changing share one editor dialog: a handler
 * sets its captions, prepares its fields, runs it and has it save only after Accepted. The button
 * handlers and the work done on showing run inside Guarded, which turns exceptions into an error
 * box.
 */
#include "accounts/ui/TfrmAccountList.h"

#include "accounts/AccountStore.h"
#include "accounts/ui/AccountListLogic.h"
#include "accounts/ui/Anchors.h"
#include "accounts/ui/ConfirmBox.h"
#include "accounts/ui/DialogFont.h"
#include "accounts/ui/DialogKeys.h"
#include "accounts/ui/ErrorBox.h"
#include "accounts/ui/TfrmAccountEdit.h"
#include "platform/Error.h"
#include "ui_TfrmAccountList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShowEvent>

#include <exception>

namespace velmora {

namespace {

// The client area the controls were placed in, and the smallest one allowed: an outside size
// of 120 x 200 less the frame (4 px each side, a 23 px caption) the form was drawn with.
constexpr QSize kDesignClient(358, 243);
// Width 120 - 2 * 4 = 112; height 200 - 23 - 4 = 173, so the 23 px stand for the whole top edge.
constexpr QSize kMinimumClient(112, 173);

} // namespace

// The editor is borrowed, not owned: it must outlive this window. It keeps its captions and fields
// between uses, which is why the handlers set both anew before each exec().
TfrmAccountList::TfrmAccountList(TfrmAccountEdit& editor, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfrmAccountList>()), m_editor(editor)
{
    m_ui->setupUi(this);
    setFont(DialogFont());
    setMinimumSize(kMinimumClient);
    move(298, 195);

    const Anchors topRight = Anchor::Top | Anchor::Right;
    // Taken after setupUi, while the controls still have their design geometry. resizeEvent
    // computes from these rectangles and not from the current ones, so repeated resizing adds up
    // no error.
    m_anchored = {
        {m_ui->lstAcList, m_ui->lstAcList->geometry(),
         Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom},
        {m_ui->btnNew, m_ui->btnNew->geometry(), topRight},
        {m_ui->btnEdit, m_ui->btnEdit->geometry(), topRight},
        {m_ui->btnDelete, m_ui->btnDelete->geometry(), topRight},
        {m_ui->btnClose, m_ui->btnClose->geometry(), Anchor::Right | Anchor::Bottom},
    };

    connect(m_ui->btnNew, &QPushButton::clicked, this, &TfrmAccountList::btnNewClick);
    connect(m_ui->btnEdit, &QPushButton::clicked, this, &TfrmAccountList::btnEditClick);
    connect(m_ui->btnDelete, &QPushButton::clicked, this, &TfrmAccountList::btnDeleteClick);
    // A single-selection list whose selection the user cannot take away (Ctrl+click would).
    connect(m_ui->lstAcList, &QListWidget::itemSelectionChanged, this, [this] {
        QListWidget* list = m_ui->lstAcList;
        // Ctrl+click clears the selection but leaves the current item, which is selected again
        // here. That raises the signal once more, but the selection is then no longer empty and
        // the chain ends. After setCurrentRow(-1) there is no current item, so the list may stay
        // unselected.
        if (list->selectedItems().isEmpty() && list->currentItem())
            list->currentItem()->setSelected(true);
    });
}

TfrmAccountList::~TfrmAccountList() = default;

// Leaves no line selected; the caller picks one with SelectLine afterwards.
void TfrmAccountList::RefreshList()
{
    QListWidget* list = m_ui->lstAcList;
    list->hide(); // drawn once per refill, not once per line
    list->clear();
    QStringList lines;
    for (const std::string& name : ListAccountNames())
        lines << QString::fromStdString(name);
    list->addItems(lines);
    list->setCurrentRow(-1);
    list->show();
}

// Goes by the selection, not by the current row; -1 when nothing is selected.
int TfrmAccountList::selectedIndex() const
{
    const QList<QListWidgetItem*> selected = m_ui->lstAcList->selectedItems();
    return selected.isEmpty() ? -1 : m_ui->lstAcList->row(selected.first());
}

QString TfrmAccountList::selectedName() const
{
    const int row = selectedIndex();
    return row < 0 ? QString() : m_ui->lstAcList->item(row)->text();
}

QListWidget* TfrmAccountList::lstAcList() const
{
    return m_ui->lstAcList;
}

// An index outside the list clears the selection. That covers both the -1 of LineAfterNew and
// SelectLine(0) on an empty list.
void TfrmAccountList::SelectLine(int index)
{
    QListWidget* list = m_ui->lstAcList;
    if (index >= 0 && index < list->count())
        list->setCurrentRow(index);
    else
        list->setCurrentRow(-1);
}

void TfrmAccountList::FormShow()
{
    RefreshList();
    SelectLine(0);
    m_ui->lstAcList->setFocus();
}

void TfrmAccountList::btnNewClick()
{
    Guarded([this] {
        m_editor.setWindowTitle(QStringLiteral("アカウントリストに追加"));
        m_editor.setOkCaption(QStringLiteral("追加(&A)"));
        m_editor.ResetFields();
        if (m_editor.exec() != QDialog::Accepted)
            return;
        m_editor.SaveAccount();
        RefreshList();
        QStringList lines;
        for (int i = 0; i < m_ui->lstAcList->count(); ++i)
            lines << m_ui->lstAcList->item(i)->text();
        SelectLine(LineAfterNew(lines, m_editor.accountName()));
    });
}

void TfrmAccountList::btnEditClick()
{
    Guarded([this] {
        m_editor.setWindowTitle(QStringLiteral("アカウントの編集"));
        m_editor.setOkCaption(QStringLiteral("変更(&A)"));
        const int row = selectedIndex();
        // Without a selection the editor is not opened and no error box appears, unlike in
        // btnDeleteClick.
        if (row < 0) {
            QApplication::beep();
            return;
        }
        // The name field is locked, so saving goes to the same account and the list needs no
        // refill. If loading throws, exec() is not reached.
        m_editor.LoadAccount(m_ui->lstAcList->item(row)->text(), false);
        if (m_editor.exec() == QDialog::Accepted)
            m_editor.SaveAccount();
    });
}

void TfrmAccountList::btnDeleteClick()
{
    Guarded([this] {
        const int row = selectedIndex();
        // Guarded shows this as the error box, with -1 in the message.
        if (row < 0)
            throw Error(ListIndexError(row).toStdString());
        const QString name = m_ui->lstAcList->item(row)->text();
        if (!AskConfirmation(this, DeleteQuestion(name)))
            return;
        DeleteAccount(name.toStdString());
        RefreshList();
        SelectLine(0);
    });
}

void TfrmAccountList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window; refilling then would lose the user's selection.
    if (!event->spontaneous())
        Guarded([this] { FormShow(); });
}

void TfrmAccountList::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    for (const AnchoredControl& control : m_anchored)
        control.widget->setGeometry(
            AnchoredRect(control.design, kDesignClient, size(), control.anchors));
}

void TfrmAccountList::keyPressEvent(QKeyEvent* event)
{
    if (!HandleEnterKey(*this, *event))
        QDialog::keyPressEvent(event); // Escape: reject(), like the Close button
}

// Exceptions must not travel through Qt's event loop, so slots and event handlers end them here.
// The message bytes are read as UTF-8.
template <typename F> void TfrmAccountList::Guarded(F&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ShowErrorBox(this, QString::fromUtf8(e.what()));
    }
}

} // namespace velmora
