#pragma once

#include "gui/widgets/Anchors.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QListWidget;

namespace Ui {
class TfrmAccountList;
}

namespace velmora {

class TfrmAccountEdit;

// The modal dialog that lists the server accounts and adds, edits and deletes them through
// the edit dialog it is given. Its result is always Rejected; what matters after it closed
// is selectedIndex(), the position of the selected account in the listing order.
class TfrmAccountList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAccountList(TfrmAccountEdit& editor, QWidget* parent = nullptr);
    ~TfrmAccountList() override;

    // Refills the list from the account folder (hidden meanwhile); afterwards nothing is
    // selected. Throws Error when the folder cannot be listed; the list then stays hidden.
    void RefreshList();
    // The account in effect where the list is opened from: each showing selects its line, so
    // closing the list without a click keeps it. Line 0 when it is empty or not listed.
    void setActiveAccount(const std::string& name) { m_activeAccount = name; }
    // The selected line, or -1 when none is (only when the list is empty).
    int selectedIndex() const;
    // The selected line's account name as the store's bytes; empty when nothing is selected.
    std::string selectedName() const;
    QListWidget* lstAcList() const;

public slots:
    void btnNewClick();
    void btnEditClick();
    void btnDeleteClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void SelectLine(int index);
    // The account name of a line, as the store gave it (the line shows it as text).
    std::string LineName(int row) const;

    struct AnchoredControl {
        QWidget* widget;
        QRect design; // as placed in the designed client area
        Anchors anchors;
    };

    std::unique_ptr<Ui::TfrmAccountList> m_ui;
    std::vector<AnchoredControl> m_anchored;
    TfrmAccountEdit& m_editor;
    std::string m_activeAccount; // the store's bytes
};

} // namespace velmora
