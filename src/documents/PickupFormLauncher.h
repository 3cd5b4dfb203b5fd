#pragma once

#include "DocumentLists.h"

// How the document window reaches the pickup form: the document key set, the form shown modally.
class PickupFormLauncher
{
public:
    virtual ~PickupFormLauncher() = default;
    // True only when the form generated and stored a shipment for the document.
    virtual bool execFor(const DocumentKey& key) = 0;
};

// The pickup form itself, or any stand-in with the same execFor().
template <typename Form>
class ModalPickupForm final : public PickupFormLauncher
{
public:
    explicit ModalPickupForm(Form& form)
        : m_form(form)
    { }

    bool execFor(const DocumentKey& key) override { return m_form.execFor(key); }

private:
    Form& m_form;
};
