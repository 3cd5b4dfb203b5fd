/*
 * Builds every module and window of a run in the header's member order. wire() then connects the
 * windows' requests to the slots that show neighbouring windows and registers each window with the
 * placement store. The constructor also installs two static hooks, the courier wait and the
 * grid-export error display. They point into this object, so the destructor removes them before
 * its members are destroyed.
 */
#include "ColvarinApplication.h"

#include "widgets/GridExport.h"

// services is moved into m_services first, so every later initializer reads m_services and never
// the moved-from parameter. The members are built in declaration order whatever order is written
// here.
ColvarinApplication::ColvarinApplication(Services services)
    : m_services(std::move(services))
    , m_placements(m_services.windowPlacementsPath)
    , fMenuColvarin(*m_services.messages)
    , dmCon(m_services.settings)
    , m_loginProcess(dmCon, m_services.settings, m_services.title)
    , frmLogin(m_loginProcess, *m_services.messages, m_services.rememberedLoginPath, &fMenuColvarin)
    , m_fanJournal(m_services.journalFolder.isEmpty() ? nullptr
                                                      : std::make_unique<FanJournal>(m_services.journalFolder, &dmCon))
    , fProcAwbTerti(m_services.courierOptions)
    , dmColvarin(dmCon.conKorlin)
    , m_localities(dmCon.conKorlinGen)
    , fLocalitatiFanCourier(dmCon, m_localities, *m_services.messages)
    , fAwbFanCourierPreluareTerti(dmCon, dmColvarin, fProcAwbTerti, *m_services.messages, m_localities,
                                  fLocalitatiFanCourier)
    , m_pickupLauncher(fAwbFanCourierPreluareTerti)
    , m_desk(dmCon, dmColvarin, fProcAwbTerti)
    , fRepServCauta(m_desk, dmCon, *m_services.messages, m_pickupLauncher, fJsonPretty, *m_services.fileOpener)
    , fVerificareFan(dmCon, dmColvarin, fProcAwbTerti, *m_services.messages)
    , fUrmarireFan(m_desk, dmCon, dmColvarin, fProcAwbTerti, *m_services.messages)
    , fJurnalFan(m_fanJournal ? std::make_unique<TfJurnalFan>(*m_fanJournal, fJsonPretty, *m_services.messages)
                              : nullptr)
    , fCostFan(dmCon, dmColvarin, fProcAwbTerti, *m_services.messages)
{
    wire();
    CourierWait::install(&m_courierWait);
    // The lambda captures the Messages pointer by value, not this.
    GridExport::installErrorDisplay([messages = m_services.messages](QWidget* parent, const QString& message) {
        messages->error(parent, message);
    });
}

ColvarinApplication::~ColvarinApplication()
{
    // The hooks are cleared first, so no export error or courier wait can reach members that are
    // about to be destroyed.
    GridExport::installErrorDisplay({});
    CourierWait::install(nullptr);
}

void ColvarinApplication::connectNeighbours(TfRepServCauta& documents, TfVerificareFan& verification,
                                            TfUrmarireFan& followUp)
{
    QObject::connect(&documents, &TfRepServCauta::verificationRequested, &verification, &TfVerificareFan::showOrRaise);
    QObject::connect(&documents, &TfRepServCauta::followUpRequested, &followUp, &TfUrmarireFan::showOrRaise);
}

void ColvarinApplication::wire()
{
    fMenuColvarin.wire(dmCon, dmColvarin, frmLogin);
    QObject::connect(&fMenuColvarin, &TfMenuColvarin::documentsRequested, &fRepServCauta, &TfRepServCauta::showOrRaise);
    connectNeighbours(fRepServCauta, fVerificareFan, fUrmarireFan);
    QObject::connect(&fRepServCauta, &TfRepServCauta::costsRequested, &fCostFan, &TfCostFan::showOrRaise);
    QObject::connect(&fCostFan, &TfCostFan::documentRequested, &m_desk, &ShipmentDesk::showDocument);
    // fJurnalFan exists exactly when m_fanJournal does. The client gets the journal only in that
    // case.
    if (fJurnalFan) {
        fProcAwbTerti.setJournal(m_fanJournal.get());
        QObject::connect(&fRepServCauta, &TfRepServCauta::journalRequested, fJurnalFan.get(),
                         &TfJurnalFan::showOrRaise);
    }

    m_placements.remember(&fMenuColvarin);
    m_placements.remember(&frmLogin);
    // Only the pickup form is registered with NotBelowSizeHint; every other window uses the
    // default.
    m_placements.remember(&fAwbFanCourierPreluareTerti, WindowPlacements::Size::NotBelowSizeHint);
    m_placements.remember(&fRepServCauta);
    m_placements.remember(&fLocalitatiFanCourier);
    m_placements.remember(&fJsonPretty);
    m_placements.remember(&fVerificareFan);
    m_placements.remember(&fUrmarireFan);
    if (fJurnalFan)
        m_placements.remember(fJurnalFan.get());
    m_placements.remember(&fCostFan);
}
