#pragma once

#include "LocalityCheck.h"
#include "PickupBinding.h"
#include "PickupPreparation.h"
#include "PickupRecords.h"
#include "widgets/BuiltAtFirstShow.h"

#include <QDate>
#include <QDialog>
#include <QString>

class FanLocalities;
class LimitedTextEdit;
class Messages;
class QButtonGroup;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class TdmCon;
class TdmColvarin;
class TfLocalitatiFanCourier;
class TfProcAwbTerti;

// The modal form that prepares one pickup AWB and its pickup order for a document and generates them. The
// caller opens it with execFor(); its result is Accepted only after the shipment was stored.
class TfAwbFanCourierPreluareTerti : public BuiltAtFirstShow<QDialog>
{
    Q_OBJECT

public:
    TfAwbFanCourierPreluareTerti(TdmCon& dmCon, TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti,
                                 Messages& messages, FanLocalities& localities,
                                 TfLocalitatiFanCourier& fLocalitatiFanCourier, QWidget* parent = nullptr);
    ~TfAwbFanCourierPreluareTerti() override;

    QDate paramDataDoc;
    QString paramTipDoc;
    QString paramNrDoc;

    // Sets the three fields above; the form reads them when it is shown.
    void setDocument(const DocumentKey& key);
    // Shows the form modally for the document; true only when it generated and stored the shipment.
    bool execFor(const DocumentKey& key);

    const PickupFormData& formData() const { return m_data; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    using Awb = AwbTertiRecord;

    void FormShow();
    // The editors are made at the first show, not at start.
    void build() override;
    void ButtonGenerareClick();
    void pickLocality(QString Awb::*localitate, QString Awb::*judet);

    // Each side's locality against the courier's list, in TfAwbFanCourierPreluareTertiLocalities.cpp.
    struct LocalitySide
    {
        QString Awb::*localitate = nullptr;
        QString Awb::*judet = nullptr;
        QLabel* line = nullptr;
        // The pair in the record at the last check, and as it was typed: a line stays while the pair is unchanged.
        std::optional<FanLocality> checked;
        FanLocality typed;
        LocalityVerdict verdict;
        bool listUnreadable = false;
    };
    QLabel* buildLocalityLine(bool sender);
    // After the preparation: both sides checked anew, the list read again if it failed at an earlier opening.
    void checkLocalitiesAtShow();
    // Checks the side's pair when it changed since its last check.
    void checkLocality(LocalitySide& side);
    void showLocalityLine(LocalitySide& side);
    void applySuggestion(LocalitySide& side, const QString& link);
    // Before anything is sent: the operator confirms each pair still not in the list. False for No.
    bool localitiesConfirmed();
    void growForLocalityLines();

    // The panels, in TfAwbFanCourierPreluareTertiPanels.cpp.
    QGroupBox* buildAddressPanel(bool sender);
    QGroupBox* buildShipmentPanel();
    QGroupBox* buildOrderPanel();
    void addLine(QFormLayout* form, const QString& caption, QString Awb::*member);
    void addLocalityLine(QFormLayout* form, const QString& caption, QString Awb::*member, QString Awb::*localitate,
                         QString Awb::*judet);
    template <typename Member>
    void addNumber(QFormLayout* form, const QString& caption, Member member);
    void addMemo(QFormLayout* form, const QString& caption, QString Awb::*member);

    // Records to editors, after the preparation.
    void loadEditors();
    void loadPayerOptions();
    void loadServiceList(QComboBox* combo, const QStringList& items, const QString& value);
    DocumentKey docKey() const;

    TdmCon& m_dmCon;
    TdmColvarin& m_dmColvarin;
    TfProcAwbTerti& m_procAwbTerti;
    Messages& m_messages;
    FanLocalities& m_localities;
    TfLocalitatiFanCourier& m_picker;

    PickupFormData m_data;
    PickupBinding m_binding { this, m_data };

    QLabel* m_docCaption = nullptr;
    QGroupBox* m_awbPanels[3] = {};
    QGroupBox* m_orderPanel = nullptr;
    QPushButton* m_generate = nullptr;
    QComboBox* m_awbService = nullptr;
    QGroupBox* m_payerBox = nullptr;
    QButtonGroup* m_payerGroup = nullptr;
    QComboBox* m_orderService = nullptr;
    QDateEdit* m_pickupDate = nullptr;
    QTimeEdit* m_pickupHourStart = nullptr;
    QTimeEdit* m_pickupHourEnd = nullptr;
    LimitedTextEdit* m_orderObs = nullptr;
    LocalitySide m_localitySides[2];
    // The list failed to be read at this opening: not tried again until the next one.
    bool m_localityListFailed = false;
};
