// The tag reader and the NF-e document reader over any text.
#include "FuzzComum.h"
#include "dfe/pcnLeitor.h"
#include "nfe/model/pcnNFe.h"
#include "nfe/xml/pcnNFeR.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const std::string texto = fuzz::Texto(dados, tamanho);
    fuzz::Recusavel([&] {
        dfe::TLeitor l;
        l.Arquivo = texto;
        // i asks for the first, second and third det group in turn; the first empty extraction
        // ends the loop, so the field reads inside run only after a group was found.
        for (int i = 1; i <= 3 && !l.rExtrai(1, "det", "", i).empty(); ++i) {
            l.rAtributo("nItem");
            l.rCampo(dfe::tcStr, "xProd");
            l.rCampo(dfe::tcDe2, "vProd");
            l.rCampo(dfe::tcDatHor, "dhEmi");
            l.rExtrai(2, "prod");
        }
        dfe::DecodificarEntidadesXML(texto);
    });
    // The same text again with new objects, so nothing left in l reaches this reading.
    fuzz::Recusavel([&] {
        nfe::TNFe nota;
        nfe::TNFeR r(nota);
        r.Leitor().Arquivo = texto;
        r.LerXml();
    });
    return 0;
}
