// The IBPT web API's JSON reply, from a server on loopback, as the till reads a product's and a
// service's approximate taxes from it.
#include "FuzzComum.h"
#include "ServidorHttp.h"
#include "paf/BrioIBPTax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static fuzz::TServidorHttp servidor;
    servidor.Corpo(fuzz::Texto(dados, tamanho), "application/json");
    fuzz::Recusavel([&] {
        paf::TBrioIBPTax ibpt;
        ibpt.URLAPI = servidor.Url("");
        ibpt.Token = "TOKEN";
        ibpt.CNPJEmpresa = "11222333000181";
        ibpt.API_ConsultarProduto("22021000", "SP", 0, "1", "AGUA", "UN", 2.5, "7891234567895");
        ibpt.API_ConsultarServico("0107", "SP", "SERVICO", "UN", 10);
    });
    return 0;
}
