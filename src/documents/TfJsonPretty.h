#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

// Shows a JSON text laid out for reading under a heading. The caller fills pJsonString and pLabel and shows it
// modally; closing empties both.
class TfJsonPretty : public QDialog
{
    Q_OBJECT

public:
    explicit TfJsonPretty(QWidget* parent = nullptr);

    QString pJsonString;
    QString pLabel;

    void FormShow();
    void FormClose();

    void done(int result) override;
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The widgets are made at the first show, not at start.
    void ensureBuilt();

    QLabel* Label1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
};
