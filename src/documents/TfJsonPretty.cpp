/*
 * Shows a labelled JSON text, pretty-printed in a fixed-width font, in a modal dialog. showJson
 * stores the label and text, then runs exec. The first show builds the widgets, and FormShow fills
 * them from pLabel and pJsonString. Closing through closeEvent or done empties both strings again.
 */
#include "TfJsonPretty.h"

#include "JsonPrettyPrinter.h"
#include "widgets/ScreenFit.h"
#include "widgets/WindowHeading.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>

TfJsonPretty::TfJsonPretty(QWidget* parent)
    : BuiltAtFirstShow(parent)
{
    setObjectName(QStringLiteral("fJsonPretty"));
    setWindowTitle(QStringLiteral("fJsonPretty"));
    resize(760, 620);
    fitToScreen(this);
}

void TfJsonPretty::build()
{
    auto* layout = new QVBoxLayout(this);

    Label1 = makeWindowHeading(QStringLiteral("Label"), this);
    // The heading can be selected with the mouse and copied.
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Label1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Memo1->setFont(mono);
    layout->addWidget(Memo1, 1);
}

void TfJsonPretty::FormShow()
{
    ensureBuilt();
    Memo1->clear();
    Label1->setText(pLabel);
    Memo1->setPlainText(prettyPrintJson(pJsonString));
}

void TfJsonPretty::FormClose()
{
    pJsonString.clear();
    pLabel.clear();
}

void TfJsonPretty::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as restoring from minimized, does not refill the text.
    if (!event->spontaneous())
        FormShow();
}

void TfJsonPretty::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    FormClose();
}

// Escape and accept/reject end here rather than in closeEvent.
void TfJsonPretty::done(int result)
{
    QDialog::done(result);
    FormClose();
}

void TfJsonPretty::showJson(const QString& label, const QString& text)
{
    pLabel = label;
    pJsonString = text;
    // exec blocks until the dialog closes; FormShow runs from showEvent inside it.
    exec();
}
