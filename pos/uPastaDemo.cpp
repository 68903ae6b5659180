#include "pos/uPastaDemo.h"

#include "core/uLibrary.h"
#include "ecf/BrioECFTipos.h"
#include "paf/BrioEAD.h"
#include "paf/uFuncoesPAFECF.h"
#include "platform/ini/IniFiles.h"
#include "platform/rtl/Files.h"

#include <sys/stat.h>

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
    // The simulated tax authority of the demo (quendor-sefaz) is trusted through the
    // certificate it writes beside the program.
    {
        ini::TIniFile ini(pafIni);
        if (ini.ReadString("NFCE", "ARQUIVO_CA", "").empty()) ini.WriteString("NFCE", "ARQUIVO_CA", p + "sefaz-ac.pem");
    }
    // The demo till signs its files (the program-file list, the movement files) with a key of
    // its own, made once and readable by its user only.
    const std::string chave = p + "BrioEAD.pem";
    if (!rtl::FileExists(chave)) {
        paf::TBrioEAD ead;
        std::string publica, privada;
        ead.GerarChaves(publica, privada);
        rtl::WriteFileBytes(chave, privada);
        ::chmod(chave.c_str(), 0600);
    }
    const std::string impressoraIni = p + "BrioECF001.INI";
    if (!rtl::FileExists(impressoraIni)) {
        ini::TIniFile ini(impressoraIni);
        ini.WriteString("Variaveis", "Aviso_Legal", "NAO");
        ini.WriteString("Variaveis", "NumSerie", kSerieDemo);
        // The stand-in printer's tax table: the substitution, non-taxed and
        // exempt totals and the 18 % rate of the demo's goods.
        const std::pair<const char*, double> aliquotas[] = {{"FF", 0}, {"NN", 0}, {"II", 0}, {"18", 18}};
        int i = 0;
        for (const auto& [descricao, aliquota] : aliquotas) {
            const std::string secao = "Aliquota" + std::string(i < 10 ? "0" : "") + std::to_string(i);
            ini.WriteString(secao, "Descricao", descricao);
            ini.WriteFloat(secao, "Aliquota", aliquota);
            ++i;
        }
    }
}

}  // namespace pos
