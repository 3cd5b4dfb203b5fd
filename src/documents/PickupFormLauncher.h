#pragma once

#include "DocumentLists.h"

#include <QDialog>

// How the document window reaches the pickup form: the document key set, the form shown modally.
class PickupFormLauncher
{
public:
    virtual ~PickupFormLauncher() = default;
    // True only when the form generated and stored a shipment for the document.
    virtual bool execFor(const DocumentKey& key) = 0;
};

// The pickup form itself, or any modal dialog with its three document fields.
template <typename Form>
class ModalPickupForm final : public PickupFormLauncher
{
public:
    explicit ModalPickupForm(Form& form)
        : m_form(form)
    { }

    bool execFor(const DocumentKey& key) override
    {
        m_form.paramDataDoc = key.dataDoc;
        m_form.paramTipDoc = key.tipDoc;
        m_form.paramNrDoc = key.nrDoc;
        return m_form.exec() == QDialog::Accepted;
    }

private:
    Form& m_form;
};
