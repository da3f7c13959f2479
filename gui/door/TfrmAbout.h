#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmAbout;
}

namespace velmora {

// The about box: the program's name, a credit line and a web address next to a door.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
    ~TfrmAbout() override;

    QString labelText() const;

public slots:
    // Escape and the frame's close box close it as OK does: the box only informs.
    void reject() override;

private:
    void FormCreate();

    std::unique_ptr<Ui::TfrmAbout> ui;
};

} // namespace velmora
