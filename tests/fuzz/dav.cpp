// The DAV / pre-sale text import: the "|"-separated N, I and P lines read, checked and stored
// as orders, all of a file or none.
#include "BancoFuzz.h"
#include "FuzzComum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static fuzz::TBanco banco;
    banco.quendor->PAFECF->gCaixa = "001";
    const std::string arquivo = banco.pasta + "dav.txt";
    rtl::WriteFileBytes(arquivo, fuzz::Texto(dados, tamanho));
    fuzz::Recusavel([&] { banco.quendor->CarregaDadosClientDataSet(arquivo); });
    banco.conn.ExecuteDirect("delete from pedido_formapag");
    banco.conn.ExecuteDirect("delete from pedido_itens");
    banco.conn.ExecuteDirect("delete from pedido");
    return 0;
}
