/*
 * Runs the account list dialog: a showing by the program rereads the account folder, refills the
 * list and selects the active account, and the buttons add, edit or delete accounts through one
 * borrowed edit dialog. Each line shows its name as text but carries the stored bytes, and edits
 * and deletions go by those bytes. The button handlers and the showing run inside Guarded, so an
 * Error thrown midway skips the steps left. A refill ends with nothing selected, so whoever
 * refills must select a line next.
 */
#include "gui/accounts/TfrmAccountList.h"

#include "accounts/AccountListLogic.h"
#include "accounts/AccountStore.h"
#include "gui/accounts/TfrmAccountEdit.h"
#include "gui/widgets/Anchors.h"
#include "gui/widgets/ConfirmBox.h"
#include "gui/widgets/DialogFont.h"
#include "gui/widgets/DialogKeys.h"
#include "gui/widgets/Guarded.h"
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
// Width 120 - 2 * 4 = 112; height 200 - 23 - 4 = 173.
constexpr QSize kMinimumClient(112, 173);

} // namespace

// The editor is kept by reference and reused for every add and edit, so it must outlive this
// dialog.
TfrmAccountList::TfrmAccountList(TfrmAccountEdit& editor, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TfrmAccountList>()), m_editor(editor)
{
    m_ui->setupUi(this);
    setFont(DialogFont());
    setMinimumSize(kMinimumClient);
    move(298, 195);

    const Anchors topRight = Anchor::Top | Anchor::Right;
    // Taken right after setupUi, while the controls still have their designed places. Until this
    // is filled, resizeEvent has nothing to move.
    m_anchored = {
        {m_ui->lstAcList, m_ui->lstAcList->geometry(), Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom},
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
        // Selecting the current item raises this signal again, but then the selection is no longer
        // empty and it ends there. After a refill there is no current item, so the list may stay
        // unselected.
        if (list->selectedItems().isEmpty() && list->currentItem())
            list->currentItem()->setSelected(true);
    });
}

// Defined here because unique_ptr needs the complete Ui type, which only the generated header
// provides.
TfrmAccountList::~TfrmAccountList() = default;

void TfrmAccountList::RefreshList()
{
    QListWidget* list = m_ui->lstAcList;
    list->hide(); // drawn once per refill, not once per line
    list->clear();
    for (const std::string& name : ListAccountNames()) {
        // Shown as text, carried as bytes: a name that is not UTF-8 still opens its own file.
        auto* item = new QListWidgetItem(QString::fromStdString(name), list);
        item->setData(Qt::UserRole, QByteArray::fromStdString(name));
    }
    list->setCurrentRow(-1);
    list->show();
}

int TfrmAccountList::selectedIndex() const
{
    const QList<QListWidgetItem*> selected = m_ui->lstAcList->selectedItems();
    return selected.isEmpty() ? -1 : m_ui->lstAcList->row(selected.first());
}

std::string TfrmAccountList::selectedName() const
{
    const int row = selectedIndex();
    return row < 0 ? std::string() : LineName(row);
}

// The row must exist, since item() gives null for any other; callers pass selectedIndex() after
// checking it, or count below count().
std::string TfrmAccountList::LineName(int row) const
{
    return m_ui->lstAcList->item(row)->data(Qt::UserRole).toByteArray().toStdString();
}

QListWidget* TfrmAccountList::lstAcList() const { return m_ui->lstAcList; }

void TfrmAccountList::SelectLine(int index)
{
    QListWidget* list = m_ui->lstAcList;
    // An index outside the list means no selection, so SelectLine(0) is also right for a list that
    // has just become empty.
    if (index >= 0 && index < list->count())
        list->setCurrentRow(index);
    else
        list->setCurrentRow(-1);
}

void TfrmAccountList::FormShow()
{
    RefreshList();
    int line = 0;
    for (int i = 0; i < m_ui->lstAcList->count(); ++i) {
        // Compared as stored bytes, because two names that are not UTF-8 could look alike once
        // shown with replacement characters.
        if (LineName(i) == m_activeAccount) {
            line = i;
            break;
        }
    }
    SelectLine(line);
    m_ui->lstAcList->setFocus();
}

void TfrmAccountList::btnNewClick()
{
    Guarded(this, [this] {
        m_editor.setWindowTitle(QStringLiteral("アカウントリストに追加"));
        m_editor.setOkCaption(QStringLiteral("追加(&A)"));
        m_editor.ResetFields();
        if (m_editor.exec() != QDialog::Accepted)
            return;
        // If the save throws, the refill is skipped and the list keeps its lines and selection.
        m_editor.SaveAccount();
        RefreshList();
        // Collected after the refill, so the names stand in the new listing order and the index
        // from LineAfterNew fits the lines shown.
        std::vector<std::string> lines;
        for (int i = 0; i < m_ui->lstAcList->count(); ++i)
            lines.push_back(LineName(i));
        SelectLine(LineAfterNew(lines, m_editor.accountName()));
    });
}

void TfrmAccountList::btnEditClick()
{
    Guarded(this, [this] {
        m_editor.setWindowTitle(QStringLiteral("アカウントの編集"));
        m_editor.setOkCaption(QStringLiteral("変更(&A)"));
        const int row = selectedIndex();
        if (row < 0) {
            QApplication::beep();
            return;
        }
        // With the name locked, the save goes back to the same file, so the list needs no refill
        // and the selection stays.
        m_editor.LoadAccount(LineName(row), false);
        if (m_editor.exec() == QDialog::Accepted)
            m_editor.SaveAccount();
    });
}

void TfrmAccountList::btnDeleteClick()
{
    Guarded(this, [this] {
        const int row = selectedIndex();
        if (row < 0)
            throw Error(ListIndexError(row));
        // A copy, taken before the refill destroys the item it came from.
        const std::string name = LineName(row);
        if (!AskConfirmation(this, QString::fromStdString(DeleteQuestion(name))))
            return;
        DeleteAccount(name);
        RefreshList();
        SelectLine(0);
    });
}

void TfrmAccountList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimized window;
    // refilling then would lose the user's selection.
    if (!event->spontaneous())
        Guarded(this, [this] { FormShow(); });
}

void TfrmAccountList::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Worked out from the designed rectangle each time, not from the present one, so repeated
    // resizing adds up no error.
    for (const AnchoredControl& control : m_anchored)
        control.widget->setGeometry(AnchoredRect(control.design, kDesignClient, size(), control.anchors));
}

void TfrmAccountList::keyPressEvent(QKeyEvent* event)
{
    if (!HandleEnterKey(*this, *event))
        QDialog::keyPressEvent(event); // Escape: reject(), like the Close button
}

} // namespace velmora
