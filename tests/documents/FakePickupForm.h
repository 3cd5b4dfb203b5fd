#pragma once

#include "core/DocumentKey.h"

#include <QDialog>

// Stands in for the pickup form: the document window sets the document and shows it modally.
class FakePickupForm : public QDialog
{
public:
    DocumentKey document;

    bool execFor(const DocumentKey& key)
    {
        document = key;
        return exec() == Accepted;
    }
};
