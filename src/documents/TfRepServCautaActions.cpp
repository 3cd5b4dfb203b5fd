/*
 * Wires the document window's shipment buttons to their handlers and sets the "Gaseste" tab order.
 * Each handler first calls ensureBuilt, because it can be called before the window is ever shown.
 * It then does its work inside runGuarded, so a thrown error reaches the operator through
 * m_messages. The work itself is handed to m_desk and its actions(). Results come back as an
 * information message, the JSON dialog or a file opened by m_fileOpener.
 */
#include "FileOpener.h"
#include "PickupFormLauncher.h"
#include "RefreshProgress.h"
#include "TfJsonPretty.h"
#include "TfRepServCauta.h"
#include "app/Messages.h"
#include "core/AppError.h"

#include <QLineEdit>
#include <QPushButton>

void TfRepServCauta::connectActions()
{
    connect(ButtonPreluareStatus, &QPushButton::clicked, this, &TfRepServCauta::ButtonPreluareStatusClick);
    connect(ButtonVizualizeazaStatusAWB, &QPushButton::clicked, this,
            &TfRepServCauta::ButtonVizualizeazaStatusAWBClick);
    connect(ButtonGenAwbRidicare, &QPushButton::clicked, this, &TfRepServCauta::ButtonGenAwbRidicareClick);
    connect(ButtonPrintPdfAwb, &QPushButton::clicked, this, &TfRepServCauta::ButtonPrintPdfAwbClick);
    connect(ButtonPrintAwbSelectate, &QPushButton::clicked, this, &TfRepServCauta::ButtonPrintAwbSelectateClick);
    connect(ButtonVeziJsonAwb, &QPushButton::clicked, this, &TfRepServCauta::ButtonVeziJsonAwbClick);
    connect(ButtonVeziJsonCmd, &QPushButton::clicked, this, &TfRepServCauta::ButtonVeziJsonCmdClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfRepServCauta::BitBtn1Click);
    connect(ButtonGaseste, &QPushButton::clicked, this, &TfRepServCauta::ButtonGasesteClick);
    // Return in the search field clicks ButtonGaseste, so both paths go through
    // ButtonGasesteClick.
    connect(EditGaseste, &QLineEdit::returnPressed, ButtonGaseste, &QPushButton::click);
    // The operator's habit: Tab goes from the period's search to "Gaseste".
    setTabOrder(ButtonCauta, EditGaseste);
    // Chained with the line above: Tab goes ButtonCauta, then EditGaseste, then ButtonGaseste.
    setTabOrder(EditGaseste, ButtonGaseste);
}

void TfRepServCauta::ButtonPreluareStatusClick()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] {
        // Declared outside the inner block so the text outlives the progress window.
        QString message;
        {
            // Gone before the final message or the error box.
            RefreshProgress progress(this);
            // Both callbacks forward to the progress window, and their return values go back to
            // refreshAllStatuses.
            message = m_desk.refreshAllStatuses(
                [&progress](int current, int total) { return progress.update(current, total); },
                [&progress](int status, std::chrono::seconds wait) { return progress.waitBusy(status, wait); });
        }
        m_messages.information(this, message);
    });
}

void TfRepServCauta::showFollowUpCount(const ShipmentDesk::FollowUpCount& count)
{
    ensureBuilt();
    // Example: 12 lines with 3 unread gives "De urmarit (12, 3 necitite)"; with 0 unread it gives
    // "De urmarit (12)".
    ButtonDeUrmarit->setText(count.unread > 0
                                 ? QStringLiteral("De urmarit (%1, %2 necitite)").arg(count.lines).arg(count.unread)
                                 : QStringLiteral("De urmarit (%1)").arg(count.lines));
}

void TfRepServCauta::ButtonVizualizeazaStatusAWBClick()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] { showJson(m_desk.actions().refreshCurrentStatus()); });
}

void TfRepServCauta::ButtonGenAwbRidicareClick()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] {
        const DocumentKey key = m_desk.actions().prepareGeneration();
        // When execFor returns false, generationDone and the message are both skipped.
        if (!m_pickupForm.execFor(key))
            return;
        m_desk.actions().generationDone();
        m_messages.information(this, ShipmentActions::generatedMessage);
    });
}

void TfRepServCauta::ButtonPrintPdfAwbClick()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] {
        const QString path = m_desk.actions().downloadLabel();
        // A failure to open the file becomes an AppError, so runGuarded shows it like any other
        // error.
        if (!m_fileOpener.open(path))
            throw AppError(ShipmentActions::noPdfViewerMessage(path));
    });
}

void TfRepServCauta::ButtonVeziJsonAwbClick()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] { showJson(m_desk.actions().awbJson()); });
}

void TfRepServCauta::ButtonVeziJsonCmdClick()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] { showJson(m_desk.actions().orderJson()); });
}

void TfRepServCauta::BitBtn1Click()
{
    ensureBuilt();
    runGuarded(m_messages, this, [this] {
        // deleteShipment calls back to show the refusal as an error, then asks the question; the
        // operator's answer is returned to it.
        m_desk.actions().deleteShipment([this](const QString& refusal, const QString& question) {
            m_messages.error(this, refusal);
            return m_messages.question(this, question);
        });
    });
}

void TfRepServCauta::showJson(const JsonView& view)
{
    // The dialog is modal, so this returns only after the operator closes it.
    m_jsonPretty.showJson(view.label, view.text);
}
