/*
 * Sets the process-wide COM security defaults with an impersonation level of impersonate.
 */
#include "core/ComSecurity.h"

#include <objbase.h>

HRESULT SetProcessComSecurity() {
    return CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                                nullptr, EOAC_NONE, nullptr);
}
