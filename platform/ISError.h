#pragma once

#include <QString>

// An error as a value: what failed (domain, code) and the two texts an error alert shows.
// Plain value type; safe to copy between threads. Here, below every folder that reports one;
// each subsystem keeps its domains and codes beside it (catalogue/ISError.h, ...).
struct ISError
{
    QString domain;
    int code = 0;
    QString description;
    QString failureReason;

    bool isNull() const { return domain.isEmpty() && code == 0; }
};
