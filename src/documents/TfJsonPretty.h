#pragma once

#include "widgets/BuiltAtFirstShow.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;

// Shows a JSON text laid out for reading under a heading, modally, through showJson(); closing empties
// pJsonString and pLabel.
class TfJsonPretty : public BuiltAtFirstShow<QDialog>
{
    Q_OBJECT

public:
    explicit TfJsonPretty(QWidget* parent = nullptr);

    QString pJsonString;
    QString pLabel;

    // Sets pLabel and pJsonString and shows them modally.
    void showJson(const QString& label, const QString& text);

    void FormShow();
    void FormClose();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The widgets are made at the first show, not at start.
    void build() override;

    QLabel* Label1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
};
