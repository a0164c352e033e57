/*
 * Keeps the installed profile in an atomic pointer. InstallEdition sets the edition and templates
 * before publishing it, and ActiveEdition aborts when none is installed.
 */
#include "edition_profile.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<const EditionProfile*> g_profile{nullptr};
}

void InstallEdition(const EditionProfile& profile)
{
    SetCurrentEdition(profile.edition);
    res::RegisterEditionTemplates(*profile.templates);
    g_profile = &profile;
}

const EditionProfile& ActiveEdition()
{
    const EditionProfile* profile = g_profile.load();
    if (profile == nullptr) {
        std::fprintf(stderr, "no edition installed\n");
        std::abort();
    }
    return *profile;
}
