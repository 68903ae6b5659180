#pragma once
// The non-fiscal stand-in printer as a till's printer, for the tests that sell on it.
#include <string>

#include "core/uLibrary.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"

namespace testsupport {

// The printer's memory file `memoria` with its legal notice answered and its serial number
// "NAOFISCAL0000001", and the settings file `verifica` of the till 001 naming it as the printer
// `modelo` on `porta`, with that serial number and a grand total of 0; a non-empty
// `pastaMenuFiscal` goes in as the folder of the fiscal menu's files.
inline void GravaNaoFiscal(const std::string& memoria, const std::string& verifica, const std::string& porta,
                           int modelo, const std::string& pastaMenuFiscal = {}) {
    {
        ini::TIniFile impressora(memoria);
        impressora.WriteString("Variaveis", "Aviso_Legal", "NAO");
        impressora.WriteString("Variaveis", "NumSerie", "NAOFISCAL0000001");
    }
    ini::TIniFile ini(verifica);
    ini.WriteString("PAFECF", "CAIXA", "001");
    ini.WriteInteger("PAFECF", "Modelo", modelo);
    ini.WriteString("PAFECF", "Porta", porta);
    if (!pastaMenuFiscal.empty()) ini.WriteString("PAFECF", "PATHMENUFISCAL", pastaMenuFiscal);
    ini.WriteString("PAFECF", "Serial", CodificaTexto("NAOFISCAL0000001", paf::ChaveArqVerifica));
    ini.WriteString("PAFECF", "GTECF", CodificaTexto("0", paf::ChaveArqVerifica));
}

}  // namespace testsupport
