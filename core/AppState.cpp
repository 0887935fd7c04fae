/*
 * Holds the one shared state object, built on the first call.
 */
#include "core/AppState.h"

AppStateData& AppState() {
    static AppStateData state;
    return state;
}
