#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmAccountEdit;
}

namespace velmora {

// The modal dialog in which one server account is entered or changed. It only moves values
// between its fields and an account file; callers set the captions, prepare the fields with
// ResetFields or LoadAccount, exec() it, and call SaveAccount after it closed with Accepted.
class TfrmAccountEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAccountEdit(QWidget* parent = nullptr);
    ~TfrmAccountEdit() override;

    // The defaults of a new account; enables the name field again.
    void ResetFields();
    // Fills the fields from the account's file; a missing file or key leaves its field empty.
    // Throws Error when the file's credentials cannot be decrypted.
    void LoadAccount(const QString& name, bool nameEditable);
    // Writes the fields, exactly as typed, to the account named by the name field.
    // Throws Error("<path> に書き込めません") when the file cannot be written.
    void SaveAccount();

    void setOkCaption(const QString& caption);
    QString okCaption() const;
    // The name field's text: the account that SaveAccount writes.
    QString accountName() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmAccountEdit> m_ui;
};

} // namespace velmora
