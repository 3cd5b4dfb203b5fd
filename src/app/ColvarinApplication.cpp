#include "ColvarinApplication.h"

ColvarinApplication::ColvarinApplication(Services services)
    : m_services(std::move(services))
    , m_placements(m_services.windowPlacementsPath)
    , fMenuColvarin(*m_services.messages)
    , dmCon(m_services.settings)
    , m_loginProcess(dmCon, m_services.settings, m_services.title)
    , frmLogin(m_loginProcess, *m_services.messages, m_services.rememberedLoginPath, &fMenuColvarin)
    , fAwbFanCourierPreluareTerti(dmCon, *m_services.messages)
    , m_pickupLauncher(fAwbFanCourierPreluareTerti)
    , m_fanJournal(m_services.journalFolder.isEmpty() ? nullptr
                                                      : std::make_unique<FanJournal>(m_services.journalFolder, &dmCon))
    , fProcAwbTerti(m_services.courierOptions)
    , fRepServCauta(dmCon, fProcAwbTerti, *m_services.messages, m_pickupLauncher, *m_services.fileOpener)
    , dmColvarin(dmCon.conKorlin)
    , fLocalitatiFanCourier(dmCon, *m_services.messages)
    , fVerificareFan(dmCon, dmColvarin, fProcAwbTerti, *m_services.messages)
    , fUrmarireFan(dmCon, dmColvarin, fProcAwbTerti, *m_services.messages, fRepServCauta)
    , fJurnalFan(m_fanJournal ? std::make_unique<TfJurnalFan>(*m_fanJournal, fJsonPretty, *m_services.messages)
                              : nullptr)
{
    wire();
    CourierWait::install(&m_courierWait);
}

ColvarinApplication::~ColvarinApplication()
{
    CourierWait::install(nullptr);
}

void ColvarinApplication::wire()
{
    fMenuColvarin.wire(dmCon, dmColvarin, frmLogin, [this] { fRepServCauta.showOrRaise(); });
    fAwbFanCourierPreluareTerti.wire(dmColvarin, fProcAwbTerti, fLocalitatiFanCourier);
    fRepServCauta.wire(dmColvarin, fJsonPretty);
    QObject::connect(&fRepServCauta, &TfRepServCauta::verificationRequested, &fVerificareFan,
                     &TfVerificareFan::showOrRaise);
    QObject::connect(&fRepServCauta, &TfRepServCauta::followUpRequested, &fUrmarireFan, &TfUrmarireFan::showOrRaise);
    fRepServCauta.setFollowUpCounter(
        [this](const StatusRefresh::Outcome& outcome) { return fUrmarireFan.passDone(outcome); });
    if (fJurnalFan) {
        fProcAwbTerti.setJournal(m_fanJournal.get());
        QObject::connect(&fRepServCauta, &TfRepServCauta::journalRequested, fJurnalFan.get(),
                         &TfJurnalFan::showOrRaise);
    }

    m_placements.remember(&fMenuColvarin);
    m_placements.remember(&frmLogin);
    m_placements.remember(&fAwbFanCourierPreluareTerti, WindowPlacements::Size::NotBelowSizeHint);
    m_placements.remember(&fRepServCauta);
    m_placements.remember(&fLocalitatiFanCourier);
    m_placements.remember(&fJsonPretty);
    m_placements.remember(&fVerificareFan);
    m_placements.remember(&fUrmarireFan);
    if (fJurnalFan)
        m_placements.remember(fJurnalFan.get());
}
