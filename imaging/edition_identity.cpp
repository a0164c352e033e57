/*
 * Keeps the running edition in one atomic with relaxed loads and stores; it reads Calvether until
 * set.
 */
#include "edition_identity.h"

#include <atomic>

namespace {
std::atomic<Edition> g_edition{Edition::Calvether};
}

Edition CurrentEdition() { return g_edition.load(std::memory_order_relaxed); }

void SetCurrentEdition(Edition edition) { g_edition.store(edition, std::memory_order_relaxed); }
