/*
 * Builds the shared test credentials once, on first use, and locates the schema folder.
 */
#include "tests/dfe/DFeTestSupport.h"

namespace dfeteste {

const Credenciais& Cred() {
    static const Credenciais c;
    return c;
}

std::string PastaSchemas() { return std::string(QUENDOR_SHARED_DIR) + "/schemas/nfe/PL_008i2/"; }

}  // namespace dfeteste
