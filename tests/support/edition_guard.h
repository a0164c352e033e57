// Runs a test as one edition and gives the old one back afterwards.
#pragma once

#include "imaging/edition_identity.h"

class EditionGuard {
public:
    explicit EditionGuard(Edition edition) : m_old(CurrentEdition()) { SetCurrentEdition(edition); }
    ~EditionGuard() { SetCurrentEdition(m_old); }
    EditionGuard(const EditionGuard&) = delete;
    EditionGuard& operator=(const EditionGuard&) = delete;

private:
    Edition m_old;
};
