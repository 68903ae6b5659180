// The readers of the tax authority's reply messages, one of them chosen when the target is built
// (MENSAGEM).
#include "FuzzComum.h"
#include "nfe/messages/pcnRetCancNFe.h"
#include "nfe/messages/pcnRetAdmCSCNFCe.h"
#include "nfe/messages/pcnRetConsCad.h"
#include "nfe/messages/pcnRetConsNFeDest.h"
#include "nfe/messages/pcnRetConsReciNFe.h"
#include "nfe/messages/pcnRetConsSitNFe.h"
#include "nfe/messages/pcnRetConsStatServ.h"
#include "nfe/messages/pcnRetDistDFeInt.h"
#include "nfe/messages/pcnRetDownloadNFe.h"
#include "nfe/messages/pcnRetEnvEventoNFe.h"
#include "nfe/messages/pcnRetEnvNFe.h"
#include "nfe/messages/pcnRetInutNFe.h"

namespace {

// T is a reply reader. A new one is built on each call, so no field of an earlier input is left in
// it.
template <typename T>
void Le(const std::string& texto) {
    fuzz::Recusavel([&] {
        T r;
        r.Leitor().Arquivo = texto;
        // The readers spell the method either LerXml or LerXML. The test is made at compile time
        // for each T, and a type with neither name fails to build in the else branch.
        if constexpr (requires { r.LerXml(); }) {
            r.LerXml();
        } else {
            r.LerXML();
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const std::string texto = fuzz::Texto(dados, tamanho);
    // MENSAGEM is fixed by the build, so one target runs one reader. A value outside 0 to 11
    // matches no case and nothing is read; renumbering the cases changes what an existing target
    // reads.
    switch (MENSAGEM) {
        case 0: Le<nfe::TRetConsStatServ>(texto); break;
        case 1: Le<nfe::TretEnvNFe>(texto); break;
        case 2: Le<nfe::TRetConsReciNFe>(texto); break;
        case 3: Le<nfe::TRetConsSitNFe>(texto); break;
        case 4: Le<nfe::TRetEventoNFe>(texto); break;
        case 5: Le<nfe::TRetInutNFe>(texto); break;
        case 6: Le<nfe::TRetCancNFe>(texto); break;
        case 7: Le<nfe::TRetConsCad>(texto); break;
        case 8: Le<nfe::TRetConsNFeDest>(texto); break;
        case 9: Le<nfe::TRetDownloadNFe>(texto); break;
        case 10: Le<nfe::TRetDistDFeInt>(texto); break;
        case 11: Le<nfe::TRetAdmCSCNFCe>(texto); break;
    }
    return 0;
}
