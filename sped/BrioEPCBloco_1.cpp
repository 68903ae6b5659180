/*
 * Writes block 1 by walking the 1900 records under 1001 in the order they were created, one line
 * each, with the fields put out as stored and no Check.
 */
#include "sped/BrioEPCBloco_1.h"

namespace sped::epc {

void TBloco_1::WriteRegistros() {
    Cada(FRegistro1001->Registro1900, [&](const TRegistro1900& r) {
        AddLinha("1900", Texto(r.CNPJ) + Texto(r.COD_MOD) + Texto(r.SER) + Texto(r.SUB_SER) +
                             Texto(CodSitFToStr(r.COD_SIT)) + Valor(r.VL_TOT_REC) + Inteiro(r.QUANT_DOC) +
                             Texto(CstPisToStr(r.CST_PIS)) + Texto(CstCofinsToStr(r.CST_COFINS)) +
                             Inteiro(r.CFOP, true) + Texto(r.INF_COMPL) + Texto(r.COD_CTA));
    });
}

}  // namespace sped::epc
