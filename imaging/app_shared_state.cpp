/*
 * Hands every caller the same shared state instance, built on the first call.
 */
#include "app_shared_state.h"

AppSharedState& AppState()
{
    static AppSharedState state;
    return state;
}
