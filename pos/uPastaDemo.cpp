#include "pos/uPastaDemo.h"

#include "core/uLibrary.h"
#include "ecf/BrioECFTipos.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"

namespace pos {

namespace {
const char* const kSerieDemo = "NAOFISCAL0000001";  // dados_pdv of the demo till
}

void PreparaPastaDemo(const std::string& pasta) {
    const std::string p = rtl::IncludeTrailingPathDelimiter(pasta);
    const std::string pafIni = p + "ArqVerifica.ini";
    if (!rtl::FileExists(pafIni)) {
        ini::TIniFile ini(pafIni);
        ini.WriteString("PAFECF", "Serial", CodificaTexto(kSerieDemo, paf::ChaveArqVerifica));
        ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
        ini.WriteInteger("PAFECF", "Modelo", ecf::ecfNaoFiscal);
        ini.WriteString("PAFECF", "Porta", p + "impressora.txt");
        ini.WriteString("PAFECF", "CAIXA", "001");
        ini.WriteString("PAFECF", "PATHMENUFISCAL", p);
        ini.WriteString("FORMAPAGTO", "DINHEIRO", "DINHEIRO");
    }
    const std::string impressoraIni = p + "BrioECF001.INI";
    if (!rtl::FileExists(impressoraIni)) {
        ini::TIniFile ini(impressoraIni);
        ini.WriteString("Variaveis", "Aviso_Legal", "NAO");
        ini.WriteString("Variaveis", "NumSerie", kSerieDemo);
    }
}

}  // namespace pos
