#include "ColvarinApplication.h"

ColvarinApplication::ColvarinApplication(Services services)
    : m_services(std::move(services))
    , m_loginProcess(dmCon, m_services.settings, m_services.title)
    , m_pickupLauncher(fAwbFanCourierPreluareTerti)
    , fMenuColvarin(dmCon, dmColvarin, frmLogin, *m_services.messages, [this] { fRepServCauta.showOrRaise(); })
    , dmCon(m_services.settings)
    , frmLogin(m_loginProcess, *m_services.messages, m_services.rememberedLoginPath, &fMenuColvarin)
    , fAwbFanCourierPreluareTerti(dmCon, dmColvarin, fProcAwbTerti, *m_services.messages, fLocalitatiFanCourier)
    , fProcAwbTerti(m_services.courierOptions)
    , fRepServCauta(dmCon, dmColvarin, fProcAwbTerti, *m_services.messages, m_pickupLauncher, fJsonPretty,
                    *m_services.fileOpener)
    , dmColvarin(dmCon.conKorlin)
    , fLocalitatiFanCourier(dmCon, *m_services.messages)
    , fVerificareFan(dmCon, dmColvarin, fProcAwbTerti, *m_services.messages)
{
    CourierWait::install(&m_courierWait);
    QObject::connect(&fRepServCauta, &TfRepServCauta::verificationRequested, &fVerificareFan,
                     &TfVerificareFan::showOrRaise);
}

ColvarinApplication::~ColvarinApplication()
{
    CourierWait::install(nullptr);
}
