#pragma once

#include <QDialog>

#include <memory>
#include <string>

namespace Ui {
class TfrmAccountEdit;
}

namespace velmora {

class AccountForm;
struct AccountFields;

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
    // name is the store's bytes (an older folder's Shift-JIS file name is no UTF-8 and is shown
    // with replacement characters). Throws Error when the credentials cannot be decrypted.
    void LoadAccount(const std::string& name, bool nameEditable);
    // Writes the fields, exactly as typed, to the account named by the name field; while the
    // name cannot be edited, to the loaded account's file by its own bytes.
    // Throws Error("<path> に書き込めません") when the file cannot be written.
    void SaveAccount();

    void setOkCaption(const QString& caption);
    QString okCaption() const;
    // The account that SaveAccount writes, as the store's bytes.
    std::string accountName() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmAccountEdit> m_ui;
    // The loaded account's name as the store gave it; used while the name field is disabled.
    std::string m_loadedName;
    void btnAdvancedClick();
    void ShowFields(const AccountFields& fields);

    // What the file holds that the form shows no field for: kept as loaded unless changed in the
    // advanced dialog.
    std::unique_ptr<AccountForm> m_form;
};

} // namespace velmora
