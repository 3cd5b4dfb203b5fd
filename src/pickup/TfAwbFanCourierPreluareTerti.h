#pragma once

#include "PickupBinding.h"
#include "PickupPreparation.h"
#include "PickupRecords.h"
#include "widgets/BuiltAtFirstShow.h"

#include <QDate>
#include <QDialog>
#include <QString>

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
    TfAwbFanCourierPreluareTerti(TdmCon& dmCon, Messages& messages, QWidget* parent = nullptr);
    // A form alone, wired at once.
    TfAwbFanCourierPreluareTerti(TdmCon& dmCon, TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti,
                                 Messages& messages, TfLocalitatiFanCourier& fLocalitatiFanCourier,
                                 QWidget* parent = nullptr);
    ~TfAwbFanCourierPreluareTerti() override;

    // What the form uses besides the connections; given once, before the form is shown.
    void wire(TdmColvarin& dmColvarin, TfProcAwbTerti& procAwbTerti, TfLocalitatiFanCourier& fLocalitatiFanCourier);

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
    using A = AwbTertiRecord;

    void FormShow();
    // The editors are made at the first show, not at start.
    void build() override;
    void ButtonGenerareClick();
    void pickLocality(QString A::*localitate, QString A::*judet);

    // The panels, in TfAwbFanCourierPreluareTertiPanels.cpp.
    QGroupBox* buildAddressPanel(bool sender);
    QGroupBox* buildShipmentPanel();
    QGroupBox* buildOrderPanel();
    void addLine(QFormLayout* form, const QString& caption, QString A::*member);
    void addLocalityLine(QFormLayout* form, const QString& caption, QString A::*member, QString A::*localitate,
                         QString A::*judet);
    template <typename Member>
    void addNumber(QFormLayout* form, const QString& caption, Member member);
    void addMemo(QFormLayout* form, const QString& caption, QString A::*member);

    // Records to editors, after the preparation.
    void loadEditors();
    void loadPayerOptions();
    void loadServiceList(QComboBox* combo, const QStringList& items, const QString& value);
    DocumentKey docKey() const;

    TdmCon& m_dmCon;
    TdmColvarin* m_dmColvarin = nullptr;
    TfProcAwbTerti* m_procAwbTerti = nullptr;
    Messages& m_messages;
    TfLocalitatiFanCourier* m_picker = nullptr;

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
};
